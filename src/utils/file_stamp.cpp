/*
 * Joins the modification time in milliseconds and the size in bytes, as in "1700000000000 512".
 */
#include "utils/file_stamp.h"

#include <QDateTime>
#include <QFileInfo>

QString file_stamp(const QString &path)
{
    if (path.isEmpty())
        return QString();
    const QFileInfo info(path);
    if (!info.exists())
        return QStringLiteral("missing");
    return QStringLiteral("%1 %2").arg(info.lastModified().toMSecsSinceEpoch()).arg(info.size());
}
