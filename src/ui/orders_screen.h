#pragma once

#include <QWidget>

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

    QTableWidget *table_ = nullptr;
};
