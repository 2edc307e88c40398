#pragma once

#include "database/models.h"

#include <QString>

#include <optional>
#include <vector>

class Session;

// The kitchen's order-status machine: "New" -> "Preparing" -> "Ready", one step per
// press, never back. Only the `status` column of an order is ever written here.
class KitchenService
{
public:
    KitchenService() = delete;

    // The status one step after `current_status`; none for "Ready", "Cancelled" or any
    // other text, which have no way forward.
    static std::optional<QString> next_status(const QString &current_status);

    // Moves the order one step on from `current_status`, the status the caller last saw,
    // only while the stored status is still that one (one conditional update, one
    // commit). Returns whether a row was changed: false when the order no longer exists,
    // was moved on or voided meanwhile, or the status has no next step; the caller then
    // reloads what it shows. Throws DatabaseError when the store fails.
    static bool advance_order_status(qint64 order_id, const QString &current_status);

    // The orders still open for the kitchen ("New" or "Preparing"), oldest first.
    static std::vector<Order> open_orders(Session &session);
};
