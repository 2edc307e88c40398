#include "services/admin_password.h"

#include "database/db.h"
#include "utils/password_hash.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>
#include <istream>
#include <optional>
#include <ostream>
#include <stdexcept>

#include <QtGlobal>

#ifdef Q_OS_WIN
#include <io.h>
#include <windows.h>
#else
#include <termios.h>
#include <unistd.h>
#endif

namespace admin_password {

namespace {

std::optional<User> admin_account(Session &session)
{
    return session.query<User>().where(QStringLiteral("username"), kAccount).first();
}

// Turns the terminal's echo off for standard input while one answer is typed, and back
// on afterwards, also when the command is interrupted with Ctrl+C at the prompt.
class HiddenTyping
{
public:
    explicit HiddenTyping(bool active)
    {
        if (!active)
            return;
#ifdef Q_OS_WIN
        console_ = ::GetStdHandle(STD_INPUT_HANDLE);
        if (!::GetConsoleMode(console_, &saved_mode_))
            return;
        armed_ = ::SetConsoleMode(console_, saved_mode_ & ~DWORD(ENABLE_ECHO_INPUT)) != 0;
#else
        if (::tcgetattr(STDIN_FILENO, &saved()) != 0)
            return;
        termios quiet = saved();
        quiet.c_lflag &= ~tcflag_t(ECHO);
        quiet.c_lflag |= ECHONL; // the Enter key still moves to the next line
        armed() = true;
        previous_int_ = std::signal(SIGINT, restore_and_reraise);
        previous_term_ = std::signal(SIGTERM, restore_and_reraise);
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
#endif
    }
    ~HiddenTyping()
    {
#ifdef Q_OS_WIN
        if (armed_)
            ::SetConsoleMode(console_, saved_mode_);
#else
        if (!armed())
            return;
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved());
        armed() = false;
        std::signal(SIGINT, previous_int_);
        std::signal(SIGTERM, previous_term_);
#endif
    }
    HiddenTyping(const HiddenTyping &) = delete;
    HiddenTyping &operator=(const HiddenTyping &) = delete;

private:
#ifdef Q_OS_WIN
    HANDLE console_ = nullptr;
    DWORD saved_mode_ = 0;
    bool armed_ = false;
#else
    static termios &saved()
    {
        static termios state{};
        return state;
    }
    static volatile std::sig_atomic_t &armed()
    {
        static volatile std::sig_atomic_t flag = 0;
        return flag;
    }
    static void restore_and_reraise(int sig)
    {
        if (armed())
            ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved());
        std::signal(sig, SIG_DFL);
        std::raise(sig);
    }

    void (*previous_int_)(int) = SIG_DFL;
    void (*previous_term_)(int) = SIG_DFL;
#endif
};

// One answer: the characters up to the end of the line (a CR before it dropped), or none
// when the input ended before anything was read.
std::optional<std::string> read_answer(std::istream &in, bool hidden)
{
    HiddenTyping hide(hidden);
    std::string line;
    line.reserve(256); // one buffer, so that no reallocated copy is left behind
    bool any = false;
    char c = 0;
    while (in.get(c)) {
        any = true;
        if (c == '\n')
            break;
        line.push_back(c);
    }
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    if (!any) {
        wipe(line);
        return std::nullopt;
    }
    return line;
}

QByteArray to_bytes(std::string &text)
{
    QByteArray bytes(text.data(), static_cast<qsizetype>(text.size()));
    wipe(text);
    return bytes;
}

} // namespace

bool check(Session &session, const QByteArray &password)
{
    const std::optional<User> admin = admin_account(session);
    if (!admin || !admin->password_hash || admin->password_hash->isEmpty())
        return false;
    return password_hash::verify(password, *admin->password_hash);
}

void store(Session &session, const QByteArray &password)
{
    std::optional<User> admin = admin_account(session);
    if (!admin)
        throw std::runtime_error("there is no account \"admin\"");
    admin->password_hash = password_hash::bcrypt(password, 12);
    session.update(*admin, {QStringLiteral("password_hash")});
    session.commit();
}

bool standard_input_is_terminal()
{
#ifdef Q_OS_WIN
    return ::_isatty(::_fileno(stdin)) != 0;
#else
    return ::isatty(STDIN_FILENO) == 1;
#endif
}

void wipe(QByteArray &bytes)
{
    if (!bytes.isEmpty())
        std::memset(bytes.data(), 0, static_cast<size_t>(bytes.size()));
    bytes.clear();
}

void wipe(std::string &text)
{
    // volatile, so that the compiler keeps the stores into memory about to be freed
    volatile char *p = text.data();
    for (size_t i = 0; i < text.capacity(); ++i)
        p[i] = 0;
    text.clear();
}

int run_set_command(Console console, const std::function<void()> &prepare_store)
{
    if (console.hide_typing)
        console.err << "New administrator password: " << std::flush;
    std::optional<std::string> first = read_answer(console.in, console.hide_typing);
    if (!first || first->empty()) {
        if (first)
            wipe(*first);
        console.err << "The password is empty; nothing was changed." << std::endl;
        return 1;
    }
    if (console.hide_typing)
        console.err << "Repeat the new password: " << std::flush;
    std::optional<std::string> second = read_answer(console.in, console.hide_typing);
    if (!second) {
        wipe(*first);
        console.err << "The password was not given twice; nothing was changed." << std::endl;
        return 1;
    }
    const bool same = *first == *second;
    wipe(*second);
    if (!same) {
        wipe(*first);
        console.err << "The passwords do not match; nothing was changed." << std::endl;
        return 1;
    }

    QByteArray password = to_bytes(*first);
    try {
        if (prepare_store)
            prepare_store();
        Session session = SessionLocal();
        store(session, password);
    } catch (const std::exception &e) {
        wipe(password);
        console.err << "The password could not be stored: " << e.what() << std::endl;
        return 1;
    }
    wipe(password);
    console.out << "The administrator password has been set." << std::endl;
    return 0;
}

} // namespace admin_password
