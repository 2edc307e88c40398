#pragma once

#include "utils/timestamp.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <iosfwd>
#include <optional>
#include <stdexcept>
#include <thread>

class BackupError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Copies of the store, taken while the program runs: SQLite's online backup on a
// connection of the caller's thread, in short steps, so that a sale stored meanwhile
// waits at most one step and the copy is still one consistent state of the file. The
// daily copies are compressed with zstd; a restore puts a copy back in place.
class BackupService
{
public:
    BackupService() = delete;

    static constexpr int kKeptCopies = 14;

    // "pos-YYYY-MM-DD.db.zst"
    static QString daily_file_name(const CivilTime &day);
    // The data directory's "backups" folder.
    static QString backups_dir();

    // Whether the file holds a copy of a store: it begins with SQLite's header, as it is
    // or once decompressed.
    static bool is_store_copy(const QString &path);

    // Throws BackupError when the file system of `folder` lacks the room that a copy of
    // the store at `db_path` takes while it is written (compressed or not).
    static void check_free_space(const QString &db_path, const QString &folder, bool compressed);

    // Writes a copy of the database at `db_path` to `target`, compressed when its name
    // ends in ".zst", through a temporary file beside it, renamed into place once
    // complete: `target` only ever holds a whole copy, and a failure leaves no partial
    // file. `stop`, when set, ends the copy early (a failure). Throws BackupError with
    // the reason (SQLite's own text for a failing step).
    static void write_copy(const QString &db_path, const QString &target, const std::atomic<bool> *stop = nullptr);

    // Removes the oldest daily copies in `dir` beyond the `keep` newest. Only files named
    // for a real date ("pos-YYYY-MM-DD.db" or ".db.zst") that hold a copy of a store
    // count; `written`, the copy just written, always stays; nothing else is touched.
    static void remove_old_copies(const QString &dir, int keep = kKeptCopies, const QString &written = QString());

    // Today's copy in `dir` unless it is there already (compressed, or plain as older
    // versions wrote it), then the old copies removed. Returns whether a copy was
    // written. Throws BackupError (too little room: nothing is written) or
    // std::runtime_error.
    static bool daily_backup(const QString &db_path, const QString &dir, const CivilTime &today,
                             const std::atomic<bool> *stop = nullptr);

    // The "--backup-now FILE" command: one copy at `file` (a link is followed and the
    // copy written where it points; compressed when the name ends in ".zst"), one line
    // on `out`, or the reason on `err`. Returns the exit code.
    static int run_backup_now(const QString &db_path, const QString &file, std::ostream &out, std::ostream &err);

    // The "--restore FILE" command: checks the copy (plain or compressed: SQLite's
    // integrity check, the record schema's tables) before anything changes, refuses while
    // a program runs on the store, keeps the replaced store as "<store>.before-restore"
    // and puts the copy in its place. Returns the exit code.
    static int run_restore(const QString &db_path, const QString &file, std::ostream &out, std::ostream &err);
};

// The daily copy, on a worker thread with its own connection, so that the operator
// never waits for it. Its failure is reported by `finished` and never stops the program.
// Destroying the object stops an unfinished copy (leaving no partial file) and waits
// for the worker. Its owner calls start() now and then; a copy is taken whenever the
// local date has changed since the last one.
class DailyBackup : public QObject
{
    Q_OBJECT

public:
    // A failed copy is tried again after this long on the same date.
    static constexpr qint64 kRetrySeconds = 3600;

    DailyBackup(const QString &db_path, const QString &dir, QObject *parent = nullptr);
    ~DailyBackup() override;

    // Starts the copy for the local date of `now` when one is due: none running, none
    // taken (or found) for that date yet, and no failure for it within kRetrySeconds.
    // Returns whether it started.
    bool start(Timestamp now);

Q_SIGNALS:
    // `written`: a new copy was stored; `failure`: the reason, empty when none.
    void finished(bool written, const QString &failure);

private:
    void done(const CivilTime &day, Timestamp at, bool written, const QString &failure);

    QString db_path_;
    QString dir_;
    bool running_ = false;
    std::optional<CivilTime> copied_day_;
    std::optional<CivilTime> failed_day_;
    Timestamp failed_at_;
    std::atomic<bool> stop_{false};
    std::thread worker_;
};
