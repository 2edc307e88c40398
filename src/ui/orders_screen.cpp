/*
 * Builds the order list page and keeps its table in step with the store. Each time the page is
 * shown, load_orders reads the newest orders in a short session, turns them into text rows and
 * compares these with shown_, the rows already on display, so that only the new top rows get cells
 * and a button. A row's button leads to view_order, which opens the details sheet and reloads the
 * list if the order was cancelled there. The table and shown_ have to describe the same rows in
 * the same order, so both change together in load_orders. A DatabaseError ends in a message box
 * instead of leaving the page.
 */
#include "ui/orders_screen.h"

#include "database/db.h"
#include "services/order_history.h"
#include "ui/data_table.h"
#include "ui/database_error_box.h"
#include "ui/order_details_dialog.h"
#include "ui/page_header.h"
#include "utils/constants.h"
#include "utils/settings_manager.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QShowEvent>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

constexpr int kRowHeight = 50;
// The button sits after the six text cells that fill_row puts in columns 0 to 5.
constexpr int kActionColumn = 6;

} // namespace

OrdersScreen::OrdersScreen(QWidget *parent) : QWidget(parent) { setup_ui(); }

void OrdersScreen::setup_ui()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);

    QPushButton *refresh = nullptr;
    layout->addLayout(page_header(this, QStringLiteral("Order History"), &refresh));
    connect(refresh, &QPushButton::clicked, this, &OrdersScreen::load_orders);

    // The header keeps the symbol of the moment the page was built; the cells take the
    // symbol current at each load.
    QString currency = kDefaultCurrencySymbol;
    try {
        // If the symbol cannot be read, the default one stays in place and the page is still
        // built.
        currency = get_currency_symbol();
    } catch (const DatabaseError &error) {
        show_database_error(this, error);
    }
    const QStringList headers = OrderHistory::headers(currency);
    table_ = make_data_table(headers, kRowHeight, this);
    // One sheet for the table and every row's "View" button.
    table_->setStyleSheet(looks::data_table() + QStringLiteral("\nQWidget#ViewCell { background: transparent; }\n") +
                          looks::gradient_button(looks::Tone::Blue, looks::Place::TableRow, true,
                                                 QStringLiteral("QWidget#ViewCell > QPushButton")));
    layout->addWidget(table_);
}

void OrdersScreen::showEvent(QShowEvent *event)
{
    load_orders();
    QWidget::showEvent(event);
}

void OrdersScreen::load_orders()
{
    try {
        const QString currency = get_currency_symbol();
        std::vector<Order> orders;
        {
            Session session = SessionLocal();
            orders = OrderHistory::newest_orders(session);
        }
        std::vector<OrderHistory::Row> rows;
        rows.reserve(orders.size());
        for (const Order &order : orders)
            rows.push_back(OrderHistory::row(order, currency));
        // With 100 rows on display and 100 read, 3 of them new, added is 3: the table is cut to 97
        // rows, 3 empty ones go in at the top and only those are filled.
        const size_t added = OrderHistory::rows_added_on_top(shown_, rows);
        if (added == rows.size())
            table_->setRowCount(0); // nothing lines up: every row is built again
        else
            table_->setRowCount(static_cast<int>(rows.size() - added)); // the oldest drop off the end
        for (size_t i = 0; i < added; ++i)
            table_->insertRow(static_cast<int>(i));
        for (size_t i = 0; i < added; ++i)
            fill_row(static_cast<int>(i), rows[i]);
        // Replaced only after the table matches it, since the next load measures its new rows
        // against this list.
        shown_ = std::move(rows);
    } catch (const DatabaseError &error) {
        show_database_error(this, error);
    }
}

void OrdersScreen::fill_row(int row, const OrderHistory::Row &texts)
{
    int column = 0;
    for (const QString &text : {texts.invoice_no, texts.date, texts.order_type, texts.status, texts.payment_status, texts.total})
        table_->setItem(row, column++, read_only_item(text));
    table_->setCellWidget(row, kActionColumn, view_button_cell(texts.order_id, texts.invoice_no));
}

QWidget *OrdersScreen::view_button_cell(qint64 order_id, const QString &invoice_no)
{
    auto *cell = new QWidget(table_->viewport()); // where the view puts it: polished only once
    cell->setObjectName(QStringLiteral("ViewCell"));
    auto *row = new QHBoxLayout(cell);
    row->setContentsMargins(5, 0, 5, 0);
    auto *view = new QPushButton(QStringLiteral("View"), cell);
    view->setAccessibleDescription(QStringLiteral("View %1").arg(invoice_no));
    view->setCursor(Qt::PointingHandCursor);
    // The button carries the order's id, not its row number, because rows move down whenever newer
    // ones are inserted above.
    connect(view, &QPushButton::clicked, this, [this, order_id]() { view_order(order_id); });
    row->addWidget(view);
    return cell;
}

void OrdersScreen::view_order(qint64 order_id)
{
    try {
        OrderDetailsDialog dialog(this, order_id);
        dialog.exec();
        if (dialog.order_cancelled())
            load_orders(); // the voided order's new status, at once
    } catch (const DatabaseError &error) {
        show_database_error(this, error);
    }
}

#include "moc_orders_screen.cpp"
