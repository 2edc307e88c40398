#pragma once

#include <QByteArray>
#include <QString>

// bcrypt through libxcrypt: "$2b$12$" + 53 characters of salt and hash.
namespace password_hash {

// Hashes the password's bytes with a fresh random salt at the given cost.
// Throws std::runtime_error when libxcrypt refuses.
QString bcrypt(const QByteArray &password, int cost = 12);

// Checks a password against a stored hash in constant time.
bool verify(const QByteArray &password, const QString &stored_hash);

// A random secret that nobody knows, for an account whose password was not supplied.
QByteArray random_secret();

} // namespace password_hash
