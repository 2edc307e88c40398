#pragma once

#include <QString>

#include <iosfwd>

// The store commands of whoever sets up a shop. Each prints one result (or the counts
// of a copy) on `out`, a failure as one line on `err`, and returns the exit code: 0 done,
// 1 failed. A password in a URL is never printed.

// --connect URL: checks that the server answers, creates the missing tables and
// indexes, stores the first-run content in an empty store and writes store.conf.
// --connect local: removes store.conf, so later runs use the local file again.
int run_connect(const QString &target, std::ostream &out, std::ostream &err);

// --copy-store-to URL: copies the local file into the empty server store and prints the
// row count of every table.
int run_copy_store(const QString &target, std::ostream &out, std::ostream &err);
