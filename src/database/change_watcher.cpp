#include "database/change_watcher.h"

#include "database/postgres/pg_change_watcher.h"

#include "database/db.h"

#include <sqlite3.h>

#include <optional>

namespace {

// SQLite counts the commits of every other connection to the file in the number that
// PRAGMA data_version gives on a connection kept open for this; the watcher's own
// connection never writes, so any change of that number is someone else's commit.
class SqliteChangeWatcher final : public ChangeWatcher
{
public:
    explicit SqliteChangeWatcher(QString path) : path_(std::move(path)) { last_ = read_version(); }

    ~SqliteChangeWatcher() override { close(); }

    bool poll() override
    {
        const std::optional<qint64> now = read_version();
        if (!now)
            return false; // a writer holds the file this very moment: seen at the next poll
        // The first reading after an open that failed is only the baseline.
        const bool changed = last_ && *now != *last_;
        last_ = now;
        return changed;
    }

private:
    bool open()
    {
        if (db_)
            return true;
        if (sqlite3_open_v2(path_.toUtf8().constData(), &db_, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK ||
            sqlite3_prepare_v2(db_, "PRAGMA data_version", -1, &statement_, nullptr) != SQLITE_OK) {
            close();
            return false;
        }
        // A commit in progress holds the file only for a moment; never wait for it here.
        sqlite3_busy_timeout(db_, 0);
        return true;
    }

    void close()
    {
        sqlite3_finalize(statement_);
        statement_ = nullptr;
        sqlite3_close(db_);
        db_ = nullptr;
    }

    std::optional<qint64> read_version()
    {
        if (!open())
            return std::nullopt;
        std::optional<qint64> version;
        if (sqlite3_step(statement_) == SQLITE_ROW)
            version = sqlite3_column_int64(statement_, 0);
        sqlite3_reset(statement_);
        return version;
    }

    QString path_;
    sqlite3 *db_ = nullptr;
    sqlite3_stmt *statement_ = nullptr;
    std::optional<qint64> last_;
};

class SilentWatcher final : public ChangeWatcher
{
public:
    bool poll() override { return false; }
};

} // namespace

std::unique_ptr<ChangeWatcher> ChangeWatcher::create()
{
    if (!engine().is_set_up())
        return std::make_unique<SilentWatcher>();
    if (engine().is_server())
        return std::make_unique<PgChangeWatcher>(engine().path());
    return std::make_unique<SqliteChangeWatcher>(engine().path());
}
