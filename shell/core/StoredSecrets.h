#pragma once
// Secrets as stored in the company database (a user's mail password, the company's cloud secret): encrypted
// with the installation's key (Secrets.h), or plain when an earlier installation stored them.

#include <QString>

// True for a value EncryptSecret made.
bool IsEncryptedSecret(const QString &stored);
// The secret as its user needs it: decrypted when encrypted, a plain value of an earlier installation
// unchanged (it is encrypted when its row is next saved).
QString StoredSecretText(const QString &stored);
