#pragma once

#include <QString>

#include <optional>

// Tells a restore whether a program is running on a store. The program and the password
// command hold a shared lock on the file "<store>.lock" beside it (flock), from before
// they first open the store until the process ends, however it ends; a restore needs the
// lock exclusively and so is refused while any such run is alive. SQLite's own locks
// cannot tell this: a running program holds none between two statements.
class StoreLock
{
public:
    // Waits for a restore in progress, then holds the lock shared. Throws
    // std::runtime_error when the lock file cannot be made.
    static StoreLock shared(const QString &db_path);
    // The lock held exclusively, or none when a run holds it. Throws std::runtime_error
    // when the lock file cannot be made.
    static std::optional<StoreLock> try_exclusive(const QString &db_path);

    StoreLock(StoreLock &&other) noexcept;
    StoreLock &operator=(StoreLock &&other) noexcept;
    StoreLock(const StoreLock &) = delete;
    StoreLock &operator=(const StoreLock &) = delete;
    ~StoreLock();

    static QString lock_path(const QString &db_path);

private:
    explicit StoreLock(int fd) : fd_(fd) {}
    int fd_ = -1;
};

// Holds the shared lock of the store for the rest of the process (the program's own
// runs). Throws std::runtime_error as StoreLock::shared.
void hold_store_lock_for_the_run(const QString &db_path);
