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
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    if (file.write(bytes) != bytes.size()) {
        const QString failure = file.errorString();
        file.cancelWriting();
        return failure;
    }
    if (!file.commit())
        return file.errorString();
    return QString();
}
