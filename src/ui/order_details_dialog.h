#pragma once

#include "database/db.h"
#include "database/models.h"

#include <QDialog>

class QPushButton;

#include <optional>

// The read-only sheet of one order: its lines and stored money figures. It holds a
// session of its own from construction until it finishes, whichever way it finishes.
// Construction throws DatabaseError when the store cannot be read.
class OrderDetailsDialog : public QDialog
{
    Q_OBJECT

public:
    OrderDetailsDialog(QWidget *parent, qint64 order_id);

    // The order shown; none when the key named no stored order.
    const std::optional<Order> &order() const { return order_; }
    bool session_open() const { return db_ && db_->is_open(); }
    // Whether the order was voided from this sheet.
    bool order_cancelled() const { return order_cancelled_; }

    // "Cancel Order" (absent for an order already "Cancelled") and "Reprint Receipt";
    // none when the key named no stored order.
    QPushButton *cancel_order_btn = nullptr;
    QPushButton *reprint_btn = nullptr;

public Q_SLOTS:
    void done(int result) override;
    // Voids the order once the administrator's password and the operator's Yes are
    // given; the sheet then closes.
    void cancel_order();
    // Prints the stored order's receipt again and hands it to the viewer.
    void reprint_receipt();

private:
    void setup_ui();
    QWidget *build_actions();

    std::optional<Session> db_;
    std::optional<Order> order_;
    bool order_cancelled_ = false;
};
