/*
 * Lists products for the stock page and carries its edits from the page to the store. Edits gather
 * in a vector that keeps the order of first touch, with a map from product id to vector position
 * beside it. Applying them reads the products concerned together and queues one update for each
 * that still exists.
 */
#include "services/inventory_service.h"

#include "database/db.h"
#include "services/catalogue.h"

bool is_low_stock(const Product &product)
{
    // Stock equal to the minimum already counts as low: 5 against 5 is low, and so is a tracked
    // product with neither value set, since 0 <= 0.
    return product.track_inventory.value_or(false) &&
           product.current_stock.value_or(0.0) <= product.minimum_stock.value_or(0.0);
}

std::vector<Product> inventory_products(Session &session, const QString &search_text)
{
    Query<Product> q = session.query<Product>();
    if (!search_text.isEmpty())
        q.where_like(QStringLiteral("name"), name_search_pattern(search_text));
    return q.order_by(QStringLiteral("name")).all();
}

QStringList StockEdit::columns() const
{
    QStringList out;
    if (track_inventory)
        out << QStringLiteral("track_inventory");
    if (current_stock)
        out << QStringLiteral("current_stock");
    if (minimum_stock)
        out << QStringLiteral("minimum_stock");
    return out;
}

void PendingStockEdits::record(qint64 product_id, std::optional<bool> track_inventory, std::optional<double> current_stock,
                               std::optional<double> minimum_stock)
{
    // The size before the push is the position the new entry will get. For a known product
    // try_emplace changes nothing, and the old position is used.
    auto [it, inserted] = index_.try_emplace(product_id, entries_.size());
    if (inserted) {
        StockEdit entry;
        entry.product_id = product_id;
        entries_.push_back(entry);
    }
    // The reference is taken after the push_back, which may move the vector's elements.
    StockEdit &entry = entries_[it->second];
    if (track_inventory)
        entry.track_inventory = track_inventory;
    if (current_stock)
        entry.current_stock = current_stock;
    if (minimum_stock)
        entry.minimum_stock = minimum_stock;
}

void PendingStockEdits::clear()
{
    // Both containers must be emptied together, or the index would point at positions that no
    // longer exist.
    entries_.clear();
    index_.clear();
}

// The pointer leads into the vector, so a later record() of another product or a clear() can leave
// it dangling.
const StockEdit *PendingStockEdits::find(qint64 product_id) const
{
    const auto it = index_.find(product_id);
    return it == index_.end() ? nullptr : &entries_[it->second];
}

// The entries stay in place afterwards, so they can be applied again if the commit fails; clear()
// is what drops them.
int PendingStockEdits::apply(Session &session) const
{
    if (entries_.empty())
        return 0;
    std::vector<qint64> ids;
    ids.reserve(entries_.size());
    for (const StockEdit &entry : entries_)
        ids.push_back(entry.product_id);
    // One read for all of them, to skip the products deleted meanwhile; only the touched
    // columns are written.
    const auto stored = relations::products_by_id(session, ids);

    int written = 0;
    for (const StockEdit &entry : entries_) {
        const QStringList columns = entry.columns();
        const auto it = stored.find(entry.product_id);
        if (it == stored.end() || columns.isEmpty())
            continue; // deleted meanwhile, or nothing touched
        Product product = it->second;
        if (entry.track_inventory)
            product.track_inventory = entry.track_inventory;
        if (entry.current_stock)
            product.current_stock = entry.current_stock;
        if (entry.minimum_stock)
            product.minimum_stock = entry.minimum_stock;
        session.update(product, columns);
        ++written;
    }
    return written;
}
