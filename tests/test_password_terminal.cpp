// --set-admin-password on a real terminal (a pseudo-terminal): the typing is hidden, and
// the terminal gets its echo back whichever way the command ends or stops.

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <pty.h>
#include <utmp.h>

#include <csignal>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <vector>

namespace {

// The command run as a shell runs a job: a small "shell" process leads the terminal's
// session and starts the program in a process group of its own in the foreground, so
// that Ctrl+Z really stops it (the system ignores it for a group without a parent in the
// session). The "shell" ends with the program's status: its exit code, or 128 + signal.
class TerminalJob
{
public:
    explicit TerminalJob(const QString &data_dir)
    {
        if (::openpty(&master_, &slave_, nullptr, nullptr, nullptr) != 0)
            return;
        // Everything the children need, made before fork: after it only plain system calls.
        const QByteArray program = TAVOLIX_BINARY;
        std::vector<QByteArray> env_text{"QT_QPA_PLATFORM=offscreen", "TAVOLIX_DATA_DIR=" + QFile::encodeName(data_dir),
                                         "HOME=" + QFile::encodeName(data_dir), "PATH=/usr/bin:/bin", "LANG=C.UTF-8"};
        std::vector<char *> env;
        for (QByteArray &e : env_text)
            env.push_back(e.data());
        env.push_back(nullptr);
        char arg0[] = "tavolix";
        char arg1[] = "--set-admin-password";
        char *argv[] = {arg0, arg1, nullptr};
        int report[2];
        if (::pipe(report) != 0)
            return;

        shell_ = ::fork();
        if (shell_ == 0) {
            ::close(master_);
            ::close(report[0]);
            ::login_tty(::dup(slave_)); // own session, the terminal as its controlling one
            const pid_t job = ::fork();
            if (job == 0) {
                struct rlimit no_core{0, 0};
                ::setrlimit(RLIMIT_CORE, &no_core);
                ::signal(SIGTTOU, SIG_IGN);
                ::setpgid(0, 0);
                ::tcsetpgrp(STDIN_FILENO, ::getpid());
                ::signal(SIGTTOU, SIG_DFL);
                ::execve(program.constData(), argv, env.data());
                ::_exit(127);
            }
            ::setpgid(job, job);
            if (::write(report[1], &job, sizeof job) != sizeof job)
                ::_exit(126);
            ::close(report[1]);
            int status = 0;
            while (::waitpid(job, &status, 0) < 0 && errno == EINTR) {
            }
            ::_exit(WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status));
        }
        ::close(report[1]);
        if (::read(report[0], &job_, sizeof job_) != sizeof job_)
            job_ = -1;
        ::close(report[0]);
    }
    ~TerminalJob()
    {
        if (shell_ > 0 && exit_code_ < 0) {
            ::kill(job_, SIGKILL);
            ::kill(job_, SIGCONT);
            ::waitpid(shell_, nullptr, 0);
        }
        if (master_ >= 0)
            ::close(master_);
        if (slave_ >= 0)
            ::close(slave_);
    }

    bool started() const { return shell_ > 0 && job_ > 0; }
    pid_t job() const { return job_; }

    // Reads what the program wrote until `text` has appeared.
    bool read_until(const QByteArray &text, int timeout_ms = 20000)
    {
        QElapsedTimer clock;
        clock.start();
        while (!shown_.contains(text) && clock.elapsed() < timeout_ms) {
            pollfd p{master_, POLLIN, 0};
            if (::poll(&p, 1, 50) > 0 && (p.revents & POLLIN)) {
                char buffer[512];
                const ssize_t n = ::read(master_, buffer, sizeof buffer);
                if (n > 0)
                    shown_.append(buffer, int(n));
            }
        }
        return shown_.contains(text);
    }
    QByteArray shown() const { return shown_; }

    void type(const QByteArray &keys) { QCOMPARE(::write(master_, keys.constData(), size_t(keys.size())), ssize_t(keys.size())); }

    bool echo_on() const
    {
        termios t{};
        return ::tcgetattr(slave_, &t) == 0 && (t.c_lflag & ECHO);
    }
    bool wait_for_echo(bool on, int timeout_ms = 10000) const
    {
        QElapsedTimer clock;
        clock.start();
        while (echo_on() != on && clock.elapsed() < timeout_ms)
            QTest::qSleep(10);
        return echo_on() == on;
    }

