#pragma once

#include "utils/timestamp.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <iosfwd>
#include <stdexcept>
#include <thread>

class BackupError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Copies of the store, taken while the program runs: SQLite's online backup on a
// connection of the caller's thread, in short steps, so that a sale stored meanwhile
// waits at most one step and the copy is still one consistent state of the file.
class BackupService
{
public:
    BackupService() = delete;

    static constexpr int kKeptCopies = 14;

    // "pos-YYYY-MM-DD.db"
    static QString daily_file_name(const CivilTime &day);
    // The data directory's "backups" folder.
    static QString backups_dir();

    // Writes a copy of the database at `db_path` to `target` through a temporary file
    // beside it, renamed into place once complete: `target` only ever holds a whole
    // copy, and a failure leaves no partial file. `stop`, when set, ends the copy early
    // (a failure). Throws BackupError with the reason.
    static void write_copy(const QString &db_path, const QString &target, const std::atomic<bool> *stop = nullptr);

    // Removes the oldest daily copies in `dir` beyond the `keep` newest; other files
    // are left alone.
    static void remove_old_copies(const QString &dir, int keep = kKeptCopies);

    // Today's copy in `dir` unless it is there already, then the old copies removed.
    // Returns whether a copy was written. Throws BackupError or std::runtime_error.
    static bool daily_backup(const QString &db_path, const QString &dir, const CivilTime &today,
                             const std::atomic<bool> *stop = nullptr);

    // The "--backup-now FILE" command: one copy at `file`, one line on `out`, or the
    // reason on `err`. Returns the exit code.
    static int run_backup_now(const QString &db_path, const QString &file, std::ostream &out, std::ostream &err);
};

// The daily copy, taken once per run on a worker thread with its own connection, so
// that the operator never waits for it. Its failure is reported by `finished` and never
// stops the program. Destroying the object stops an unfinished copy (leaving no partial
// file) and waits for the worker.
class DailyBackup : public QObject
{
    Q_OBJECT

public:
    DailyBackup(const QString &db_path, const QString &dir, QObject *parent = nullptr);
    ~DailyBackup() override;

    // Starts the copy for the local date of `now`; later calls do nothing.
    void start(Timestamp now);

Q_SIGNALS:
    // `written`: a new copy was stored; `failure`: the reason, empty when none.
    void finished(bool written, const QString &failure);

private:
    QString db_path_;
    QString dir_;
    bool started_ = false;
    std::atomic<bool> stop_{false};
    std::thread worker_;
};
