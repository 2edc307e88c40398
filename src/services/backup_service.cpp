#include "services/backup_service.h"

#include "config.h"
#include "database/db.h"
#include "database/postgres/pg_dump.h"
#include "utils/local_time.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <sqlite3.h>

#include <exception>
#include <filesystem>
#include <ostream>
#include <system_error>

namespace {

constexpr int kPagesPerStep = 64;     // the first steps' size: a sale waits for no more
constexpr int kBusyPauseMs = 20;
constexpr int kBusyRetries = 3000;    // about a minute of a store that stays locked

const QRegularExpression &daily_name_pattern()
{
    static const QRegularExpression pattern(QStringLiteral("^pos-\\d{4}-\\d{2}-\\d{2}\\.db$"));
    return pattern;
}

// The temporary name beside `target`: hidden, and never a daily copy's name.
QString temporary_name(const QString &target)
{
    const QFileInfo info(target);
    return info.path() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".part-")
        + QString::number(QRandomGenerator::global()->generate64(), 36);
}

void remove_temporary(const QString &temp)
{
    QFile::remove(temp);
    QFile::remove(temp + QStringLiteral("-journal"));
}

// Both connections and the backup handle, ended whichever way the copy ends.
struct CopyHandles
{
    sqlite3 *source = nullptr;
    sqlite3 *destination = nullptr;
    sqlite3_backup *backup = nullptr;

    ~CopyHandles() { close(); }
    int close()
    {
        if (backup)
            sqlite3_backup_finish(backup);
        backup = nullptr;
        int rc = SQLITE_OK;
        if (destination)
            rc = sqlite3_close(destination);
        destination = nullptr;
        if (source)
            sqlite3_close(source);
        source = nullptr;
        return rc;
    }
};

QString sqlite_reason(sqlite3 *db, int rc)
{
    return db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
}

void copy_into(const QString &db_path, const QString &temp, const std::atomic<bool> *stop)
{
    CopyHandles h;
    int rc = sqlite3_open_v2(db_path.toUtf8().constData(), &h.source, SQLITE_OPEN_READONLY, nullptr);
    if (rc != SQLITE_OK)
        throw BackupError(QStringLiteral("%1: %2").arg(db_path, sqlite_reason(h.source, rc)).toStdString());
    rc = sqlite3_open_v2(temp.toUtf8().constData(), &h.destination,
                         SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK)
        throw BackupError(sqlite_reason(h.destination, rc).toStdString());
    h.backup = sqlite3_backup_init(h.destination, "main", h.source, "main");
    if (!h.backup)
        throw BackupError(sqlite_reason(h.destination, sqlite3_errcode(h.destination)).toStdString());

    int busy = 0;
    int pages_per_step = kPagesPerStep;
    int remaining = -1;
    for (;;) {
        if (stop && stop->load())
            throw BackupError("the copy was stopped");
        rc = sqlite3_backup_step(h.backup, pages_per_step);
        if (rc == SQLITE_DONE)
            break;
        if (rc == SQLITE_OK) {
            busy = 0;
            // A sale committed between two steps starts the copy over. Longer steps
            // then, up to the whole file in one, so that a busy counter still gets a
            // copy: a sale waits at most for one step, and never fails for it.
            const int now_remaining = sqlite3_backup_remaining(h.backup);
            if (remaining >= 0 && now_remaining > remaining && pages_per_step > 0)
                pages_per_step = pages_per_step >= sqlite3_backup_pagecount(h.backup) / 4 ? -1 : pages_per_step * 4;
            remaining = now_remaining;
            continue;
        }
        if ((rc == SQLITE_BUSY || rc == SQLITE_LOCKED) && ++busy < kBusyRetries) {
            sqlite3_sleep(kBusyPauseMs); // a writer is committing: let it finish first
            continue;
        }
        throw BackupError(sqlite_reason(h.destination, rc).toStdString());
    }
    rc = sqlite3_backup_finish(h.backup);
    h.backup = nullptr;
    if (rc != SQLITE_OK)
        throw BackupError(sqlite_reason(h.destination, rc).toStdString());
    if (h.close() != SQLITE_OK)
        throw BackupError("the copy could not be closed");
}

// Left by a run that ended while copying (power cut, killed process).
void remove_stale_temporaries(const QString &dir)
{
    const QDir folder(dir);
    for (const QString &name : folder.entryList({QStringLiteral(".pos-*.db.part-*")}, QDir::Files | QDir::Hidden))
        QFile::remove(folder.filePath(name));
}

} // namespace

