#include "services/backup_service.h"

#include "config.h"
#include "database/store_lock.h"
#include "utils/compressed_file.h"
#include "utils/file_identity.h"
#include "database/db.h"
#include "database/postgres/pg_dump.h"
#include "utils/local_time.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStorageInfo>

#include <sqlite3.h>

#include <algorithm>
#include <exception>
#include <filesystem>
#include <ostream>
#include <system_error>
#include <tuple>
#include <vector>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

constexpr int kPagesPerStep = 64;     // the first steps' size: a sale waits for no more
constexpr int kBusyPauseMs = 20;
constexpr int kBusyRetries = 3000;    // about a minute of a store that stays locked
constexpr qint64 kSpareBytes = 16 * 1024 * 1024; // left free after a copy, for the store itself
const QString kCompressedSuffix = QStringLiteral(".zst");
const QByteArray kSqliteHeader("SQLite format 3\0", 16);

// The tables every store of the program has; tables of later features are made by the
// next start's seeding when a restored copy lacks them.
const char *const kRecordTables[] = {"users", "categories", "products", "customers", "restaurant_tables",
                                     "orders", "order_items", "payments", "settings"};

const QRegularExpression &daily_name_pattern()
{
    static const QRegularExpression pattern(QStringLiteral("^pos-(\\d{4})-(\\d{2})-(\\d{2})\\.db(\\.zst)?$"));
    return pattern;
}

// The temporary name beside `target`: hidden, and never a daily copy's name.
QString temporary_name(const QString &target, const QString &kind = QStringLiteral("part"))
{
    const QFileInfo info(target);
    return info.path() + QStringLiteral("/.") + info.fileName() + QLatin1Char('.') + kind + QLatin1Char('-')
        + QString::number(QRandomGenerator::global()->generate64(), 36);
}

void remove_temporary(const QString &temp)
{
    QFile::remove(temp);
    QFile::remove(temp + QStringLiteral("-journal"));
}

QString system_reason(const std::error_code &error) { return QString::fromLocal8Bit(error.message().c_str()); }

std::filesystem::path fs_path(const QString &path) { return std::filesystem::path(QFile::encodeName(path).toStdString()); }

// Replaces `to` by `from` in one step.
void rename_into_place(const QString &from, const QString &to)
{
    std::error_code error;
    std::filesystem::rename(fs_path(from), fs_path(to), error);
    if (error)
        throw BackupError(QStringLiteral("%1: %2").arg(to, system_reason(error)).toStdString());
}

// The folder's entry of a renamed file reaches the disk too.
void sync_folder(const QString &folder)
{
#ifdef Q_OS_UNIX
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        (void)::fsync(fd);
        ::close(fd);
    }
#else
    Q_UNUSED(folder);
#endif
}

// SQLite's connection handle, closed whichever way its use ends.
struct Connection
{
    sqlite3 *db = nullptr;
    ~Connection() { sqlite3_close(db); }
};

QString sqlite_text(int rc) { return QString::fromUtf8(sqlite3_errstr(rc)); }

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

// `shown` names the copy in the reasons.
void copy_into(const QString &db_path, const QString &temp, const QString &shown, const std::atomic<bool> *stop)
{
    const auto fail = [&shown](int rc) {
        // The step's own code: the destination connection does not record a failed step.
        throw BackupError(QStringLiteral("%1: %2").arg(shown, sqlite_text(rc)).toStdString());
    };
    CopyHandles h;
    int rc = sqlite3_open_v2(db_path.toUtf8().constData(), &h.source, SQLITE_OPEN_READONLY, nullptr);
    if (rc != SQLITE_OK)
        throw BackupError(QStringLiteral("%1: %2").arg(db_path, sqlite_text(rc)).toStdString());
    rc = sqlite3_open_v2(temp.toUtf8().constData(), &h.destination, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK)
        fail(rc);
    h.backup = sqlite3_backup_init(h.destination, "main", h.source, "main");
    if (!h.backup)
        fail(sqlite3_extended_errcode(h.destination));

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
        fail(rc);
    }
    rc = sqlite3_backup_finish(h.backup);
    h.backup = nullptr;
    if (rc != SQLITE_OK)
        fail(rc);
    rc = h.close();
    if (rc != SQLITE_OK)
        fail(rc);
}

