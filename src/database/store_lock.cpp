#include "database/store_lock.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <utility>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

namespace {

#ifdef Q_OS_UNIX
int open_lock_file(const QString &db_path)
{
    const QString path = StoreLock::lock_path(db_path);
    // Read-only is enough for flock, so a lock file made by another account (a restore
    // run with sudo) still serves; not inherited by the programs the run starts.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        throw std::runtime_error(QStringLiteral("%1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno))).toStdString());
    return fd;
}

// flock, again after a signal interrupted it; false when the lock is taken (LOCK_NB).
bool lock(int fd, int how)
{
    int rc;
    do
        rc = ::flock(fd, how);
    while (rc != 0 && errno == EINTR);
    return rc == 0;
}
#endif

} // namespace

QString StoreLock::lock_path(const QString &db_path) { return db_path + QStringLiteral(".lock"); }

StoreLock StoreLock::shared(const QString &db_path)
{
#ifdef Q_OS_UNIX
    const int fd = open_lock_file(db_path);
    if (!lock(fd, LOCK_SH)) {
        const int error = errno;
        ::close(fd);
        throw std::runtime_error(
            QStringLiteral("%1: %2").arg(lock_path(db_path), QString::fromLocal8Bit(std::strerror(error))).toStdString());
    }
    return StoreLock(fd);
#else
    Q_UNUSED(db_path);
    return StoreLock(-1);
#endif
}

std::optional<StoreLock> StoreLock::try_exclusive(const QString &db_path)
{
#ifdef Q_OS_UNIX
    const int fd = open_lock_file(db_path);
    if (!lock(fd, LOCK_EX | LOCK_NB)) {
        ::close(fd);
        return std::nullopt;
    }
    return StoreLock(fd);
#else
    // Windows refuses to replace a store file that a running program has open.
    Q_UNUSED(db_path);
    return StoreLock(-1);
#endif
}

StoreLock::StoreLock(StoreLock &&other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

StoreLock &StoreLock::operator=(StoreLock &&other) noexcept
{
    std::swap(fd_, other.fd_);
    return *this;
}

StoreLock::~StoreLock()
{
#ifdef Q_OS_UNIX
    if (fd_ >= 0)
        ::close(fd_); // the lock ends with the last descriptor of its open file
#endif
}

void hold_store_lock_for_the_run(const QString &db_path)
{
    static std::optional<StoreLock> held;
    if (!held)
        held.emplace(StoreLock::shared(db_path));
}
