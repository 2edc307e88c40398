#pragma once

#include <QByteArray>
#include <QString>

#include <atomic>

// Files compressed with zstd, written and read as streams, so that a store of any size
// passes through a small buffer. Every frame carries a checksum of its content, which
// reading checks. The functions throw std::runtime_error with the path and the reason.
namespace compressed_file {

// Whether the file begins with a zstd frame.
bool is_compressed(const QString &path);

// Writes `source` compressed to `target` (created or emptied) and syncs it to the disk.
// `stop`, when set, ends the work early (a failure).
void compress(const QString &source, const QString &target, const std::atomic<bool> *stop = nullptr);

// Writes the content of the compressed `source` to `target` and syncs it to the disk;
// a frame cut short or a checksum that does not match is a failure.
void decompress(const QString &source, const QString &target, const std::atomic<bool> *stop = nullptr);

// The first `count` bytes of the file's content: decompressed from the start of a
// compressed file, read as they are from any other. Fewer when the content is shorter
// or cannot be read.
QByteArray content_start(const QString &path, int count);

// The content's size as the first frame records it; -1 when it does not say.
qint64 content_size(const QString &path);

} // namespace compressed_file