// The files in `dir` whose whole names match `ours` (the program's own temporary names).
void remove_matching(const QString &dir, const QRegularExpression &ours)
{
    const QDir folder(dir);
    for (const QString &name : folder.entryList(QDir::Files | QDir::Hidden | QDir::NoSymLinks))
        if (ours.match(name).hasMatch())
            QFile::remove(folder.filePath(name));
}

// Left by a run that ended while copying (power cut, killed process).
void remove_stale_temporaries(const QString &dir)
{
    static const QRegularExpression ours(
        QStringLiteral("^\\.pos-\\d{4}-\\d{2}-\\d{2}\\.db(\\.zst)?\\.(part|plain)-[0-9a-z]+(-journal)?$"));
    remove_matching(dir, ours);
}

struct DailyCopy
{
    QDate date;
    QString name;
};

// The daily copies in `dir`, oldest first.
std::vector<DailyCopy> daily_copies(const QString &dir)
{
    const QDir folder(dir);
    std::vector<DailyCopy> copies;
    for (const QString &name : folder.entryList(QDir::Files | QDir::NoSymLinks)) {
        const QRegularExpressionMatch m = daily_name_pattern().match(name);
        if (!m.hasMatch())
            continue;
        const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
        const QString path = folder.filePath(name);
        if (date.isValid() && kind_of(path) == FileKind::Regular && BackupService::is_store_copy(path))
            copies.push_back({date, name});
    }
    std::sort(copies.begin(), copies.end(),
              [](const DailyCopy &a, const DailyCopy &b) { return std::tie(a.date, a.name) < std::tie(b.date, b.name); });
    return copies;
}

// Refuses a target that is the store, or one of the files SQLite keeps beside it (a
// copy there would be taken for the store's journal), however the path is spelled.
void refuse_the_store(const QString &db_path, const QString &target)
{
    const QString refusal = QStringLiteral("The backup cannot replace the database itself.");
    if (FileIdentity::of(target).same_file(FileIdentity::of(db_path)))
        throw BackupError(refusal.toStdString());
    const QFileInfo store(db_path);
    const QFileInfo file(target);
    if (!FileIdentity::of(file.absolutePath()).same_file(FileIdentity::of(store.absolutePath())))
        return;
    for (const QString &suffix : {QString(), QStringLiteral("-journal"), QStringLiteral("-wal"), QStringLiteral("-shm"),
                                  QStringLiteral(".lock")})
        if (file.fileName().compare(store.fileName() + suffix, Qt::CaseInsensitive) == 0)
            throw BackupError(refusal.toStdString());
}

QString megabytes(qint64 bytes) { return QString::number(double(bytes) / (1024.0 * 1024.0), 'f', 1); }

// The copy's content in a file of its own: `staged`, a new file beside the store.
void stage_copy(const QString &copy, const QString &staged)
{
    if (compressed_file::is_compressed(copy)) {
        compressed_file::decompress(copy, staged);
        return;
    }
    std::error_code error;
    std::filesystem::copy_file(fs_path(copy), fs_path(staged), error);
    if (error)
        throw BackupError(QStringLiteral("%1: %2").arg(copy, system_reason(error)).toStdString());
}

