#pragma once

// Brings the database file up to the record schema (creating only missing tables) and,
// on a database without the account "admin", stores the first-run content and prints
// "Database seeded successfully.". Throws DatabaseError on any failure.
//
// The administrator's initial password comes from TAVOLIX_ADMIN_PASSWORD; without it a
// random secret that is never shown is hashed instead. Only the bcrypt hash is stored.
void seed_database();

// Creates every table of the schema that the file lacks, with its indexes; existing
// tables are left exactly as they are.
void create_missing_tables();
