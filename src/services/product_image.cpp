#include "services/product_image.h"

#include "config.h"
#include "utils/file_replace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>

#include <stdexcept>

namespace {

// The contents of a file, or none with the reason when it cannot be read.
std::optional<QByteArray> read_all(const QString &path, QString *reason)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *reason = QStringLiteral("%1: %2").arg(path, file.errorString());
        return std::nullopt;
    }
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        *reason = QStringLiteral("%1: %2").arg(path, file.errorString());
        return std::nullopt;
    }
    return bytes;
}

bool holds(const QString &path, const QByteArray &bytes)
{
    const QFileInfo info(path);
    if (info.size() != bytes.size())
        return false;
    QString ignored;
    const std::optional<QByteArray> stored = read_all(path, &ignored);
    return stored && *stored == bytes;
}

// "pizza.jpg" -> "pizza-2.jpg", "pizza-3.jpg"...
QString numbered_name(const QFileInfo &chosen, int number)
{
    const QString suffix = chosen.suffix();
    const QString stem = suffix.isEmpty() ? chosen.fileName() : chosen.completeBaseName();
    return suffix.isEmpty() ? QStringLiteral("%1-%2").arg(stem).arg(number)
                            : QStringLiteral("%1-%2.%3").arg(stem).arg(number).arg(suffix);
}

} // namespace

QString ProductImage::folder()
{
    return QDir::toNativeSeparators(QDir(Config::MEDIA_DIR()).filePath(QStringLiteral("products")));
}

ProductImage::Stored ProductImage::store(const QString &source)
{
    Stored result;
    const QDir dir(folder());
    try {
        make_directory(dir.path());
    } catch (const std::runtime_error &error) {
        result.error = QString::fromUtf8(error.what());
        return result;
    }

    const QFileInfo chosen(source);
    if (chosen.exists() && chosen.canonicalPath() == QFileInfo(dir.path()).canonicalFilePath()) {
        result.path = QDir::toNativeSeparators(dir.filePath(chosen.fileName()));
        return result;
    }

    const std::optional<QByteArray> bytes = read_all(source, &result.error);
    if (!bytes)
        return result;

    QString target = dir.filePath(chosen.fileName());
    for (int number = 2; QFileInfo::exists(target) && !holds(target, *bytes); ++number)
        target = dir.filePath(numbered_name(chosen, number));

    if (!QFileInfo::exists(target)) {
        const QString reason = replace_file_contents(target, *bytes);
        if (!reason.isEmpty()) {
            result.error = QStringLiteral("%1: %2").arg(target, reason);
            return result;
        }
        QFile::setPermissions(target, QFile::permissions(source));
    }
    result.path = QDir::toNativeSeparators(target);
    return result;
}

bool ProductImage::has_picture(const std::optional<QString> &image_path)
{
    return image_path && !image_path->isEmpty() && QFileInfo::exists(*image_path);
}

QImage ProductImage::scaled(const QString &path, int width, int height)
{
    if (!has_picture(path))
        return QImage();
    // Decoding at the target size spares reading a camera-sized picture in full.
    QImageReader reader(path);
    const QSize full = reader.size();
    if (full.isValid())
        reader.setScaledSize(full.scaled(width, height, Qt::KeepAspectRatio));
    const QImage image = reader.read();
    if (image.isNull() || full.isValid())
        return image;
    return image.scaled(width, height, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}