// SQLite's integrity check and the record schema's tables, on the file at `path`.
void check_store_file(const QString &path, const QString &shown)
{
    const auto fail = [&shown](const QString &reason) {
        throw BackupError(QStringLiteral("%1: %2").arg(shown, reason).toStdString());
    };
    if (compressed_file::content_start(path, kSqliteHeader.size()) != kSqliteHeader)
        fail(QStringLiteral("not a copy of a database"));
    Connection c;
    int rc = sqlite3_open_v2(path.toUtf8().constData(), &c.db, SQLITE_OPEN_READONLY, nullptr);
    if (rc != SQLITE_OK)
        fail(sqlite_text(rc));
    QStringList problems;
    QStringList tables;
    // A read that fails gives SQLite's reason after `lead`.
    const auto rows = [&](const char *sql, QStringList *into, const QString &lead) {
        sqlite3_stmt *stmt = nullptr;
        int step = sqlite3_prepare_v2(c.db, sql, -1, &stmt, nullptr);
        if (step == SQLITE_OK)
            while ((step = sqlite3_step(stmt)) == SQLITE_ROW)
                *into << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0)));
        const QString reason = QString::fromUtf8(sqlite3_errmsg(c.db));
        sqlite3_finalize(stmt);
        if (step != SQLITE_DONE)
            fail(lead + reason);
    };
    const QString integrity = QStringLiteral("the integrity check failed: ");
    rows("PRAGMA integrity_check", &problems, integrity);
    if (problems != QStringList{QStringLiteral("ok")})
        fail(integrity + problems.mid(0, 3).join(QStringLiteral("; ")));
    rows("SELECT name FROM sqlite_master WHERE type = 'table'", &tables, QString());
    for (const char *table : kRecordTables)
        if (!tables.contains(QString::fromLatin1(table)))
            fail(QStringLiteral("not a copy of a Tavolix database: the table %1 is missing").arg(QString::fromLatin1(table)));
}

// Lets SQLite finish what a run cut short on the store (rolling back a hot journal), so
// that no journal of the old store is left to be applied to the restored one.
void settle_store(const QString &db_path)
{
    {
        Connection c;
        if (sqlite3_open_v2(db_path.toUtf8().constData(), &c.db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK)
            sqlite3_exec(c.db, "SELECT COUNT(*) FROM sqlite_master", nullptr, nullptr, nullptr);
    }
    for (const QString &suffix : {QStringLiteral("-journal"), QStringLiteral("-wal")})
        if (QFileInfo(db_path + suffix).size() > 0)
            throw BackupError(QStringLiteral("%1%2: the database's journal cannot be settled").arg(db_path, suffix).toStdString());
}

// `kept` becomes a second name of the store's file (a copy where the file system has no
// such names), replacing an older one in one step.
void keep_replaced_store(const QString &db_path, const QString &kept)
{
    const QString temp = temporary_name(kept);
    std::error_code error;
    std::filesystem::create_hard_link(fs_path(db_path), fs_path(temp), error);
    if (error) {
        error.clear();
        std::filesystem::copy_file(fs_path(db_path), fs_path(temp), error);
    }
    if (error) {
        QFile::remove(temp);
        throw BackupError(QStringLiteral("%1: %2").arg(kept, system_reason(error)).toStdString());
    }
    try {
        rename_into_place(temp, kept);
    } catch (...) {
        QFile::remove(temp);
        throw;
    }
}

// The restored file keeps the store's owner and mode, so that a restore run by another
// account (sudo) leaves a store that the shop's account can still write.
void keep_owner_and_mode(const QString &db_path, const QString &staged)
{
    QFile::setPermissions(staged, QFileInfo(db_path).permissions());
#ifdef Q_OS_UNIX
    struct stat st;
    if (::stat(QFile::encodeName(db_path).constData(), &st) == 0
        && ::chown(QFile::encodeName(staged).constData(), st.st_uid, st.st_gid) != 0) {
        // Not allowed to give the file away (an ordinary account): it stays the restoring account's.
    }
#endif
}

// Left by a restore that ended early (power cut, killed process); only run while the
// store's lock is held alone.
void remove_stale_restore_files(const QString &db_path)
{
    const QFileInfo store(db_path);
    const QRegularExpression ours(QStringLiteral("^\\.%1(\\.before-restore\\.part|\\.restore)-[0-9a-z]+(-journal)?$")
                                      .arg(QRegularExpression::escape(store.fileName())));
    remove_matching(store.absolutePath(), ours);
}

} // namespace

QString BackupService::daily_file_name(const CivilTime &day)
{
    return QStringLiteral("pos-%1-%2-%3.db.zst")
        .arg(day.year, 4, 10, QLatin1Char('0'))
        .arg(day.month, 2, 10, QLatin1Char('0'))
        .arg(day.day, 2, 10, QLatin1Char('0'));
}

