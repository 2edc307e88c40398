#pragma once

#include "database/models.h"

#include <QString>

// Products with stock values for the inventory tests, written with a session of their own.
qint64 store_stock_product(const QString &name, bool tracked, double stock, double minimum = 0.0, bool active = true);
// The product as stored now; the test fails with an exception when it is gone.
Product stored_product(qint64 id);
