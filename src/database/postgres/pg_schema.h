#pragma once

#include <QString>

// The CREATE TABLE of the table registry (written in SQLite's declared types) in
// PostgreSQL's own types: INTEGER integer, VARCHAR varchar, FLOAT double precision,
// BOOLEAN boolean, DATETIME timestamp without time zone, TEXT text; the key
// `id INTEGER NOT NULL` with PRIMARY KEY (id) an integer filled from a sequence of its
// own ("<table>_id_seq"). Foreign-key clauses are left out: the store never enforces
// them (SQLite keeps its enforcement off, and readers treat a missing row as none).
// Any table written in the registry's style translates; nothing here names a table.
QString pg_create_table_sql(const QString &sqlite_create_sql);

// The PostgreSQL type name for a declared type of the registry.
QString pg_type_for(const QString &declared_type);
