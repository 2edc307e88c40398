/*
 * Keeps one flag per row for whether its widgets exist, and builds the missing ones around the
 * view whenever the scroll bar's value or range changes. Releasing a hold builds nothing by
 * itself: the caller has to ask for a build or wait for the next scroll.
 */
#include "ui/lazy_rows.h"

#include <QScrollBar>
#include <QTableWidget>

#include <algorithm>

LazyRowWidgets::LazyRowWidgets(QTableWidget *table, std::function<void(int)> build, std::function<void(int)> remove)
    : QObject(table), table_(table), build_(std::move(build)), remove_(std::move(remove))
{
    QScrollBar *bar = table->verticalScrollBar();
    connect(bar, &QScrollBar::valueChanged, this, &LazyRowWidgets::build_near_view);
    connect(bar, &QScrollBar::rangeChanged, this, &LazyRowWidgets::build_near_view);
}

void LazyRowWidgets::reset(int rows, int first_changed)
{
    // Goes before the resize, because unbuild reads a row's flag to know whether there is anything
    // to remove.
    for (int row = std::max(first_changed, 0); row < static_cast<int>(built_.size()); ++row)
        unbuild(row);
    built_.resize(static_cast<size_t>(std::max(rows, 0)), false);
}

void LazyRowWidgets::unbuild(int row)
{
    if (!built(row))
        return;
    remove_(row);
    built_[row] = false;
}

void LazyRowWidgets::build_near_view()
{
    const int rows = static_cast<int>(built_.size());
    if (rows == 0 || held_)
        return;
    // rowAt gives -1 where no row lies, as below the end of a short table; the row count then
    // stands in for the last row.
    int first = table_->rowAt(0);
    int last = table_->rowAt(table_->viewport()->height() - 1);
    if (first < 0)
        first = 0;
    if (last < 0)
        last = rows - 1;
    first = std::max(0, first - kAhead);
    // With 500 rows, a view of rows 0 to 9 builds 0 to 39, and one of rows 100 to 110 builds 80 to
    // 130.
    last = std::min(rows - 1, std::max(last + kAhead, kFirstRows - 1));
    for (int row = first; row <= last; ++row) {
        if (!built_[row]) {
            build_(row);
            built_[row] = true;
        }
    }
}
