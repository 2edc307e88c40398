#pragma once

#include "database/models.h"

#include <QString>

// Voiding a wrongly rung sale: the order becomes "Cancelled", which takes it off the
// kitchen display and out of the revenue, and its tracked stock is put back. Payments
// and the payment status stay as stored; money goes back at the counter.
class OrderVoidService
{
public:
    OrderVoidService() = delete;

    enum class Result { Cancelled, AlreadyCancelled, NotFound };

    // Whether the order may still be voided: any status but "Cancelled".
    static bool can_cancel(const Order &order);

    // "Cancel order {invoice}? Its tracked stock is put back."
    static QString confirmation_text(const QString &invoice_no);

    // In one session and one commit: sets the status to "Cancelled" and gives every
    // product that still exists back what the sale took from it (for an order stored
    // before that was recorded: the quantity of its lines, to the products tracked now).
    // An order already cancelled is left as it is (its stock is never put back twice).
    // Throws DatabaseError when the store fails; nothing is changed then.
    static Result cancel_order(qint64 order_id);
};