QString BackupService::backups_dir() { return QDir(Config::USER_DATA_DIR()).filePath(QStringLiteral("backups")); }

bool BackupService::is_store_copy(const QString &path)
{
    return compressed_file::content_start(path, kSqliteHeader.size()) == kSqliteHeader;
}

void BackupService::check_free_space(const QString &db_path, const QString &folder, bool compressed)
{
    // A compressed copy is first written whole beside its target, then compressed;
    // half the store is a generous bound of the compressed size.
    const qint64 store = QFileInfo(db_path).size();
    const qint64 needed = store + (compressed ? store / 2 : 0) + kSpareBytes;
    const QStorageInfo storage(folder);
    if (!storage.isValid() || !storage.isReady())
        return; // the copy itself then reports what is wrong with the folder
    const qint64 available = storage.bytesAvailable();
    if (available >= 0 && available < needed)
        throw BackupError(QStringLiteral("not enough free space in %1: %2 MB needed, %3 MB free")
                              .arg(folder, megabytes(needed), megabytes(available))
                              .toStdString());
}

void BackupService::write_copy(const QString &db_path, const QString &target, const std::atomic<bool> *stop)
{
    const bool compressed = target.endsWith(kCompressedSuffix);
    const QString temp = temporary_name(target);
    const QString plain = compressed ? temporary_name(target, QStringLiteral("plain")) : temp;
    try {
        // The copy's last step commits on the copy, which SQLite syncs to the disk first.
        copy_into(db_path, plain, target, stop);
        if (compressed) {
            try {
                compressed_file::compress(plain, temp, stop);
            } catch (const BackupError &) {
                throw;
            } catch (const std::exception &e) {
                throw BackupError(e.what());
            }
            remove_temporary(plain);
        }
        rename_into_place(temp, target); // replaces an older file of that name in one step
        sync_folder(QFileInfo(target).absolutePath());
    } catch (...) {
        remove_temporary(temp);
        remove_temporary(plain);
        throw;
    }
}

void BackupService::remove_old_copies(const QString &dir, int keep, const QString &written)
{
    const QString kept_name = written.isEmpty() ? QString() : QFileInfo(written).fileName();
    std::vector<DailyCopy> others = daily_copies(dir);
    const auto just_written = std::find_if(others.begin(), others.end(), [&](const DailyCopy &c) { return c.name == kept_name; });
    if (just_written != others.end()) {
        others.erase(just_written);
        --keep;
    }
    const QDir folder(dir);
    for (size_t i = 0; i + size_t(std::max(keep, 0)) < others.size(); ++i)
        QFile::remove(folder.filePath(others[i].name));
}

bool BackupService::daily_backup(const QString &db_path, const QString &dir, const CivilTime &today,
                                 const std::atomic<bool> *stop)
{
    if (engine().is_server())
        return false; // the server's own backups keep a shared store, not a file copy
    make_directory(dir);
    remove_stale_temporaries(dir);
    const QString target = QDir(dir).filePath(daily_file_name(today));
    const QString plain = target.chopped(kCompressedSuffix.size());
    if (is_store_copy(target) || is_store_copy(plain))
        return false;
    if (QFileInfo::exists(target) || QFileInfo(target).isSymLink())
        throw BackupError(QStringLiteral("%1: the name is taken by a file that is not a copy; it was left as it is")
                              .arg(target)
                              .toStdString());
    check_free_space(db_path, dir, true);
    write_copy(db_path, target, stop);
    remove_old_copies(dir, kKeptCopies, target);
    return true;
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
    try {
        const QString target = resolve_links(file);
        const FileKind kind = kind_of(target);
        if (kind == FileKind::Directory) {
            err << "The backup needs a file name." << std::endl;
            return 1;
        }
        if (kind == FileKind::Other) {
            err << "The backup cannot replace " << QDir::toNativeSeparators(target).toStdString()
                << ": it is not a regular file." << std::endl;
            return 1;
        }
        refuse_the_store(db_path, target);
        try {
            check_free_space(db_path, QFileInfo(target).absolutePath(), target.endsWith(kCompressedSuffix));
            write_copy(db_path, target);
        } catch (const std::exception &e) {
            err << "The backup could not be written: " << e.what() << std::endl;
            return 1;
        }
        out << "Backup written to " << QDir::toNativeSeparators(target).toStdString() << std::endl;
        return 0;
    } catch (const std::exception &e) {
        err << e.what() << std::endl;
        return 1;
    }
}

