#pragma once

#include <QObject>

#include <functional>
#include <vector>

class QTableWidget;

// Builds the row widgets of a long table only for the rows in and near its view, and for
// more of them as it scrolls: a list of hundreds of products then holds the controls of a
// few screenfuls, not of every row. The rows' text cells are the table's own and are
// always there.
class LazyRowWidgets : public QObject
{
public:
    // `build` makes the widgets of one row; `remove` takes them away again.
    LazyRowWidgets(QTableWidget *table, std::function<void(int row)> build, std::function<void(int row)> remove);

    // The table now has `rows` rows; rows from `first_changed` on lose their widgets.
    void reset(int rows, int first_changed = 0);
    // Takes the widgets of one row away; it is built again when near the view.
    void unbuild(int row);
    bool built(int row) const { return row >= 0 && row < static_cast<int>(built_.size()) && built_[row]; }
    // Builds the rows in and near the view that have no widgets yet; nothing while held.
    void build_near_view();
    // While a load changes the rows, the view's scrolling builds nothing.
    void hold(bool on) { held_ = on; }

    // Rows built from the top whatever the view's size (a view not yet laid out), and how
    // many rows beyond the view, above and below, are built ahead of the scrolling.
    static constexpr int kFirstRows = 40;
    static constexpr int kAhead = 20;

private:
    QTableWidget *table_;
    std::function<void(int)> build_;
    std::function<void(int)> remove_;
    std::vector<bool> built_;
    bool held_ = false;
};
