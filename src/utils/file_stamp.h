#pragma once

#include <QString>

// What a file was when it was read, as text: its time of change and size; empty for an
// empty path and "missing" for a path that names no file. Two equal stamps mean that a
// widget built from the file would be built the same (a picture replaced under the same
// name gives another stamp).
QString file_stamp(const QString &path);
