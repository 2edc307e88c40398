#pragma once

#include "database/db.h"
#include "database/models.h"

#include <QDialog>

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

public Q_SLOTS:
    void done(int result) override;

private:
    void setup_ui();

    std::optional<Session> db_;
    std::optional<Order> order_;
};
