#pragma once

// Brings the database file up to the record schema (creating only missing tables) and,
// on a database without the account "admin", stores the first-run content and prints
// "Database seeded successfully.". Throws DatabaseError on any failure.
//
// The administrator's initial password comes from TAVOLIX_ADMIN_PASSWORD; without it a
// random secret that is never shown is hashed instead. Only the bcrypt hash is stored.
void seed_database();

// The same without the console line; true when the first-run content was stored.
bool seed_store();

// Creates every table of the schema that the file lacks, with its indexes; existing
// tables are left exactly as they are. Then adds the read indexes (below).
void create_missing_tables();

// Adds the indexes of Base::read_indexes() that the file lacks. A file where they cannot
// be created (read-only, locked) is still used, only more slowly: the failure is told
// once per run on standard error and false is returned; nothing throws.
bool create_read_indexes();
