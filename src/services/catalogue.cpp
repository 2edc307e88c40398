/*
 * Selects the products on offer through a session query and turns stored values into what the sale
 * screen shows or obeys: stock bounds, grid positions, chooser texts and the GST percent. Apart
 * from the product query, these are pure functions of their arguments.
 */
#include "services/catalogue.h"

#include <algorithm>

#include "database/db.h"
#include "utils/format.h"

QString name_search_pattern(const QString &query) { return QLatin1Char('%') + query + QLatin1Char('%'); }

std::vector<Product> sale_products(Session &session, std::optional<qint64> category_id, const QString &query)
{
    Query<Product> q = session.query<Product>();
    q.where(QStringLiteral("is_active"), true);
    if (category_id)
        q.where(QStringLiteral("category_id"), *category_id);
    if (!query.isEmpty())
        q.where_like(QStringLiteral("name"), name_search_pattern(query));
    return q.order_by(QStringLiteral("id")).all();
}

std::optional<double> stock_limit_of(const Product &product)
{
    // An unset tracking flag counts as not tracked, so such a product has no bound.
    if (!product.track_inventory.value_or(false))
        return std::nullopt;
    return product.current_stock.value_or(0.0);
}

GridCell grid_cell(int index, int columns) { return GridCell{index / columns, index % columns}; }

int grid_columns_fitting(int width, int card_width, int spacing)
{
    // The last card needs no gap after it, hence the spacing added to the width: 990 pixels with
    // cards of 240 and gaps of 10 give 1000 / 250 = 4, while 989 give 3.
    const int fitting = (width + spacing) / (card_width + spacing);
    return std::clamp(fitting, 1, kProductGridColumns);
}

QString customer_entry_text(const Customer &customer)
{
    const QString name = customer.name.value_or(QString());
    const QString mobile = customer.mobile.value_or(QString());
    if (mobile.isEmpty())
        return name;
    return QStringLiteral("%1 (%2)").arg(name, mobile);
}

QString gst_title(double percent) { return QStringLiteral("GST (%1%)").arg(fmt::shortest(percent)); }

std::optional<double> percent_from_setting(const std::optional<Setting> &row)
{
    if (!row || !row->value)
        return std::nullopt;
    return fmt::parse_decimal(*row->value);
}
