#pragma once

#include <QString>
#include <QtGlobal>

// Which file a path names, as the file system sees it: two paths through a bind mount, a
// hard link or a case-insensitive folder name the same file although their texts differ.
struct FileIdentity
{
    quint64 device = 0;
    quint64 inode = 0;
    bool known = false; // false: the path names nothing (or cannot be examined)

    // The path's file, its links followed.
    static FileIdentity of(const QString &path);
    bool same_file(const FileIdentity &other) const;
};

// What a path names, links followed.
enum class FileKind {
    Missing,
    Regular,
    Directory,
    Other, // a device, a FIFO, a socket
};
FileKind kind_of(const QString &path);

// The path that `path` ends at once every symbolic link on the way is followed, also
// when the last one points at a file that does not exist yet (a copy is written there
// then). An absolute path; the path itself when it is no link. Throws
// std::runtime_error for a loop of links.
QString resolve_links(const QString &path);
