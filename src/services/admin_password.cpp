#include "services/admin_password.h"

#include "config.h"
#include "database/db.h"
#include "database/seed.h"
#include "utils/password_hash.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>
#include <istream>
#include <optional>
#include <ostream>
#include <stdexcept>

#include <QDir>
#include <QStringList>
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
// on afterwards, as the C library's own password reader does: also when the command is
// ended at the prompt (Ctrl+C, Ctrl+\, a hang-up, a kill), and while it is stopped with
// Ctrl+Z, after which it continues with the echo off again.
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
        if (::tcgetattr(STDIN_FILENO, &state().saved) != 0)
            return;
        state().quiet = state().saved;
        state().quiet.c_lflag &= ~tcflag_t(ECHO);
        state().quiet.c_lflag |= ECHONL; // the Enter key still moves to the next line
        state().armed = 1;
        for (Handled &h : handled())
            install(h);
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &state().quiet);
#endif
    }
    ~HiddenTyping()
    {
#ifdef Q_OS_WIN
        if (armed_)
            ::SetConsoleMode(console_, saved_mode_);
#else
        if (!state().armed)
            return;
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &state().saved);
        state().armed = 0;
        for (Handled &h : handled())
            if (h.installed)
                ::sigaction(h.signal, &h.previous, nullptr);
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
    // Read by the signal handlers, hence static.
    struct State
    {
        termios saved{};
        termios quiet{};
        volatile std::sig_atomic_t armed = 0;
    };
    static State &state()
    {
        static State s;
        return s;
    }

    struct Handled
    {
        int signal;
        void (*handler)(int);
        struct sigaction previous;
        bool installed;
    };
    static Handled *find(int sig)
    {
        for (Handled &h : handled())
            if (h.signal == sig)
                return &h;
        return nullptr;
    }
    static Handled (&handled())[6]
    {
        static Handled list[6] = {
            {SIGINT, end_with_echo, {}, false},  {SIGTERM, end_with_echo, {}, false},
            {SIGQUIT, end_with_echo, {}, false}, {SIGHUP, end_with_echo, {}, false},
            {SIGTSTP, stop_with_echo, {}, false}, {SIGCONT, continue_quiet, {}, false},
        };
        return list;
    }
    // A signal the caller ignores (nohup, a shell without job control) stays ignored.
    static void install(Handled &h)
    {
        h.installed = false;
        if (::sigaction(h.signal, nullptr, &h.previous) != 0 || h.previous.sa_handler == SIG_IGN)
            return;
        h.installed = activate(h);
    }
    static bool activate(const Handled &h)
    {
        struct sigaction action{};
        action.sa_handler = h.handler;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART; // the read of the answer goes on after SIGCONT
        return ::sigaction(h.signal, &action, nullptr) == 0;
    }
    static void set_default(int sig)
    {
        struct sigaction action{};
        action.sa_handler = SIG_DFL;
        sigemptyset(&action.sa_mask);
        ::sigaction(sig, &action, nullptr);
    }
    // The signal is blocked while its handler runs: raised again with its default action,
    // it ends (or stops) the program as soon as the handler returns.
    static void end_with_echo(int sig)
    {
        if (state().armed)
            ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &state().saved);
        set_default(sig);
        ::raise(sig);
    }
    static void stop_with_echo(int sig)
    {
        if (state().armed)
            ::tcsetattr(STDIN_FILENO, TCSANOW, &state().saved);
        set_default(sig);
        ::raise(sig);
    }
    static void continue_quiet(int)
    {
        if (!state().armed)
            return;
        if (const Handled *stop = find(SIGTSTP); stop && stop->installed)
            activate(*stop);
        ::tcsetattr(STDIN_FILENO, TCSANOW, &state().quiet);
    }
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

Verdict judge(Session &session, const QByteArray &password)
{
    const std::optional<User> admin = admin_account(session);
    if (!admin || !admin->password_hash || !password_hash::is_bcrypt(*admin->password_hash))
        return Verdict::NotSet;
    return password_hash::verify(password, *admin->password_hash) ? Verdict::Right : Verdict::Wrong;
}

bool check(Session &session, const QByteArray &password)
{
    return judge(session, password) == Verdict::Right;
}

QString refusal(const QByteArray &password)
{
    if (password.isEmpty())
        return QStringLiteral("The password is empty.");
    const QString unusable = password_hash::unusable_reason(password);
    if (!unusable.isEmpty())
        return unusable;
    if (QString::fromUtf8(password).toUcs4().size() < kMinLength)
        return QStringLiteral("The password is shorter than %1 characters.").arg(kMinLength);
    return QString();
}

void store(Session &session, const QByteArray &password)
{
    const QString hash = password_hash::bcrypt(password, 12);
    std::optional<User> admin = admin_account(session);
    if (!admin) {
        User made;
        made.username = kAccount;
        made.role = vocab::kAdministrator;
        made.password_hash = hash;
        session.add(made);
    } else {
        QStringList changed{QStringLiteral("password_hash")};
        admin->password_hash = hash;
        if (admin->role != vocab::kAdministrator) {
            admin->role = vocab::kAdministrator;
            changed << QStringLiteral("role");
        }
        session.update(*admin, changed);
    }
    session.commit();
}

void prepare_tables()
{
    create_missing_tables();
    bool fresh = false;
    {
        Session session = SessionLocal();
        fresh = session.query<User>().count() == 0 && session.query<Setting>().count() == 0;
    }
    if (fresh)
        seed_database();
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
    auto refuse = [&console](const QString &reason) {
        QString sentence = reason;
        sentence.chop(1); // its full stop: the sentence goes on
        console.err << sentence.toStdString() << "; nothing was changed." << std::endl;
        return 1;
    };
    if (console.hide_typing)
        console.err << "New administrator password: " << std::flush;
    std::optional<std::string> first = read_answer(console.in, console.hide_typing);
    if (!first || first->empty()) {
        if (first)
            wipe(*first);
        return refuse(refusal(QByteArray()));
    }
    if (console.hide_typing)
        console.err << "Repeat the new password: " << std::flush;
    std::optional<std::string> second = read_answer(console.in, console.hide_typing);
    if (!second) {
        wipe(*first);
        return refuse(QStringLiteral("The password was not given twice."));
    }
    const bool same = *first == *second;
    wipe(*second);
    if (!same) {
        wipe(*first);
        return refuse(QStringLiteral("The passwords do not match."));
    }

    QByteArray password = to_bytes(*first);
    const QString refused = refusal(password);
    if (!refused.isEmpty()) {
        wipe(password);
        return refuse(refused);
    }
    try {
        if (prepare_store)
            prepare_store();
        prepare_tables();
        Session session = SessionLocal();
        store(session, password);
    } catch (const std::exception &e) {
        wipe(password);
        console.err << "The password could not be stored: " << e.what() << std::endl;
        return 1;
    }
    wipe(password);
    console.out << "The administrator password has been set for the data directory "
                << QDir::toNativeSeparators(Config::USER_DATA_DIR()).toStdString() << "." << std::endl;
    return 0;
}

} // namespace admin_password
