#pragma once

#include <QString>

// Which store a run uses, and how a server locator is shown. A locator is the local
// file ("sqlite:///<path>" or a path) or a PostgreSQL URL in libpq's form,
// postgresql://user@host:port/dbname (a password may come from ~/.pgpass, PGPASSWORD or
// PGSERVICE, or be written into the URL: it is then never shown).

// Whether the locator names a PostgreSQL server's database.
bool is_server_locator(const QString &locator);

// The store of this run, in this order: `--database` (`given`, when not empty), the
// environment variable TAVOLIX_DATABASE_URL, the file store.conf in the data directory,
// and otherwise the local file (Config::DATABASE_URI()).
QString resolve_store_locator(const QString &given);

// store.conf in the data directory: its path; writing it (owner-only permissions);
// removing it. Writing and removing throw std::runtime_error naming the file and reason.
QString store_conf_path();
void write_store_conf(const QString &locator);
void remove_store_conf();

// The locator as it may be shown: a password in it (user:password@ or password=...) is
// replaced by "***". A file locator is shown as it is.
QString redacted_locator(const QString &locator);

// The host, port and database a server locator reaches, with libpq's defaults (the
// environment's PGHOST, PGPORT, PGDATABASE, a service file) where it says nothing.
struct ServerPlace
{
    QString host;
    QString port;
    QString database;
};
ServerPlace server_place(const QString &locator);

// "Cannot reach the database server at <host>:<port> (database <db>): <reason>"
QString server_unreachable_text(const QString &locator, const QString &reason);
