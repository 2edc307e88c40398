#pragma once

#include "database/models.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <unordered_map>
#include <vector>

class Session;

// The inventory page's rules: which products it lists, when a product is low on stock,
// and the edits it collects until they are saved.

// A product is low on stock when it tracks its stock and the stored stock is at or
// below the stored minimum (an empty value counting as 0).
bool is_low_stock(const Product &product);

// Every product, active or not, whose name contains `search_text` (A to Z compared
// without case; a typed "%" or "_" is a wildcard), all of them when the text is empty;
// by name in the byte order of the stored text. One statement, the text bound as a value.
std::vector<Product> inventory_products(Session &session, const QString &search_text);

// The fields of one product edited since the page was loaded; only the touched ones are
// set, each with its latest value.
struct StockEdit
{
    qint64 product_id = 0;
    std::optional<bool> track_inventory;
    std::optional<double> current_stock;
    std::optional<double> minimum_stock;

    // The product columns this edit writes, in table order.
    QStringList columns() const;
};

// The page's pending edits, one entry per product in the order the products were first
// touched.
class PendingStockEdits
{
public:
    // Creates the product's entry on its first edit, then stores whichever values are given.
    void record(qint64 product_id, std::optional<bool> track_inventory = std::nullopt,
                std::optional<double> current_stock = std::nullopt, std::optional<double> minimum_stock = std::nullopt);

    bool empty() const { return entries_.empty(); }
    std::size_t size() const { return entries_.size(); }
    void clear();
    const std::vector<StockEdit> &entries() const { return entries_; }
    const StockEdit *find(qint64 product_id) const;

    // Queues on `session` the writing of every entry's touched fields to its product, as
    // absolute values; products that no longer exist are skipped. The caller commits.
    // Returns how many products are written.
    int apply(Session &session) const;

private:
    std::vector<StockEdit> entries_;
    std::unordered_map<qint64, std::size_t> index_; // product id -> place in entries_
};
