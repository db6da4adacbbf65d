#pragma once
// The installation settings of the sign-in and the stored secrets. Stored user passwords are salted PBKDF2
// hashes; secrets that must be replayed (the remembered sign-in password, mail passwords) are encrypted
// with the installation's key (setting SECRET_KEY). No windows; main thread only.

#include <QString>

// ---- installation settings of the sign-in (settings file, section Settings) ----------------------------
struct TLoginSettings {
    QString InitialAdminPassword;  // ADMIN_PASSWORD: pre-filled in the new-company wizard
    QString InitialDBAPassword;    // DBA_PASSWORD: password of the user DBA of a new company
    QString SecretKey;             // SECRET_KEY: key of the encrypted secrets; empty: nothing is remembered
    QString RemoteSupportUrl;      // REMOTE_SUPPORT_URL: download page of the remote-support program
    bool Loaded = false;
};
extern TLoginSettings LoginSettings;
// The settings file: <program folder>/<edition code>.ini.
QString SettingsFilePath();
// Reads the values above from the settings file once (again with force); tests set LoginSettings directly
// and mark it Loaded.
// ADMIN_PASSWORD, DBA_PASSWORD and SECRET_KEY are secrets: a file that holds one of them and can be read
// by anyone but its owner raises MolvoError and nothing of it is kept.
void LoadLoginSettings(bool force = false);
void LoadLoginSettingsFrom(const QString &path);
// Another secret of a settings file (section Settings, a service's key or authentication value): its value,
// with the same refusal when the file holds it and others can read the file.
QString ReadSecretSetting(const QString &path, const QString &key);

// ---- stored passwords and secrets ------------------------------------------------------------------------
// "pbkdf2-sha256$<iterations>$<salt>$<digest>" (base64 parts) of the password with a fresh random salt.
QString HashUserPassword(const QString &password);
// True when the password matches the stored hash; a stored value in any other form never matches.
bool VerifyUserPassword(const QString &password, const QString &stored);
// AES-256-GCM under the installation's key; "" for an empty secret. Raises MolvoError without a key.
QString EncryptSecret(const QString &secret);
// The plain secret; empty when the value is empty, was made with another key or is damaged.
QString DecryptSecret(const QString &stored);