    // The job's state letter in /proc ('T' while stopped).
    char state() const
    {
        QFile stat(QString("/proc/%1/stat").arg(job_));
        if (!stat.open(QIODevice::ReadOnly))
            return '?';
        const QByteArray text = stat.readAll();
        const qsizetype close = text.lastIndexOf(')');
        return close >= 0 && close + 2 < text.size() ? text.at(close + 2) : '?';
    }
    bool wait_for_state(char wanted, int timeout_ms = 10000) const
    {
        QElapsedTimer clock;
        clock.start();
        while (state() != wanted && clock.elapsed() < timeout_ms)
            QTest::qSleep(10);
        return state() == wanted;
    }

    // The program's exit code (128 + signal when a signal ended it), -1 on a time-out.
    int finish(int timeout_ms = 30000)
    {
        QElapsedTimer clock;
        clock.start();
        while (exit_code_ < 0 && clock.elapsed() < timeout_ms) {
            read_until(QByteArray("\x01never"), 20); // keep the terminal's buffer drained
            int status = 0;
            if (::waitpid(shell_, &status, WNOHANG) == shell_)
                exit_code_ = WEXITSTATUS(status);
        }
        return exit_code_;
    }

private:
    int master_ = -1;
    int slave_ = -1;
    pid_t shell_ = -1;
    pid_t job_ = -1;
    int exit_code_ = -1;
    QByteArray shown_;
};

} // namespace

class TestPasswordTerminal : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void ending_at_the_prompt_restores_the_echo_data()
    {
        QTest::addColumn<QByteArray>("keys"); // typed at the prompt; empty: the signal is sent
        QTest::addColumn<int>("signal");
        QTest::newRow("Ctrl+C") << QByteArray("\x03") << int(SIGINT);
        QTest::newRow("Ctrl+\\") << QByteArray("\x1c") << int(SIGQUIT);
        QTest::newRow("hang-up") << QByteArray() << int(SIGHUP);
        QTest::newRow("terminate") << QByteArray() << int(SIGTERM);
    }
    void ending_at_the_prompt_restores_the_echo()
    {
        QFETCH(QByteArray, keys);
        QFETCH(int, signal);

        QTemporaryDir data;
        TerminalJob job(data.path());
        QVERIFY(job.started());
        QVERIFY(job.echo_on());
        QVERIFY2(job.read_until("New administrator password: "), job.shown().constData());
        QVERIFY(job.wait_for_echo(false));
        job.type("half-typed");
        QTest::qSleep(50);
        if (keys.isEmpty())
            ::kill(job.job(), signal);
        else
            job.type(keys);
        QCOMPARE(job.finish(), 128 + signal);
        QVERIFY2(job.echo_on(), "the terminal was left without echo");
        QVERIFY(!job.shown().contains("half-typed"));
    }

    // Ctrl+Z stops the command with the echo back on; going on turns it off again, and
    // the password is then read as usual.
    void stop_and_continue()
    {
        QTemporaryDir data;
        TerminalJob job(data.path());
        QVERIFY(job.started());
        QVERIFY2(job.read_until("New administrator password: "), job.shown().constData());
        QVERIFY(job.wait_for_echo(false));
        job.type("\x1a"); // Ctrl+Z
        QVERIFY2(job.wait_for_state('T'), "the command did not stop");
        QVERIFY2(job.echo_on(), "stopped without echo");
        ::kill(job.job(), SIGCONT);
        QVERIFY(job.wait_for_state('S'));
        QVERIFY2(job.wait_for_echo(false), "the echo stayed on after going on");
        job.type("Chai&Samosa 7\n");
        QVERIFY2(job.read_until("Repeat the new password: "), job.shown().constData());
        QVERIFY(job.wait_for_echo(false));
        job.type("Chai&Samosa 7\n");
        QCOMPARE(job.finish(), 0);
        QVERIFY2(job.read_until("The administrator password has been set"), job.shown().constData());
        QVERIFY(job.echo_on());
        QVERIFY(!job.shown().contains("Chai"));
    }
};

QTEST_GUILESS_MAIN(TestPasswordTerminal)
#include "test_password_terminal.moc"
