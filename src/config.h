#pragma once

#include <QString>

// Where the program keeps its data and finds its read-only resources. The values are
// computed once, on first use, and stay fixed for the run.
class Config
{
public:
    Config() = delete;

    static QString USER_DATA_DIR(); // the per-machine data directory
    static QString BASE_DIR();      // holds assets/ (icon)
    static QString DB_PATH();       // USER_DATA_DIR/database/pos.db
    static QString DATABASE_URI();  // "sqlite:///" + DB_PATH
    static QString MEDIA_DIR();     // USER_DATA_DIR/media

    // Creates USER_DATA_DIR and MEDIA_DIR (with missing parents). Throws
    // std::runtime_error naming the path and the system's reason on failure.
    static void create_directories();

    // Computes the values again from the environment; for tests that switch data dirs.
    static void reload();
};

// Creates a directory with its missing parents; an existing directory is no error.
// Throws std::runtime_error "<path>: <reason>" on failure.
void make_directory(const QString &path);
