/*
 * Reads the program's settings file and protects the secrets the program keeps: user passwords
 * become salted one-way hashes, other secrets are encrypted so that they can be read back. The
 * settings land in the shared LoginSettings, whose SecretKey is the source of the encryption key,
 * so encrypting or decrypting loads the file on first use. Hashing and verifying need no settings.
 * Stored texts describe themselves, by scheme and iteration count or by a version prefix, and the
 * reading functions go by that. Encrypting raises an error when it cannot do its work, while
 * decrypting and verifying answer a malformed text with an empty string or false.
 */
#include "shell/core/Secrets.h"
#include "shell/core/StoredSecrets.h"

#include "platform/sys/Files.h"
#include "platform/sys/IniFile.h"
#include "shell/core/Errors.h"
#include "shell/core/GlobalVars.h"

#include <QByteArray>
#include <QCryptographicHash>

#include <openssl/evp.h>
#include <openssl/rand.h>

TLoginSettings LoginSettings;

// ---- settings ------------------------------------------------------------------------------------------

QString SettingsFilePath() {
    // The name depends on CurrentProgCode, which must be set before the first load: later changes
    // are not noticed unless the load is forced.
    return SysFiles::joinPath(SysFiles::programFolder(), CurrentProgCode + QStringLiteral(".ini"));
}

void LoadLoginSettings(bool force) {
    if (LoginSettings.Loaded && !force)
        return;
    LoadLoginSettingsFrom(SettingsFilePath());
}

namespace {

// Passwords and keys are taken only from a file no one else can read, as the database password file.
void refuseSecretsOthersCanRead(const QString &path) {
    if (!SysFiles::readableByOwnerOnly(path))
        throw MolvoError(QStringLiteral("The settings file %1 holds passwords or keys and can be read by "
                                        "others.\rAllow only its owner to read it.")
                             .arg(path));
}

}  // namespace

QString ReadSecretSetting(const QString &path, const QString &key) {
    const QString value = IniFile(path).readString(QStringLiteral("Settings"), key);
    // An empty or absent value passes without the permission check, so a file without secrets may
    // be readable by others.
    if (!value.isEmpty())
        refuseSecretsOthersCanRead(path);
    return value;
}

void LoadLoginSettingsFrom(const QString &path) {
    const IniFile ini(path);
    const QString s = QStringLiteral("Settings");
    TLoginSettings read;
    read.InitialAdminPassword = ini.readString(s, QStringLiteral("ADMIN_PASSWORD"));
    read.InitialDBAPassword = ini.readString(s, QStringLiteral("DBA_PASSWORD"));
    read.SecretKey = ini.readString(s, QStringLiteral("SECRET_KEY"));
    read.RemoteSupportUrl = ini.readString(s, QStringLiteral("REMOTE_SUPPORT_URL"));
    // Nothing of the secrets is kept from a file that others can read.
    const bool secrets = !read.InitialAdminPassword.isEmpty() || !read.InitialDBAPassword.isEmpty() ||
                         !read.SecretKey.isEmpty();
    if (secrets) {
        // Cleared before the check, because the check may throw: on a forced reload the secrets of
        // an earlier load would otherwise stay in memory.
        LoginSettings = TLoginSettings();
        refuseSecretsOthersCanRead(path);
    }
    read.Loaded = true;
    LoginSettings = read;
}

// ---- stored passwords and secrets ------------------------------------------------------------------------

namespace {
// Used for new hashes only. Verifying takes the count from the stored text, so a change here
// leaves existing passwords valid.
constexpr int kIterations = 100000;
constexpr int kSaltBytes = 16;
// Unlike the count and the salt size, this cannot change freely: VerifyUserPassword rejects a
// stored digest of another length.
constexpr int kDigestBytes = 32;
const QString kHashScheme = QStringLiteral("pbkdf2-sha256");
const QString kSecretPrefix = QStringLiteral("v1:");

QByteArray pbkdf2(const QString &password, const QByteArray &salt, int iterations) {
    const QByteArray pw = password.toUtf8();
    QByteArray out(kDigestBytes, '\0');
    if (PKCS5_PBKDF2_HMAC(pw.constData(), int(pw.size()),
                          reinterpret_cast<const unsigned char *>(salt.constData()), int(salt.size()),
                          iterations, EVP_sha256(), int(out.size()),
                          reinterpret_cast<unsigned char *>(out.data())) != 1)
        throw MolvoError(QStringLiteral("The password cannot be hashed."));
    return out;
}

QByteArray randomBytes(int n) {
    QByteArray b(n, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char *>(b.data()), n) != 1)
        throw MolvoError(QStringLiteral("No random numbers are available."));
    return b;
}

// SHA-256 turns a setting of whatever length into the 32 bytes AES-256 needs. An empty result
// means that no key is set. With a changed SECRET_KEY, values encrypted earlier no longer decrypt.
QByteArray secretKey() {
    LoadLoginSettings();
    if (LoginSettings.SecretKey.isEmpty())
        return {};
    return QCryptographicHash::hash(LoginSettings.SecretKey.toUtf8(), QCryptographicHash::Sha256);
}

bool constantTimeEqual(const QByteArray &a, const QByteArray &b) {
    if (a.size() != b.size())
        return false;
    // Differences are gathered over the whole length instead of stopping at the first, so the time
    // taken does not tell how many leading bytes matched.
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}
}  // namespace

