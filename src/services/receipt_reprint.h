#pragma once

#include "database/models.h"
#include "services/checkout.h"
#include "services/printer_service.h"

#include <QString>

class Session;

// A receipt printed again for a stored order, as a customer asks for the bill twice.

// The receipt record rebuilt from what is stored: the order's invoice, type, payment
// status and money figures, one plain item per stored line in stored order (the
// product's name as stored now, the line's own unit price and quantity; no name when the
// product was deleted since), the stored payments and the order's customer as the
// point-of-sale chooser names it. Reads through `session` in a fixed number of
// statements; throws DatabaseError when the store fails.
ReceiptRecord stored_receipt_record(Session &session, const Order &order, const QString &shop_name);

// Reads the shop name and the order's record through `session`, writes
// "receipt_{invoice}.pdf" in the working directory with the same receipt service as
// checkout, marked as a duplicate of the order's own date (and as cancelled for a voided
// order), and sends it to the receipt printer, else to the viewer; a reprint opens no
// drawer. Returns the file's path and the printer's report; throws when the store
// cannot be read or the receipt cannot be written.
ReceiptOutcome reprint_receipt(Session &session, const Order &order);
