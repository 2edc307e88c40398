/*
 * Hashes passwords with bcrypt through the crypt library, checks them against stored hashes and
 * draws random secrets. bcrypt() and verify() apply the same unusable_reason() test, but the first
 * throws where the second returns false. The salt and cost travel inside the hash text, so
 * verify() needs nothing else to repeat the computation.
 */
#include "utils/password_hash.h"

#include <QRandomGenerator>
#include <QRegularExpression>

#include <crypt.h>

#include <cstring>
#include <stdexcept>
#include <vector>

namespace password_hash {

QString unusable_reason(const QByteArray &password)
{
    // crypt_rn takes a C string and would ignore whatever follows a NUL.
    if (password.contains('\0'))
        return QStringLiteral("The password contains a NUL byte.");
    if (password.size() > kMaxPasswordBytes)
        return QStringLiteral("The password is longer than %1 bytes.").arg(kMaxPasswordBytes);
    return QString();
}

bool is_bcrypt(const QString &hash)
{
    // "$2x$", two digits of cost, "$", then 53 characters of salt and hash.
    static const QRegularExpression form(QStringLiteral("^\\$2[aby]\\$[0-9]{2}\\$[./A-Za-z0-9]{53}$"));
    return form.match(hash).hasMatch();
}

QString bcrypt(const QByteArray &password, int cost)
{
    const QString reason = unusable_reason(password);
    if (!reason.isEmpty())
        throw std::runtime_error(reason.toStdString());
    // Ask for $2b$ explicitly: the machine's preferred method may be yescrypt ($y$).
    char setting[CRYPT_GENSALT_OUTPUT_SIZE];
    // A null pointer for the random bytes makes the library fetch the salt from the system.
    if (!crypt_gensalt_rn("$2b$", static_cast<unsigned long>(cost), nullptr, 0, setting, sizeof setting))
        throw std::runtime_error("bcrypt: cannot generate a salt");
    std::vector<char> data(sizeof(struct crypt_data), 0);
    auto *cd = reinterpret_cast<struct crypt_data *>(data.data());
    const char *out = crypt_rn(password.constData(), setting, cd, static_cast<int>(data.size()));
    // The library can report failure by a text starting with "*", which must not be stored as a
    // hash.
    if (!out || out[0] == '*')
        throw std::runtime_error("bcrypt: hashing failed");
    // out points into data, so the text is copied before the buffer is wiped.
    const QString hash = QString::fromLatin1(out);
    std::memset(data.data(), 0, data.size()); // the buffer held the password
    return hash;
}

bool verify(const QByteArray &password, const QString &stored_hash)
{
    if (!unusable_reason(password).isEmpty() || !is_bcrypt(stored_hash))
        return false;
    const QByteArray setting = stored_hash.toLatin1();
    std::vector<char> data(sizeof(struct crypt_data), 0);
    auto *cd = reinterpret_cast<struct crypt_data *>(data.data());
    // The whole stored hash serves as the setting: crypt_rn reads the method, cost and salt from
    // its start.
    const char *out = crypt_rn(password.constData(), setting.constData(), cd, static_cast<int>(data.size()));
    if (!out || out[0] == '*')
        return false;
    const size_t n = std::strlen(out);
    if (n != static_cast<size_t>(setting.size()))
        return false;
    // Differences are gathered over the full length, without stopping at the first, so the loop's
    // length does not tell where the texts part.
    unsigned char diff = 0;
    for (size_t i = 0; i < n; ++i)
        diff |= static_cast<unsigned char>(out[i] ^ setting[static_cast<int>(i)]);
    std::memset(data.data(), 0, data.size());
    return diff == 0;
}

QByteArray random_secret()
{
    // 32 bytes are eight whole quint32 values, as generate() needs; Base64 turns them into 44
    // characters.
    QByteArray bytes(32, Qt::Uninitialized);
    QRandomGenerator::system()->generate(reinterpret_cast<quint32 *>(bytes.data()),
                                         reinterpret_cast<quint32 *>(bytes.data() + bytes.size()));
    return bytes.toBase64();
}

} // namespace password_hash
