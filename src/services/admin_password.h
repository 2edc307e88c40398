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

// The set-password command refuses shorter passwords (in characters).
constexpr int kMinLength = 8;

enum class Verdict {
    Right,
    Wrong,
    NotSet, // no "admin" account, or its stored hash is not bcrypt (empty, an old DES one):
            // such a hash is refused without being checked
};

// Checks `password` against the stored hash of the "admin" account. A password bcrypt
// cannot take whole (see password_hash::unusable_reason) is Wrong. Throws DatabaseError
// when the store fails.
Verdict judge(Session &session, const QByteArray &password);

// Whether judge() finds the password Right.
bool check(Session &session, const QByteArray &password);

// Why the set-password command refuses `password` (empty, too short, too long for
// bcrypt, a NUL byte), as one sentence; empty when it takes it.
QString refusal(const QByteArray &password);

// Stores the bcrypt hash ($2b$, cost 12) of `password` in the "admin" account and
// commits. An account that is missing is made (role Administrator); one whose role is
// another gets that role back. No other account is touched. Throws DatabaseError, or
// std::runtime_error when the password cannot be hashed.
void store(Session &session, const QByteArray &password);

// Brings the current store up to the record schema for the set-password command: a new
// store (no account, no setting yet) gets its first-run content; an existing one only
// its missing tables, whatever its accounts look like. Throws DatabaseError.
void prepare_tables();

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

// Asks twice for the new password and stores it. A refused password (see refusal()),
// two that differ or missing answers change nothing: `prepare_store` (which makes the
// data directory and sets up the engine) and prepare_tables() run only once both
// answers agree and are taken. The confirmation names the data directory. Returns the
// exit code, 0 when the password was stored.
int run_set_command(Console console, const std::function<void()> &prepare_store);

} // namespace admin_password
