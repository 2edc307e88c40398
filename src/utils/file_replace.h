#pragma once

#include <QByteArray>
#include <QString>

class QIODevice;

// Writes `bytes` to the file at `path` (relative to the working directory) through a
// temporary file in the same folder and a rename, so that the name only ever shows the
// old file or the complete new one, on every platform. Returns the system's reason for
// a failure (for example "Permission denied"), leaving nothing behind, or an empty text
// on success.
QString replace_file_contents(const QString &path, const QByteArray &bytes);
// The same with the rest of `source`, copied block by block: never held whole. A failed
// read gives the source's reason.
QString replace_file_from(const QString &path, QIODevice &source);
