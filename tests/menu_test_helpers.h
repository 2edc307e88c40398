#pragma once

// What the menu page tests share: records stored directly, picture files made here.

#include "database/db.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QString>

#include <optional>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace menu_test {

inline QVariant key(qint64 id) { return QVariant(static_cast<qlonglong>(id)); }

inline qint64 add_category(const QString &name, qint64 display_order = 0)
{
    Session s = SessionLocal();
    Category c;
    c.name = name;
    c.display_order = display_order;
    const Category &stored = s.add(c);
    s.commit();
    return stored.id;
}

struct ProductSpec
{
    QString name;
    std::optional<qint64> category_id;
    double price = 100.0;
    bool active = true;
    QString image_path;
};

inline qint64 add_product(const ProductSpec &spec)
{
    Session s = SessionLocal();
    Product p;
    p.name = spec.name;
    p.category_id = spec.category_id;
    p.selling_price = spec.price;
    p.is_active = spec.active;
    p.image_path = spec.image_path;
    const Product &stored = s.add(p);
    s.commit();
    return stored.id;
}

inline std::optional<Product> stored_product(qint64 id)
{
    Session s = SessionLocal();
    return s.get<Product>(key(id));
}

inline std::vector<Product> stored_products()
{
    Session s = SessionLocal();
    return s.query<Product>().order_by(QStringLiteral("id")).all();
}

inline std::vector<Category> stored_categories()
{
    Session s = SessionLocal();
    return s.query<Category>().order_by(QStringLiteral("id")).all();
}

// An order line of the product, as a past sale leaves it.
inline void add_sold_line(qint64 product_id)
{
    Session s = SessionLocal();
    Order o;
    o.invoice_no = QStringLiteral("INV-%1").arg(product_id);
    o.order_type = vocab::kTakeAway;
    o.status = vocab::kReady;
    Order &order = s.add(o);
    s.flush();
    OrderItem item;
    item.order_id = order.id;
    item.product_id = product_id;
    s.add(item);
    s.commit();
}

// A picture file of one colour; returns its path.
inline QString write_picture(const QString &path, const QColor &colour, int width = 80, int height = 40)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    QDir().mkpath(QFileInfo(path).absolutePath());
    image.save(path);
    return path;
}

// A file name that exists but cannot be opened for reading whoever runs the test (a
// local socket); closed and removed with the object.
class UnreadableFile
{
public:
    explicit UnreadableFile(const QString &path) : path_(path)
    {
        fd_ = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray name = QFile::encodeName(path);
        if (fd_ >= 0 && name.size() < int(sizeof(address.sun_path))) {
            std::copy(name.begin(), name.end(), address.sun_path);
            ::bind(fd_, reinterpret_cast<sockaddr *>(&address), sizeof(address));
        }
    }
    ~UnreadableFile()
    {
        if (fd_ >= 0)
            ::close(fd_);
        QFile::remove(path_);
    }
    UnreadableFile(const UnreadableFile &) = delete;
    UnreadableFile &operator=(const UnreadableFile &) = delete;
    const QString &path() const { return path_; }

private:
    QString path_;
    int fd_ = -1;
};

} // namespace menu_test
