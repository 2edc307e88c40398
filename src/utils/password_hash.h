#pragma once

#include <QByteArray>
#include <QString>

// bcrypt through libxcrypt: "$2b$12$" + 53 characters of salt and hash.
namespace password_hash {

// bcrypt reads at most this many bytes of a password, and stops at a NUL byte.
constexpr qsizetype kMaxPasswordBytes = 72;

// Why bcrypt cannot take `password` whole ("... is longer than 72 bytes", "... contains
// a NUL byte"), or an empty text when it can. Two passwords that bcrypt would cut to the
// same bytes would otherwise be taken for each other.
QString unusable_reason(const QByteArray &password);

// Whether `hash` is a bcrypt hash ($2a$, $2b$ or $2y$); any other kind (an old DES or MD5
// one) is never checked.
bool is_bcrypt(const QString &hash);

// Hashes the password's bytes with a fresh random salt at the given cost.
// Throws std::runtime_error when libxcrypt refuses or unusable_reason() names a reason.
QString bcrypt(const QByteArray &password, int cost = 12);

// Checks a password against a stored bcrypt hash in constant time; false for a password
// bcrypt cannot take whole and for a hash that is not bcrypt.
bool verify(const QByteArray &password, const QString &stored_hash);

// A random secret that nobody knows, for an account whose password was not supplied.
QByteArray random_secret();

} // namespace password_hash
