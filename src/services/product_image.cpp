#include "services/product_image.h"

#include "config.h"
#include "utils/file_replace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>

#include <cstring>
#include <stdexcept>
#include <vector>

namespace {

constexpr qint64 kCompareBlock = 256 * 1024;

// Whether the file at `path` holds what `source` holds, compared block by block; the
// source is read from its start and left there.
bool holds(const QString &path, QFile &source)
{
    QFile stored(path);
    if (stored.size() != source.size() || !stored.open(QIODevice::ReadOnly) || !source.seek(0))
        return false;
    std::vector<char> a(kCompareBlock), b(kCompareBlock);
    bool same = true;
    for (;;) {
        const qint64 n = source.read(a.data(), kCompareBlock);
        const qint64 m = stored.read(b.data(), kCompareBlock);
        if (n != m || n < 0 || std::memcmp(a.data(), b.data(), size_t(n)) != 0) {
            same = false;
            break;
        }
        if (n == 0)
            break;
    }
    return source.seek(0) && same;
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
    try {
        result = store_file(source);
    } catch (const std::bad_alloc &) {
        result = Stored();
        result.error = QStringLiteral("not enough memory");
    } catch (const std::exception &error) {
        result = Stored();
        result.error = QString::fromLocal8Bit(error.what());
    }
    return result;
}

ProductImage::Stored ProductImage::store_file(const QString &source)
{
    Stored result;
    const QDir dir(folder());
    try {
        make_directory(dir.path());
    } catch (const std::runtime_error &error) {
        result.error = QString::fromUtf8(error.what());
        return result;
    }

    // A chosen link stands for the file it leads to: its folder and its name, not the
    // link's, decide whether the picture is in the folder already and what the copy is
    // called.
    const QString canonical = QFileInfo(source).canonicalFilePath();
    const QString real = canonical.isEmpty() ? source : canonical; // a missing file fails to open below
    const QFileInfo chosen(real);
    if (!canonical.isEmpty() && chosen.path() == QFileInfo(dir.path()).canonicalFilePath()) {
        result.path = QDir::toNativeSeparators(dir.filePath(chosen.fileName()));
        return result;
    }

    QFile file(real);
    if (!file.open(QIODevice::ReadOnly)) {
        result.error = QStringLiteral("%1: %2").arg(real, file.errorString());
        return result;
    }

    QString target = dir.filePath(chosen.fileName());
    for (int number = 2; QFileInfo::exists(target) && !holds(target, file); ++number)
        target = dir.filePath(numbered_name(chosen, number));

    if (!QFileInfo::exists(target)) {
        const QString reason = replace_file_from(target, file);
        if (!reason.isEmpty()) {
            result.error = QStringLiteral("%1: %2").arg(target, reason);
            return result;
        }
        QFile::setPermissions(target, file.permissions());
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
