#include "utils/file_replace.h"

#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <cstring>
#include <vector>

namespace {

QString reason(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

// Opens the temporary file beside `path`, lets `write_all` fill it and renames it into
// place; `write_all` returns the reason for a failure, or an empty text.
template <typename WriteAll>
QString replace_with(const QString &path, WriteAll write_all)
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
    const QString failure = write_all(file);
    if (!failure.isEmpty()) {
        file.cancelWriting();
        return failure;
    }
    if (!file.commit())
        return file.errorString();
    return QString();
}

// Writes all of `size` bytes; the file's reason when it cannot.
QString write_fully(QSaveFile &file, const char *data, qint64 size)
{
    qint64 written = 0;
    while (written < size) {
        const qint64 n = file.write(data + written, size - written);
        if (n <= 0)
            return file.errorString();
        written += n;
    }
    return QString();
}

} // namespace

QString replace_file_contents(const QString &path, const QByteArray &bytes)
{
    return replace_with(path, [&bytes](QSaveFile &file) { return write_fully(file, bytes.constData(), bytes.size()); });
}

QString replace_file_from(const QString &path, QIODevice &source)
{
    return replace_with(path, [&source](QSaveFile &file) {
        constexpr qint64 kBlock = 256 * 1024;
        std::vector<char> block(kBlock);
        for (;;) {
            const qint64 n = source.read(block.data(), kBlock);
            if (n < 0)
                return source.errorString();
            if (n == 0)
                return QString();
            const QString failure = write_fully(file, block.data(), n);
            if (!failure.isEmpty())
                return failure;
        }
    });
}
