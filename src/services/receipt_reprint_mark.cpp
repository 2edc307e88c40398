#include "services/receipt_reprint_mark.h"

#include "services/receipt_page.h"
#include "utils/clock.h"

#include <algorithm>

namespace {

constexpr double kCentreMm = 40.0;     // the middle of the 80 mm roll
constexpr double kCancelledSize = 28.0;
constexpr double kCancelledAngle = 30.0; // degrees, rising from left to right

} // namespace

Timestamp receipt_time(const ReceiptRecord &record)
{
    if (record.reprint && record.date_time)
        return *record.date_time;
    return Clock::now_utc();
}

void add_reprint_mark(ReceiptPage &page, const ReprintMark &mark, double duplicate_top_mm, double body_top_mm,
                      double body_bottom_mm)
{
    page.text(duplicate_top_mm, kCentreMm, ReceiptPage::Align::Centre, ReceiptPage::Face::Bold, 9, QStringLiteral("DUPLICATE"));
    if (!mark.cancelled)
        return;
    // Centred on the body; a short receipt still has the 50 mm or so the slanted word needs.
    const double middle = std::max((body_top_mm + body_bottom_mm) / 2.0, body_top_mm + 25.0);
    page.stamp(middle, kCentreMm, ReceiptPage::Face::Bold, kCancelledSize, QStringLiteral("CANCELLED"), kCancelledAngle);
}
