#pragma once

#include <QtGlobal>

class Session;

// The stock a sale takes and a void puts back. The store does the arithmetic itself
// (`current_stock = current_stock - ?`), never from a value read earlier, so two tills
// selling or voiding the same product at once both count.
namespace sale_stock {

// Inside the sale's transaction: lowers the product's stock by `quantity` when
// `tracked`, and records on the line how much was taken (0 when not tracked).
void take(Session &session, qint64 order_id, qint64 order_item_id, qint64 product_id, qint64 quantity, bool tracked);

// Inside the void's transaction: gives back what the order's sale took, as recorded.
// An order stored before the record existed gets the quantity of each line whose
// product is tracked now. A product deleted since gets nothing.
void put_back(Session &session, qint64 order_id);

} // namespace sale_stock
