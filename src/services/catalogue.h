#pragma once

#include "database/models.h"

#include <QString>

#include <optional>
#include <vector>

class Session;

// What the point-of-sale screen offers for sale and how it names things in its choosers.

// The LIKE pattern of the product search: the text unchanged between two "%", so a "%"
// or "_" the operator types acts as a wildcard. It is always bound as a value.
QString name_search_pattern(const QString &query);

// The active products, in ascending id, of one category (or of all when none is given)
// whose name contains the query (ASCII letters compared without case); an empty query
// does not filter.
std::vector<Product> sale_products(Session &session, std::optional<qint64> category_id, const QString &query);

// The cart's bound for a product: its stock on hand when its stock is tracked (an
// empty stock counting as 0), otherwise none.
std::optional<double> stock_limit_of(const Product &product);

// Where the product at `index` (from 0) stands in a grid filled row by row.
struct GridCell
{
    int row = 0;
    int column = 0;
};
inline constexpr int kProductGridColumns = 4;
GridCell grid_cell(int index, int columns = kProductGridColumns);
// How many of the grid's columns fit side by side in `width` pixels, cards `card_width`
// wide and `spacing` apart: as many as fit, at least 1, at most kProductGridColumns. A
// counter screen narrower than full HD then shows fewer columns instead of scrolling
// sideways.
int grid_columns_fitting(int width, int card_width, int spacing);

// The customer chooser's entry "{name} ({mobile})"; a customer without a number (none
// or empty) is shown by the name alone, as an operator would say it.
QString customer_entry_text(const Customer &customer);

// "GST (5.0%)", "GST (12.5%)": the shortest form of the percent, ".0" on whole values.
QString gst_title(double percent);

// A setting's text as a percent, or none when it is missing or not a number.
std::optional<double> percent_from_setting(const std::optional<Setting> &row);
inline constexpr double kDefaultGstPercentage = 5.0;
