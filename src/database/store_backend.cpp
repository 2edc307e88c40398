#include "database/store_backend.h"

#include "database/postgres/pg_connection.h"
#include "database/sqlite/sqlite_connection.h"

std::unique_ptr<StoreConnection> open_store_connection(StoreKind kind, const QString &locator)
{
    if (kind == StoreKind::Postgres)
        return std::make_unique<PgConnection>(locator);
    return std::make_unique<SqliteConnection>(locator);
}
