/*
 * Tests a cart quantity against an optional stock bound, where exactly reaching the bound still
 * passes, and words the refusal.
 */
#include "services/stock_limit.h"

#include "utils/format.h"

#include <cmath>

bool exceeds_stock_limit(double wanted_qty, std::optional<double> limit)
{
    return limit.has_value() && wanted_qty > *limit;
}

QString stock_limit_text(double limit)
{
    double whole = std::trunc(limit);
    if (whole == 0)
        whole = 0; // -0.5 drops to 0, not "-0"
    return QStringLiteral("Only %1 items available in stock.").arg(fmt::whole_units(whole));
}
