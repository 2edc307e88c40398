#pragma once

#include "services/printing/cups_client.h"
#include "services/printing/print_settings.h"

class ReceiptPage;

namespace printing {

// What one page becomes for one printer, in the printer's language:
// - PDF: the page's PDF (`pdf`, made from the page when empty) with a custom media size
//   of the page's width by its height, then, with `drawer_pulse`, a small raw job that
//   opens the drawer;
// - ESC/POS: one raw job: the drawer pulse first when asked, then the page's picture at
//   the paper's width, a feed and the partial cut.
std::vector<PrintJob> page_jobs(const ReceiptPage &page, const QByteArray &pdf, const QString &queue, Language language,
                                PaperWidth paper, const QString &title, bool drawer_pulse);

// The lines the ESC/POS feed moves past the last line before the cut: the head sits
// some 15 mm above the cutter.
inline constexpr int kFeedLines = 4;

} // namespace printing
