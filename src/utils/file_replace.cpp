#include "utils/file_replace.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

QString reason(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

// Creates a new, empty file beside `path` that no one else has opened.
int create_temporary(const QString &path, QByteArray *temp_name)
{
    const QFileInfo info(path);
    for (int attempt = 0; attempt < 16; ++attempt) {
        const QString name = info.path() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".tmp-")
            + QString::number(QRandomGenerator::global()->generate64(), 36);
        *temp_name = QFile::encodeName(name);
        const int fd = ::open(temp_name->constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

int write_all(int fd, const QByteArray &bytes)
{
    const char *p = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, size_t(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        p += n;
        left -= n;
    }
    return 0;
}

} // namespace

QString replace_file_contents(const QString &path, const QByteArray &bytes)
{
    if (path.isEmpty())
        return reason(ENOENT);
    QByteArray temp_name;
    const int fd = create_temporary(path, &temp_name);
    if (fd < 0)
        return reason(errno);
    int error = write_all(fd, bytes);
    if (::close(fd) != 0 && error == 0)
        error = errno;
    if (error == 0 && ::rename(temp_name.constData(), QFile::encodeName(path).constData()) != 0)
        error = errno;
    if (error != 0) {
        ::unlink(temp_name.constData());
        return reason(error);
    }
    return QString();
}
