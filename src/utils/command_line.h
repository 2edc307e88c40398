#pragma once

#include <QString>
#include <QStringList>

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
        Connect,          // make `store_target` the store of later runs (store.conf), end
        CopyStore,        // copy the local file's rows into the server store `store_target`, end
    };

    Action action = Action::Start;
    QString text;     // for Print and Refuse, ending in a newline
    int exit_code = 0;
    QString data_dir; // --data-dir as given (relative to the working directory); empty: not given
    QString backup_file; // --backup-now as given (relative to the working directory)
    QString database;    // --database: the store of this run only; empty: not given
    QString store_target; // --connect (a URL, or "local") and --copy-store-to (a URL)
};

// Parses the program's arguments (the first one being the program itself). Qt's own
// options (-platform, -style, ...) are accepted and left to the application object.
// Needs no application object.
CommandLineRequest parse_command_line(const QStringList &arguments);

// The arguments of main() as text, in the machine's encoding.
QStringList arguments_of(int argc, char *argv[]);
