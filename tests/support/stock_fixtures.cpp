/*
 * Writes products with chosen stock values and reads them back, each call through a session of its
 * own, so that a read goes to the store and not to the writer's session.
 */
#include "support/stock_fixtures.h"

#include "database/db.h"

qint64 store_stock_product(const QString &name, bool tracked, double stock, double minimum, bool active)
{
    Session session = SessionLocal();
    Product product;
    product.name = name;
    product.selling_price = 100.0;
    product.track_inventory = tracked;
    product.current_stock = stock;
    product.minimum_stock = minimum;
    product.is_active = active;
    product.image_path = QString();
    const Product &added = session.add(product);
    session.commit();
    // Read while the session is still in scope, because the reference comes from it.
    return added.id;
}

Product stored_product(qint64 id)
{
    Session session = SessionLocal();
    return session.get<Product>(QVariant(static_cast<qlonglong>(id))).value();
}
