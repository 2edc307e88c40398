/*
 * Lays out a fixed sample page, turns it into a print request through the same page_jobs() path as
 * real receipts, and words the delivery report as one message. The caller passes the request to
 * deliver() in between, so the test covers the real route to the printer.
 */
#include "services/printing/test_page.h"

#include "services/printer_service.h"
#include "services/printing/page_jobs.h"

namespace printing {

PrintRequest test_page_request(const QString &printer, Language language, PaperWidth paper)
{
    using Face = ReceiptPage::Face;
    using Align = ReceiptPage::Align;
    // Positions are in millimetres, the distance from the top first. The content runs from 5 to 75
    // mm, inside the 4 to 76 mm band that the raster keeps, and 40 is the centre of the page.
    ReceiptPage page(80.0, 70.0);
    page.text(10, 40, Align::Centre, Face::Bold, 14, QStringLiteral("Tavolix"));
    page.text(18, 40, Align::Centre, Face::Regular, 10, QStringLiteral("Printer Test Page"));
    page.rule(22, 5, 75);
    page.text(28, 5, Align::Left, Face::Regular, 9, QStringLiteral("Printer: ") + printer);
    page.text(33, 5, Align::Left, Face::Regular, 9,
              QStringLiteral("Language: %1, paper: %2 mm").arg(language_text(language)).arg(paper_mm(paper)));
    page.text(38, 5, Align::Left, Face::Regular, 9, QStringLiteral("Printed: ") + local_date_text());
    page.rule(42, 5, 75);
    page.text(50, 25, Align::Left, Face::Bold, 11, QStringLiteral("Total:"));
    page.text(50, 75, Align::Right, Face::Bold, 11, QStringLiteral("\u20B91234.50"));
    page.text(58, 40, Align::Centre, Face::Bold, 10, QStringLiteral("Thank You!"));
    // The empty PDF has the page rendered on demand, and false keeps the drawer shut during a
    // test.
    return {PrintRequest::Kind::TestPage, printer,
            page_jobs(page, QByteArray(), printer, language, paper, QStringLiteral("Tavolix test page"), false)};
}

TestPageAnswer test_page_answer(const QString &printer, const PrintReport &report)
{
    // A single request adds at most one line to the report, so the first entry is the whole story.
    // Notes count as failure too, since they mean that no queue took the page.
    if (!report.warnings.isEmpty())
        return {false, QStringLiteral("Print Error"), report.warnings.first()};
    if (!report.notes.isEmpty())
        return {false, QStringLiteral("Print Error"), report.notes.first()};
    return {true, QStringLiteral("Success"), QStringLiteral("The test page went to '%1'.").arg(printer)};
}

} // namespace printing
