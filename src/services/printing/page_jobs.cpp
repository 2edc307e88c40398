/*
 * Turns a receipt page into the print jobs for one queue: a single raw ESC/POS job, or a PDF job
 * that a raw drawer job may follow. The jobs are returned in the order they must be submitted.
 */
#include "services/printing/page_jobs.h"

#include "services/printing/escpos_job.h"
#include "services/printing/page_raster.h"
#include "services/receipt_page.h"

#include <cmath>

namespace printing {

std::vector<PrintJob> page_jobs(const ReceiptPage &page, const QByteArray &pdf, const QString &queue, Language language,
                                PaperWidth paper, const QString &title, bool drawer_pulse)
{
    std::vector<PrintJob> jobs;
    if (language == Language::EscPos) {
        EscPosJob job;
        if (drawer_pulse)
            job.drawer_pulse();
        job.raster(draw_page_raster(page, paper_dots(paper))).feed(kFeedLines).partial_cut();
        jobs.push_back({queue, title, kRawFormat, job.bytes(), {}});
        return jobs;
    }
    // Each side is rounded up to a whole millimetre so the media is never smaller than the page:
    // 80.0 by 123.4 mm becomes Custom.80x124mm.
    jobs.push_back({queue, title, kPdfFormat, pdf.isEmpty() ? page.render() : pdf,
                    {{QByteArrayLiteral("media"), QByteArray("Custom.")
                                                      + QByteArray::number(std::ceil(page.width_mm()), 'f', 0) + 'x'
                                                      + QByteArray::number(std::ceil(page.height_mm()), 'f', 0) + "mm"}}});
    // The pulse must stay behind the PDF job: deliver() reads a failure after one accepted job as
    // a drawer failure, not a lost receipt.
    if (drawer_pulse)
        jobs.push_back({queue, title + QStringLiteral(" (drawer)"), kRawFormat, EscPosJob().drawer_pulse().bytes(), {}});
    return jobs;
}

} // namespace printing