QString BackupService::daily_file_name(const CivilTime &day)
{
    return QStringLiteral("pos-%1-%2-%3.db")
        .arg(day.year, 4, 10, QLatin1Char('0'))
        .arg(day.month, 2, 10, QLatin1Char('0'))
        .arg(day.day, 2, 10, QLatin1Char('0'));
}

QString BackupService::backups_dir() { return QDir(Config::USER_DATA_DIR()).filePath(QStringLiteral("backups")); }

void BackupService::write_copy(const QString &db_path, const QString &target, const std::atomic<bool> *stop)
{
    const QString temp = temporary_name(target);
    try {
        // The copy's last step commits on the copy, which SQLite syncs to the disk first.
        copy_into(db_path, temp, stop);
        std::error_code error; // the rename replaces an older file of that name in one step
        std::filesystem::rename(std::filesystem::path(temp.toStdU16String()), std::filesystem::path(target.toStdU16String()), error);
        if (error)
            throw BackupError(QStringLiteral("%1: %2").arg(target, QString::fromLocal8Bit(error.message().c_str())).toStdString());
    } catch (...) {
        remove_temporary(temp);
        throw;
    }
}

void BackupService::remove_old_copies(const QString &dir, int keep)
{
    const QDir folder(dir);
    QStringList copies;
    for (const QString &name : folder.entryList({QStringLiteral("pos-*.db")}, QDir::Files, QDir::Name))
        if (daily_name_pattern().match(name).hasMatch())
            copies << name;
    // The dates in the names sort as text: the oldest come first.
    for (int i = 0; i + keep < copies.size(); ++i)
        QFile::remove(folder.filePath(copies[i]));
}

bool BackupService::daily_backup(const QString &db_path, const QString &dir, const CivilTime &today,
                                 const std::atomic<bool> *stop)
{
    if (engine().is_server())
        return false; // the server's own backups keep a shared store, not a file copy
    make_directory(dir);
    remove_stale_temporaries(dir);
    const QString target = QDir(dir).filePath(daily_file_name(today));
    bool written = false;
    if (!QFileInfo::exists(target)) {
        write_copy(db_path, target, stop);
        written = true;
    }
    remove_old_copies(dir);
    return written;
}

int BackupService::run_backup_now(const QString &db_path, const QString &file, std::ostream &out, std::ostream &err)
{
    if (engine().is_server())
        return run_pg_dump(engine().path(), file, out, err);
    const QFileInfo target(file);
    if (file.isEmpty() || target.isDir()) {
        err << "The backup needs a file name." << std::endl;
        return 1;
    }
    if (target.exists() && target.canonicalFilePath() == QFileInfo(db_path).canonicalFilePath()) {
        err << "The backup cannot replace the database itself." << std::endl;
        return 1;
    }
    try {
        write_copy(db_path, target.absoluteFilePath());
    } catch (const std::exception &e) {
        err << "The backup could not be written: " << e.what() << std::endl;
        return 1;
    }
    out << "Backup written to " << QDir::toNativeSeparators(target.absoluteFilePath()).toStdString() << std::endl;
    return 0;
}

// ---- the daily copy on its worker ----------------------------------------------------------

DailyBackup::DailyBackup(const QString &db_path, const QString &dir, QObject *parent)
    : QObject(parent), db_path_(db_path), dir_(dir)
{
}

DailyBackup::~DailyBackup()
{
    stop_ = true;
    if (worker_.joinable())
        worker_.join();
}

void DailyBackup::start(Timestamp now)
{
    if (started_)
        return;
    started_ = true;
    const CivilTime today = to_local_civil(now);
    worker_ = std::thread([this, today]() {
        bool written = false;
        QString failure;
        try {
            written = BackupService::daily_backup(db_path_, dir_, today, &stop_);
        } catch (const std::exception &e) {
            failure = QString::fromUtf8(e.what());
            if (failure.isEmpty())
                failure = QStringLiteral("unknown failure");
        } catch (...) {
            failure = QStringLiteral("unknown failure");
        }
        // Delivered on the owner's thread; dropped if the owner is gone by then.
        QMetaObject::invokeMethod(
            this, [this, written, failure]() { Q_EMIT finished(written, failure); }, Qt::QueuedConnection);
    });
}

#include "moc_backup_service.cpp"
