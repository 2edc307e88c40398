#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <iosfwd>
#include <string>

class Session;

// The administrator's password: the bcrypt hash in the "admin" account, checked before
// an order is voided and set from the command line by whoever installs the program.
namespace admin_password {

inline const QString kAccount = QStringLiteral("admin");

// Whether `password` matches the stored hash of the "admin" account; false when the
// account is missing or has no hash. Throws DatabaseError when the store fails.
bool check(Session &session, const QByteArray &password);

// Stores the bcrypt hash ($2b$, cost 12) of `password` in the "admin" account and
// commits. Throws DatabaseError, or std::runtime_error when the account is missing.
void store(Session &session, const QByteArray &password);

// Whether standard input is a terminal (the set-password command then hides the typing).
bool standard_input_is_terminal();

// Overwrites a password's bytes once they are no longer needed.
void wipe(QByteArray &bytes);
void wipe(std::string &text);

// Where the set-password command talks: the two answers come from `in`; `out` gets the
// one confirmation line and `err` the prompts and refusals. With `hide_typing` standard
// input is a terminal: its echo is off while an answer is typed, and the prompts show.
struct Console
{
    std::istream &in;
    std::ostream &out;
    std::ostream &err;
    bool hide_typing = false;
};

// Asks twice for the new password and stores it. An empty password, two that differ or
// missing answers change nothing: `prepare_store` (which makes sure the database and
// its "admin" account exist) runs only once both answers agree. Returns the exit code,
// 0 when the password was stored.
int run_set_command(Console console, const std::function<void()> &prepare_store);

} // namespace admin_password
