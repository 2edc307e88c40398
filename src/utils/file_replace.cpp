#include "utils/file_replace.h"

#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <cstring>

namespace {

QString reason(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

} // namespace

QString replace_file_contents(const QString &path, const QByteArray &bytes)
{
    if (path.isEmpty())
        return reason(ENOENT);
    // The system's word for a folder in the way, where QSaveFile would give its own.
    if (QFileInfo(path).isDir())
        return reason(EISDIR);
    // QSaveFile writes a temporary file beside the target and renames it into place,
    // replacing an existing file on every platform; on failure it removes what it wrote.
    // Unbuffered, and written until every byte is taken: a buffered QSaveFile commits a
    // file that a full disk cut short, and a short write carries no reason of its own
    // until the next write meets the failure.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return file.errorString();
    qint64 written = 0;
    while (written < bytes.size()) {
        const qint64 n = file.write(bytes.constData() + written, bytes.size() - written);
        if (n <= 0)
            break;
        written += n;
    }
    if (written != bytes.size()) {
        const QString failure = file.errorString();
        file.cancelWriting();
        return failure;
    }
    if (!file.commit())
        return file.errorString();
    return QString();
}
