#pragma once

#include <QImage>
#include <QString>

#include <optional>

// Product pictures: copies of the operator's image files in the media folder's
// "products" directory, and their scaled forms for the screens.
class ProductImage
{
public:
    ProductImage() = delete;

    // MEDIA_DIR/products, with the platform's separators.
    static QString folder();

    struct Stored
    {
        QString path;  // the picture's full path in the folder, on success
        QString error; // the system's description of the failure, else empty
        bool ok() const { return error.isEmpty(); }
    };

    // Puts the chosen file into the folder (creating it with missing parents) under the
    // file's own name and permission bits. A file that already lies in the folder is
    // used as it is. When the name is taken by a file with other contents, the copy
    // takes the first free name "{stem}-2.{suffix}", "{stem}-3.{suffix}"...; a file of
    // that name with the same contents is used as it is. Nothing is replaced. A link is
    // taken for the file it leads to. The picture is copied block by block, never held
    // whole; any failure, memory included, is told in `error`.
    static Stored store(const QString &source);

    // Whether the path names a file to show: not empty, and the file exists.
    static bool has_picture(const std::optional<QString> &image_path);
    // The picture scaled smoothly to fit width x height, aspect ratio kept; a null image
    // when there is none to show (no path, a missing file, a file that is no image).
    static QImage scaled(const QString &path, int width, int height);

private:
    static Stored store_file(const QString &source);
};
