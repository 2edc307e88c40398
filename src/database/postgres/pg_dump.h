#pragma once

#include <QString>

#include <iosfwd>

// Writes a copy of the server store `locator` to `file` with PostgreSQL's own pg_dump
// (custom format, which pg_restore reads). A password in the locator reaches pg_dump
// through its environment, never its command line. Returns the exit code of the
// command: 0 written, 1 failed or pg_dump missing (said on `err`).
int run_pg_dump(const QString &locator, const QString &file, std::ostream &out, std::ostream &err);
