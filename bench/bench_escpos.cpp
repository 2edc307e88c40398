// The CPU time to make the ESC/POS job of a 5-line receipt (the layout, its picture at
// 576 dots, the GS v 0 bands, feed and cut) against making its PDF from the same layout,
// interleaved, medians printed. The 58 mm picture is timed too.

#include "bench.h"

#include "database/db.h"
#include "database/seed.h"
#include "services/printer_service.h"
#include "services/printing/page_jobs.h"
#include "utils/settings_manager.h"

#include <QDir>
#include <QTemporaryDir>

#include <cstdio>

namespace {

ReceiptRecord five_lines()
{
    ReceiptRecord r;
    r.invoice_no = QStringLiteral("INV-1757081220");
    r.items = std::vector<ReceiptItem>{
        ReceiptItem::plain(QStringLiteral("Masala Dosa"), 80.0, 1), ReceiptItem::plain(QStringLiteral("Filter Coffee"), 30.0, 2),
        ReceiptItem::plain(QStringLiteral("Paneer Butter Masala"), 180.0, 1),
        ReceiptItem::plain(QStringLiteral("Gulab Jamun"), 60.0, 2), ReceiptItem::plain(QStringLiteral("Sweet Lassi"), 70.0, 1)};
    r.subtotal = 510.0;
    r.discount = 0.0;
    r.tax = 25.5;
    r.grand_total = 535.5;
    r.payments = Payments::of(536, 0, 0);
    return r;
}

double run()
{
    QTemporaryDir dir;
    engine().setup(QDir(dir.path()).filePath(QStringLiteral("escpos-bench.db")));
    create_missing_tables();
    // Drops a symbol that may have been cached from another store. This must follow the engine's
    // setup, as the next call fills the cache again before any timing.
    clear_currency_cache();
    get_currency_symbol(); // the default rupee sign, cached as in the running program

    const ReceiptRecord record = five_lines();
    const QString shop = QStringLiteral("Tavolix POS");
    std::vector<double> escpos_cpu, escpos_58_cpu, pdf_cpu;
    qsizetype job_bytes = 0, pdf_bytes = 0;
    // The first 3 rounds warm up and the other 200 count.
    for (int i = 0; i < 203; ++i) {
        const bool counted = i >= 3;
        double t0 = thread_cpu_ms();
        // The receipt page is built anew inside each timed stretch, so the job and the PDF both
        // carry the cost of the layout.
        const auto jobs = printing::page_jobs(PrinterService::receipt_page(record, shop), QByteArray(), QStringLiteral("q"),
                                              printing::Language::EscPos, printing::PaperWidth::Mm80, QStringLiteral("r"), true);
        // Only CPU time spent on this thread is seen, so waiting is left out and so would be work
        // done on another thread.
        const double escpos = thread_cpu_ms() - t0;
        t0 = thread_cpu_ms();
        const QByteArray pdf = PrinterService::receipt_page(record, shop).render();
        const double made_pdf = thread_cpu_ms() - t0;
        t0 = thread_cpu_ms();
        printing::page_jobs(PrinterService::receipt_page(record, shop), QByteArray(), QStringLiteral("q"),
                            printing::Language::EscPos, printing::PaperWidth::Mm58, QStringLiteral("r"), true);
        const double escpos_58 = thread_cpu_ms() - t0;
        if (!counted)
            continue;
        escpos_cpu.push_back(escpos);
        pdf_cpu.push_back(made_pdf);
        escpos_58_cpu.push_back(escpos_58);
        // Sizes are overwritten each round, so the last one is printed. Only the first job is
        // measured, and front() needs the list to hold at least one.
        job_bytes = jobs.front().data.size();
        pdf_bytes = pdf.size();
    }
    // Keeps this store's symbol from reaching a benchmark that runs later in the same process.
    clear_currency_cache();
    std::printf("escpos_receipt_5_lines_cpu_ms: %.3f\n", median(escpos_cpu));
    std::printf("escpos_receipt_5_lines_58mm_cpu_ms: %.3f\n", median(escpos_58_cpu));
    std::printf("escpos_receipt_5_lines_bytes: %lld\n", static_cast<long long>(job_bytes));
    std::printf("pdf_receipt_5_lines_cpu_ms: %.3f\n", median(pdf_cpu));
    std::printf("pdf_receipt_5_lines_bytes: %lld\n", static_cast<long long>(pdf_bytes));
    // Below 1 the printer job costs less CPU than the PDF: 2 ms against 4 ms gives 0.5.
    return median(escpos_cpu) / median(pdf_cpu);
}

} // namespace

static Benchmark reg(2, "escpos_receipt_vs_pdf", run);
