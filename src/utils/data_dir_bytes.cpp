/*
 * Turns a directory name given as raw bytes into one that survives text handling: is_utf8() picks
 * the names that can stay, and for the rest make_path() and an open descriptor supply an ASCII
 * path.
 */
#include "utils/data_dir_bytes.h"

#include <QString>
#include <QStringDecoder>
#include <QtGlobal>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#ifndef Q_OS_WIN
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

bool is_utf8(const QByteArray &bytes)
{
    // Stateless makes a sequence cut off at the end an error at once, instead of bytes held back
    // for a next call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(bytes); // decoding happens in the conversion
    Q_UNUSED(text);
    return !decoder.hasError();
}

#ifndef Q_OS_WIN
[[noreturn]] void fail(const QByteArray &path, int error)
{
    // The name is shown with its odd bytes replaced: the terminal cannot show them either.
    throw std::runtime_error(QStringLiteral("%1: %2").arg(QString::fromUtf8(path), QString::fromLocal8Bit(std::strerror(error)))
                                 .toStdString());
}

// mkdir -p on bytes.
void make_path(const QByteArray &path)
{
    // The search starts at 1 so that a leading slash yields no part of its own: "/a/b" makes "/a",
    // then "/a/b".
    for (qsizetype slash = path.indexOf('/', 1); ; slash = path.indexOf('/', slash + 1)) {
        const QByteArray part = slash < 0 ? path : path.left(slash);
        if (!part.isEmpty() && ::mkdir(part.constData(), 0777) != 0 && errno != EEXIST)
            fail(part, errno);
        if (slash < 0)
            return;
    }
}
#endif

} // namespace

QByteArray data_dir_for_environment(const QByteArray &given)
{
    if (is_utf8(given))
        return given;
#ifdef Q_OS_WIN
    return given;
#else
    make_path(given);
    const int fd = ::open(given.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        fail(given, errno);
    // The descriptor stays open on purpose: the returned path works only while it does.
    return "/proc/self/fd/" + QByteArray::number(fd);
#endif
}
