#pragma once

#include <sqlite3.h>

#include <stdexcept>

// A prepared statement of the bare SQLite C API, for the floors the benchmarks compare the
// program's own store against.
class FloorStatement
{
public:
    FloorStatement(sqlite3 *db, const char *sql)
    {
        if (sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(db));
    }
    ~FloorStatement() { sqlite3_finalize(stmt_); }
    FloorStatement(const FloorStatement &) = delete;
    FloorStatement &operator=(const FloorStatement &) = delete;

    sqlite3_stmt *get() const { return stmt_; }
    // Runs to its end; the caller reads a row between step_row() calls when it wants one.
    void run()
    {
        int rc;
        while ((rc = sqlite3_step(stmt_)) == SQLITE_ROW) {
        }
        finish(rc);
    }
    bool step_row() { return sqlite3_step(stmt_) == SQLITE_ROW; }
    void finish(int rc = SQLITE_DONE)
    {
        sqlite3_reset(stmt_);
        sqlite3_clear_bindings(stmt_);
        if (rc != SQLITE_DONE)
            throw std::runtime_error(sqlite3_errmsg(sqlite3_db_handle(stmt_)));
    }

private:
    sqlite3_stmt *stmt_ = nullptr;
};
