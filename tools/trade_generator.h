#pragma once

#include <QString>
#include <QtGlobal>

// A deterministic year of trade for a store: the same shape always gives the same rows,
// in the formats the program itself stores (invoice "INV-{seconds}", UTC DATETIME text,
// one payment row per method with a positive amount, lines priced from the products).
struct TradeShape
{
    qint64 orders = 365000; // spread evenly over the year 2026
    int products = 500;     // the menu's size after filling, the seeded ones included
    int open = 60;          // the newest orders still open for the kitchen
};

// Points the program's paths at `data_dir` (as TAVOLIX_DATA_DIR does), creates its
// folders and seeds the store there when it is new. Throws on failure.
void use_data_dir(const QString &data_dir);

// Fills the engine's store (tables present, seeded) with `shape`: products up to
// shape.products, a pool of customers when there is none, then the orders with their
// lines and payments, all in one transaction. Refuses a store that already holds orders.
// Throws std::runtime_error on failure; nothing is written then.
void generate_trade(const TradeShape &shape);
