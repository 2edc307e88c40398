#pragma once

#include "services/order_history.h"

#include <QWidget>

#include <vector>

class QShowEvent;
class QTableWidget;

// The "Order History" page: the newest stored orders, read-only, each with a "View"
// button that opens its details. Holds no order records between loads.
class OrdersScreen : public QWidget
{
    Q_OBJECT

public:
    explicit OrdersScreen(QWidget *parent = nullptr);

    QTableWidget *table() const { return table_; }

public Q_SLOTS:
    void load_orders();
    void view_order(qint64 order_id);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void setup_ui();
    QWidget *view_button_cell(qint64 order_id, const QString &invoice_no);
    void fill_row(int row, const OrderHistory::Row &texts);

    QTableWidget *table_ = nullptr;
    // The rows on display: a load after new sales builds only their rows on top and keeps
    // the rows below, which read the same.
    std::vector<OrderHistory::Row> shown_;
};