int BackupService::run_restore(const QString &db_path, const QString &file, std::ostream &out, std::ostream &err)
{
    QString staged;
    try {
        const QString copy = resolve_links(file);
        if (kind_of(copy) != FileKind::Regular)
            throw BackupError(QStringLiteral("%1: not a file").arg(file).toStdString());
        if (FileIdentity::of(copy).same_file(FileIdentity::of(db_path)))
            throw BackupError(QStringLiteral("%1: this is the database itself").arg(file).toStdString());
        const QString folder = QFileInfo(db_path).absolutePath();
        make_directory(folder);
        const std::optional<StoreLock> lock = StoreLock::try_exclusive(db_path);
        if (!lock) {
            err << "The database " << QDir::toNativeSeparators(db_path).toStdString()
                << " is in use by a running Tavolix; close it and try again." << std::endl;
            return 1;
        }
        remove_stale_restore_files(db_path);
        const qint64 content = compressed_file::is_compressed(copy) ? compressed_file::content_size(copy) : QFileInfo(copy).size();
        const QStorageInfo storage(folder);
        if (content > 0 && storage.isValid() && storage.bytesAvailable() >= 0 && storage.bytesAvailable() < content + kSpareBytes)
            throw BackupError(QStringLiteral("not enough free space in %1: %2 MB needed, %3 MB free")
                                  .arg(folder, megabytes(content + kSpareBytes), megabytes(storage.bytesAvailable()))
                                  .toStdString());

        // Everything is checked on a file of its own before the store is touched.
        staged = temporary_name(db_path, QStringLiteral("restore"));
        stage_copy(copy, staged);
        check_store_file(staged, file);

        const QString kept = db_path + QStringLiteral(".before-restore");
        const bool had_store = QFileInfo::exists(db_path);
        if (had_store) {
            settle_store(db_path);
            keep_replaced_store(db_path, kept);
            keep_owner_and_mode(db_path, staged);
        }
        rename_into_place(staged, db_path);
        staged.clear();
        sync_folder(folder);
        out << "Restored " << QDir::toNativeSeparators(copy).toStdString() << " to "
            << QDir::toNativeSeparators(db_path).toStdString();
        if (had_store)
            out << "; the replaced database is kept as " << QDir::toNativeSeparators(kept).toStdString();
        out << std::endl;
        return 0;
    } catch (const std::exception &e) {
        if (!staged.isEmpty())
            remove_temporary(staged);
        err << "The copy cannot be restored: " << e.what() << std::endl;
        return 1;
    }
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

namespace {
bool same_day(const std::optional<CivilTime> &a, const CivilTime &b)
{
    return a && a->year == b.year && a->month == b.month && a->day == b.day;
}
} // namespace

bool DailyBackup::start(Timestamp now)
{
    const CivilTime today = to_local_civil(now);
    if (running_ || same_day(copied_day_, today))
        return false;
    if (same_day(failed_day_, today) && now.seconds() - failed_at_.seconds() < kRetrySeconds && !(now < failed_at_))
        return false;
    if (worker_.joinable())
        worker_.join(); // the last copy's worker, already done
    running_ = true;
    worker_ = std::thread([this, today, now]() {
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
            this, [this, today, now, written, failure]() { done(today, now, written, failure); }, Qt::QueuedConnection);
    });
    return true;
}

void DailyBackup::done(const CivilTime &day, Timestamp at, bool written, const QString &failure)
{
    running_ = false;
    if (failure.isEmpty()) {
        copied_day_ = day;
        failed_day_.reset();
    } else {
        failed_day_ = day;
        failed_at_ = at;
    }
    Q_EMIT finished(written, failure);
}

#include "moc_backup_service.cpp"