// The result is scheme$iterations$salt$digest. Base64 has no '$', so it splits back into exactly
// four parts. With the present constants it is 13 + 6 + 24 + 44 characters and three separators,
// 90 in all.
QString HashUserPassword(const QString &password) {
    const QByteArray salt = randomBytes(kSaltBytes);
    return QStringLiteral("%1$%2$%3$%4")
        .arg(kHashScheme)
        .arg(kIterations)
        .arg(QString::fromLatin1(salt.toBase64()),
             QString::fromLatin1(pbkdf2(password, salt, kIterations).toBase64()));
}

bool VerifyUserPassword(const QString &password, const QString &stored) {
    const QStringList parts = stored.split(QLatin1Char('$'));
    if (parts.size() != 4 || parts[0] != kHashScheme)
        return false;
    bool ok = false;
    const int iterations = parts[1].toInt(&ok);
    // The upper bound keeps a damaged count from holding up the caller for a very long time.
    if (!ok || iterations < 1 || iterations > 10000000)
        return false;
    const QByteArray salt = QByteArray::fromBase64(parts[2].toLatin1());
    const QByteArray digest = QByteArray::fromBase64(parts[3].toLatin1());
    // fromBase64 skips invalid characters by default, so a damaged field shows up here as a wrong
    // length.
    if (salt.isEmpty() || digest.size() != kDigestBytes)
        return false;
    return constantTimeEqual(pbkdf2(password, salt, iterations), digest);
}

QString EncryptSecret(const QString &secret) {
    if (secret.isEmpty())
        return {};
    const QByteArray key = secretKey();
    if (key.isEmpty())
        throw MolvoError(QStringLiteral("No key for secrets is set (SECRET_KEY)."));
    // GCM must not meet the same IV twice under one key, so each call draws a new one; equal
    // secrets therefore give different stored texts.
    const QByteArray iv = randomBytes(12);
    const QByteArray plain = secret.toUtf8();
    QByteArray cipher(plain.size() + 16, '\0');
    QByteArray tag(16, '\0');
    EVP_CIPHER_CTX *ctx = EVP_CIPHER_CTX_new();
    int len = 0, total = 0;
    bool ok =
        ctx &&
        EVP_EncryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr,
                           reinterpret_cast<const unsigned char *>(key.constData()),
                           reinterpret_cast<const unsigned char *>(iv.constData())) == 1 &&
        EVP_EncryptUpdate(ctx, reinterpret_cast<unsigned char *>(cipher.data()), &len,
                          reinterpret_cast<const unsigned char *>(plain.constData()), int(plain.size())) == 1;
    total = len;
    ok = ok && EVP_EncryptFinal_ex(ctx, reinterpret_cast<unsigned char *>(cipher.data()) + total, &len) == 1;
    total += len;
    ok = ok && EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_GET_TAG, 16, tag.data()) == 1;
    // Reached on success and failure alike, before the throw, so the context is not leaked;
    // freeing a null one is harmless.
    EVP_CIPHER_CTX_free(ctx);
    if (!ok)
        throw MolvoError(QStringLiteral("The secret cannot be encrypted."));
    cipher.truncate(total);
    // DecryptSecret cuts by this order: IV, tag, ciphertext. A 5-byte secret gives 12 + 16 + 5 =
    // 33 bytes, 44 Base64 characters, 47 with the prefix.
    return kSecretPrefix + QString::fromLatin1((iv + tag + cipher).toBase64());
}

QString DecryptSecret(const QString &stored) {
    if (!stored.startsWith(kSecretPrefix))
        return {};
    const QByteArray key = secretKey();
    const QByteArray raw = QByteArray::fromBase64(stored.mid(kSecretPrefix.size()).toLatin1());
    // 28 is the 12-byte IV plus the 16-byte tag; anything shorter cannot be cut up.
    if (key.isEmpty() || raw.size() < 28)
        return {};
    const QByteArray iv = raw.left(12), tag = raw.mid(12, 16), cipher = raw.mid(28);
    QByteArray plain(cipher.size() + 16, '\0');
    EVP_CIPHER_CTX *ctx = EVP_CIPHER_CTX_new();
    int len = 0, total = 0;
    bool ok = ctx &&
              EVP_DecryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr,
                                 reinterpret_cast<const unsigned char *>(key.constData()),
                                 reinterpret_cast<const unsigned char *>(iv.constData())) == 1 &&
              EVP_DecryptUpdate(ctx, reinterpret_cast<unsigned char *>(plain.data()), &len,
                                reinterpret_cast<const unsigned char *>(cipher.constData()),
                                int(cipher.size())) == 1;
    total = len;
    // The tag has to be set before the final call, which compares it. Until that succeeds the
    // decrypted bytes are unproven, so a wrong key or an altered text yields an empty string, not
    // garbage.
    ok = ok && EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_TAG, 16, const_cast<char *>(tag.constData())) == 1;
    ok = ok && EVP_DecryptFinal_ex(ctx, reinterpret_cast<unsigned char *>(plain.data()) + total, &len) == 1;
    total += len;
    EVP_CIPHER_CTX_free(ctx);
    if (!ok)
        return {};
    plain.truncate(total);
    return QString::fromUtf8(plain);
}

bool IsEncryptedSecret(const QString &stored) {
    return stored.startsWith(kSecretPrefix);
}

// Values without the prefix are returned as they are, so plain and encrypted entries can stand
// side by side.
QString StoredSecretText(const QString &stored) {
    return IsEncryptedSecret(stored) ? DecryptSecret(stored) : stored;
}
