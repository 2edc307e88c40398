#pragma once

#include "services/printer_service.h"
#include "utils/timestamp.h"

class ReceiptPage;

// The marks of a receipt printed again, kept apart from the receipt's own layout: the
// layout draws what it always draws and calls these two for a record with a ReprintMark.

// The time the date line shows: the order's own stored time on a reprint (when the
// record carries it), else the time of printing.
Timestamp receipt_time(const ReceiptRecord &record);

// The top of "DUPLICATE" on the plain receipt: the gap between the heading (18) and the
// invoice line (26).
inline constexpr double kDuplicateTopMm = 22.5;

// Draws "DUPLICATE" at `duplicate_top_mm` (between the heading and the invoice line) and,
// for a cancelled order,
// a large "CANCELLED" slanted across the body, from the first rule (`body_top_mm`) to the
// last line (`body_bottom_mm`). Nothing of the layout moves.
void add_reprint_mark(ReceiptPage &page, const ReprintMark &mark, double duplicate_top_mm, double body_top_mm,
                      double body_bottom_mm);
