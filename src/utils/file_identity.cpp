/*
 * Answers questions about paths from the file system rather than from their text.
 * FileIdentity::of() and kind_of() let the system follow links and need an existing target, while
 * resolve_links() walks them itself and so can also name a target yet to be created. On Unix an
 * identity is the pair of device and inode; elsewhere it is a hash of the canonical path.
 */
#include "utils/file_identity.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <filesystem>
#include <stdexcept>
#include <system_error>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace {
constexpr int kMaxLinks = 40; // as the kernel allows on one path
}

FileIdentity FileIdentity::of(const QString &path)
{
    FileIdentity id;
#ifdef Q_OS_UNIX
    struct stat st;
    // On failure the identity keeps its defaults, with known false.
    if (::stat(QFile::encodeName(path).constData(), &st) == 0) {
        id.device = static_cast<quint64>(st.st_dev);
        id.inode = static_cast<quint64>(st.st_ino);
        id.known = true;
    }
#else
    // Elsewhere the canonical path stands in for the file's number (Windows keeps an
    // open database file from being replaced in any case).
    const QString canonical = QFileInfo(path).canonicalFilePath().toCaseFolded();
    id.known = !canonical.isEmpty();
    id.inode = qHash(canonical);
#endif
    return id;
}

bool FileIdentity::same_file(const FileIdentity &other) const
{
    // Two unknown identities both hold zeros, so without the known flags two missing files would
    // count as the same one.
    return known && other.known && device == other.device && inode == other.inode;
}

FileKind kind_of(const QString &path)
{
#ifdef Q_OS_UNIX
    struct stat st;
    // A dangling link is Missing too, since stat looks at its target.
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return FileKind::Missing;
    if (S_ISREG(st.st_mode))
        return FileKind::Regular;
    if (S_ISDIR(st.st_mode))
        return FileKind::Directory;
    return FileKind::Other;
#else
    const QFileInfo info(path);
    if (!info.exists())
        return FileKind::Missing;
    return info.isDir() ? FileKind::Directory : info.isFile() ? FileKind::Regular : FileKind::Other;
#endif
}

QString resolve_links(const QString &path)
{
    namespace fs = std::filesystem;
    fs::path current = fs::absolute(fs::path(QFile::encodeName(path).toStdString()));
    // Each pass replaces a link at the end of the path by its target. A last name that is no link
    // or does not exist ends the walk, as symlink_status then reports no symlink.
    for (int hops = 0; hops < kMaxLinks; ++hops) {
        std::error_code error;
        if (!fs::is_symlink(fs::symlink_status(current, error)))
            return QDir::cleanPath(QFile::decodeName(current.string().c_str()));
        const fs::path to = fs::read_symlink(current, error);
        if (error)
            break;
        // A relative link is read from the folder that holds it.
        current = to.is_absolute() ? to : current.parent_path() / to;
    }
    throw std::runtime_error(QStringLiteral("%1: too many levels of symbolic links").arg(path).toStdString());
}
