#pragma once

#include "database/index_build_progress.h"

// Brings the database file up to the record schema (creating only missing tables) and,
// on a database without the account "admin", stores the first-run content and prints
// "Database seeded successfully.". Throws DatabaseError on any failure.
//
// The administrator's initial password comes from TAVOLIX_ADMIN_PASSWORD; without it a
// random secret that is never shown is hashed instead. Only the bcrypt hash is stored.
void seed_database(const IndexBuildObserver &observer = {});

// Takes TAVOLIX_ADMIN_PASSWORD out of the environment (see take_environment_secret) and
// keeps it for seed_database(). Called first thing at every start, so that no program
// the till starts (the PDF viewer, the print helpers) inherits the password.
void take_initial_admin_password();

// The same without the console line; true when the first-run content was stored.
bool seed_store(const IndexBuildObserver &observer = {});

// Creates every table of the schema that the file lacks, with its indexes; existing
// tables are left exactly as they are. Then adds the read indexes (below).
void create_missing_tables(const IndexBuildObserver &observer = {});

// Adds the indexes of Base::read_indexes() that the file lacks. A file where they cannot
// be created (read-only, locked) is still used, only more slowly: the failure is told
// once per run on standard error and false is returned; nothing throws. On a large store
// written without them this takes a while, once: `observer` hears how far it has come.
bool create_read_indexes(const IndexBuildObserver &observer = {});
