#pragma once

#include <QString>

#include <optional>

// The stock bound of the cart: a tracked product's stock on hand caps its quantity.

// True when `wanted_qty` units would be more than the limit; no limit never refuses.
bool exceeds_stock_limit(double wanted_qty, std::optional<double> limit);

// "Only {limit} items available in stock.", the limit's fraction dropped toward zero.
QString stock_limit_text(double limit);
