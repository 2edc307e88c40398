#pragma once

#include <QtGlobal>

#include <vector>

class Session;

// The stock a sale takes and a void puts back. The store does the arithmetic itself
// (`current_stock = current_stock - ?`), never from a value read earlier, so two tills
// selling or voiding the same product at once both count.
namespace sale_stock {

// One stored sale line, as far as its stock goes.
struct Line
{
    qint64 order_item_id = 0;
    qint64 product_id = 0;
    qint64 quantity = 0;
    bool tracked = false; // the product's tracking as read in the sale's transaction
};

// Inside the sale's transaction: lowers each tracked line's product stock by its
// quantity, and records on every line how much was taken (0 when not tracked). The
// products are written in key order, as a void writes them, so that two tills' sales
// of the same products never wait for each other crosswise.
void take(Session &session, qint64 order_id, std::vector<Line> lines);

// Inside the void's transaction: gives back what the order's sale took, as recorded.
// An order stored before the record existed gets the quantity of each line whose
// product is tracked now. A product deleted since gets nothing.
void put_back(Session &session, qint64 order_id);

} // namespace sale_stock
