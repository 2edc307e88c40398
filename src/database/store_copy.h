#pragma once

#include <QString>

#include <stdexcept>
#include <vector>

// Moving a shop's local file onto a PostgreSQL server's database.
class StoreCopyError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

struct TableRowCount
{
    QString table;
    qint64 rows = 0;
};

// Copies every row of every registry table of the SQLite file `sqlite_path` into the
// server store `locator`, in one transaction: the missing tables are created first,
// keys are kept and each key sequence is set past the copied keys; then each table's
// row count is compared with the file's. A store that already holds rows is refused
// and nothing is copied. Leaves the engine on `locator`. Throws StoreCopyError (or
// DatabaseError) naming the failure; on any failure nothing of the copy is stored.
std::vector<TableRowCount> copy_store(const QString &sqlite_path, const QString &locator);
