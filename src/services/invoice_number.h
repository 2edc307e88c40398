#pragma once

#include <QString>
#include <QtGlobal>

class Session;

// How a sale's invoice number is chosen. Each rule reads the store as it stands; the
// unique index of invoice_no still has the last word, and a sale whose number another
// till took in the meantime asks its rule again (OrderService).
namespace invoice_numbers {

// The prefix followed by the time in whole seconds, in decimal digits. That is the
// number a sale tries first, without reading the store. After a clash (`after_clash`:
// another sale in the same second holds it) the store is read for the lowest free
// number above it, written with as many digits: two tills busy in the same second both
// store their sales, and the numbers still read as times.
QString time_based(Session &session, const QString &prefix, qint64 seconds, bool after_clash);

// Whether a stored order holds this invoice number.
bool taken(Session &session, const QString &invoice_no);

} // namespace invoice_numbers
