#pragma once

#include <QString>
#include <QByteArray>
#include <QList>
#include <QStringList>

#include <vector>

// The exit code of a run refused for a wrong command line (an unknown option, a missing
// value), as the usual command-line tools use it.
constexpr int kUsageErrorExitCode = 2;

// What the command line asks of this run. Parsing decides only; main acts on it, and
// neither --help, --version nor a refused command line touches the data directory.
struct CommandLineRequest
{
    enum class Action {
        Start,  // start the program
        Print,  // write `text` to the standard output and end with exit code 0
        Refuse, // write `text` to the standard error and end with `exit_code`
        SetAdminPassword, // ask for the administrator's new password, store it, end
        BackupNow,        // write one copy of the database to `backup_file`, end
        Restore,          // put the copy `restore_file` in place of the database, end
        Connect,          // make `store_target` the store of later runs (store.conf), end
        CopyStore,        // copy the local file's rows into the server store `store_target`, end
    };

    Action action = Action::Start;
    QString text;     // for Print and Refuse, ending in a newline
    int exit_code = 0;
    QString data_dir; // --data-dir as given (relative to the working directory); empty: not given
    QString backup_file; // --backup-now as given (relative to the working directory)
    QString restore_file; // --restore as given (relative to the working directory)

    // ---- the kitchen's own window: --kitchen [--screen N] [--station NAME] [--mute] ----
    bool kitchen = false;    // only the kitchen display, full screen
    int kitchen_screen = 0;  // the monitor, counting from 1; 0: the primary one
    QString kitchen_station; // only this station's orders and lines; empty: the whole kitchen
    bool kitchen_mute = false;
    QString database;    // --database: the store of this run only; empty: not given
    QString store_target; // --connect (a URL, or "local") and --copy-store-to (a URL)
};

// Parses the program's arguments (the first one being the program itself). Qt's own
// options (-platform, -style, ...) are accepted and left to the application object.
// Needs no application object.
CommandLineRequest parse_command_line(const QStringList &arguments);

// The arguments of main() as text, read as UTF-8. A byte that is not part of valid UTF-8
// becomes the lone surrogate U+DC00 + byte, so that argument_bytes() gives back exactly
// the bytes that were typed (a file name need not be valid text).
QStringList arguments_of(int argc, char *argv[]);
QByteArray argument_bytes(const QString &argument);

// The arguments to hand to the application object. Qt reads its options only as two
// words (-platform offscreen); the "=" form that this program's parser also accepts
// (--platform=offscreen) is split into them here. Everything else passes unchanged.
class QtArguments
{
public:
    QtArguments(int argc, char *argv[]);
    QtArguments(const QtArguments &) = delete;
    QtArguments &operator=(const QtArguments &) = delete;

    // For QApplication(int &, char **), which keeps both for the whole run.
    int &argc() { return argc_; }
    char **argv() { return pointers_.data(); }
    QList<QByteArray> list() const { return words_; }

private:
    QList<QByteArray> words_;
    std::vector<char *> pointers_;
    int argc_ = 0;
};
