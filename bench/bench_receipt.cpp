// Writing a receipt of 5 and of 40 lines through PrinterService, against the same
// drawing done with bare libharu calls (Helvetica, the rupee sign through the UTF-8
// encoder, HPDF_SaveToFile), twice: with the same small font file the service embeds,
// which gives the same output and is the floor, and with the whole DejaVu Sans Bold
// file, as a plain libharu program would load it. Receipts interleaved, medians printed.

#include "bench.h"

#include "database/db.h"
#include "database/seed.h"
#include "services/printer_service.h"
#include "utils/settings_manager.h"
#include "utils/truetype_font.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <hpdf.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

namespace {

// PDF lengths are in points, 72 to the inch, so this factor turns millimetres into points: the 80
// mm page comes out about 226.8 points wide.
constexpr double kMm = 72.0 / 25.4;

struct Sample
{
    std::string name;
    double price;
    int qty;
};

// Cycles through the menu, so 40 lines are the five dishes eight times over. The modulus in the
// loop has to match the number of entries in kMenu.
std::vector<Sample> sample_lines(int count)
{
    static const Sample kMenu[] = {{"Masala Dosa", 80.0, 1}, {"Filter Coffee", 30.0, 2}, {"Paneer Butter Masala", 180.0, 1},
                                   {"Gulab Jamun", 60.0, 2}, {"Sweet Lassi", 70.0, 1}};
    std::vector<Sample> lines;
    for (int i = 0; i < count; ++i)
        lines.push_back(kMenu[i % 5]);
    return lines;
}

struct Totals
{
    double subtotal = 0, tax = 0, grand = 0;
    int units = 0;
};

// Five lines give 80 + 60 + 180 + 120 + 70 = 510.00, tax 25.50 and a grand total of 535.50 over 7
// units. The service's record and the bare drawing both take their figures from here, so the two
// print the same amounts.
Totals totals_of(const std::vector<Sample> &lines)
{
    Totals t;
    for (const Sample &s : lines) {
        t.subtotal += s.price * s.qty;
        t.units += s.qty;
    }
    t.tax = t.subtotal * 0.05;
    t.grand = t.subtotal + t.tax;
    return t;
}

// The invoice number and the single payment covering the whole total correspond to the literals
// "INV-1757081220" and "Paid via Cash" in bare_libharu_receipt, so a change on one side has to be
// made on the other.
ReceiptRecord record_of(const std::vector<Sample> &lines)
{
    const Totals t = totals_of(lines);
    std::vector<ReceiptItem> items;
    for (const Sample &s : lines)
        items.push_back(ReceiptItem::plain(QString::fromStdString(s.name), s.price, s.qty));
    ReceiptRecord r;
    r.invoice_no = QStringLiteral("INV-1757081220");
    r.items = std::move(items);
    r.subtotal = t.subtotal;
    r.discount = 0.0;
    r.tax = t.tax;
    r.grand_total = t.grand;
    r.payments = Payments::of(t.grand, 0, 0);
    return r;
}

std::string money(double v)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.2f", v);
    return buf;
}

// The whole receipt with plain libharu calls, the rupee sign from `rupee_font`.
void bare_libharu_receipt(const std::vector<Sample> &lines, const char *rupee_font, const char *path)
{
    const Totals t = totals_of(lines);
    HPDF_Doc pdf = HPDF_New(nullptr, nullptr);
    HPDF_SetCompressionMode(pdf, HPDF_COMP_ALL);
    HPDF_Page page = HPDF_AddPage(pdf);
    // The height grows with the units sold, not with the lines printed: five lines hold 7 units,
    // so the page is 120 + 105 = 225 mm high, while the last text sits at 118 mm.
    const double height = (120.0 + 15.0 * t.units) * kMm;
    HPDF_Page_SetWidth(page, HPDF_REAL(80 * kMm));
    HPDF_Page_SetHeight(page, HPDF_REAL(height));
    HPDF_Font regular = HPDF_GetFont(pdf, "Helvetica", "WinAnsiEncoding");
    HPDF_Font bold = HPDF_GetFont(pdf, "Helvetica-Bold", "WinAnsiEncoding");
    // The UTF-8 encoder has to be enabled before HPDF_GetFont asks for it by name on the next
    // line. The rupee sign takes this route because WinAnsiEncoding has no such character.
    HPDF_UseUTFEncodings(pdf);
    HPDF_Font rupee = HPDF_GetFont(pdf, HPDF_LoadTTFontFromFile(pdf, rupee_font, HPDF_TRUE), "UTF-8");

    // align: 0 left, 1 centred, 2 right. Runs of (font, text) measured together.
    auto draw = [&](double top, double x, int align, double size, std::vector<std::pair<HPDF_Font, std::string>> runs) {
        // The first pass only adds up widths. HPDF_Page_TextWidth measures with the page's current
        // font and size, so each run has to set its own before it is measured.
        double width = 0;
        for (const auto &[font, text] : runs) {
            HPDF_Page_SetFontAndSize(page, font, HPDF_REAL(size));
            width += HPDF_Page_TextWidth(page, text.c_str());
        }
        HPDF_Page_BeginText(page);
        // The text starts at x for align 0, half its width to the left for 1 and its full width to
        // the left for 2. PDF measures upwards from the bottom edge, hence height minus top.
        HPDF_Page_MoveTextPos(page, HPDF_REAL(x * kMm - width * align / 2.0), HPDF_REAL(height - top * kMm));
        // Measuring left the last run's font selected, so each run selects its own again. Showing
        // text moves the text position along, which puts the next run directly behind the previous
        // one.
        for (const auto &[font, text] : runs) {
            HPDF_Page_SetFontAndSize(page, font, HPDF_REAL(size));
            HPDF_Page_ShowText(page, text.c_str());
        }
        HPDF_Page_EndText(page);
    };
    auto rule = [&](double top) {
        HPDF_Page_MoveTo(page, HPDF_REAL(5 * kMm), HPDF_REAL(height - top * kMm));
        HPDF_Page_LineTo(page, HPDF_REAL(75 * kMm), HPDF_REAL(height - top * kMm));
        HPDF_Page_Stroke(page);
    };
    char date[32];
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::strftime(date, sizeof date, "%d/%m/%Y %H:%M", &local);

    draw(10, 40, 1, 14, {{bold, "Tavolix POS"}});
    draw(18, 40, 1, 10, {{regular, "Point of Sale Receipt"}});
    draw(26, 5, 0, 9, {{regular, "Invoice: INV-1757081220"}});
    draw(31, 5, 0, 9, {{regular, std::string("Date: ") + date}});
    rule(39);
    draw(44, 5, 0, 9, {{bold, "Item"}});
    draw(44, 50, 0, 9, {{bold, "Qty"}});
    draw(44, 65, 0, 9, {{bold, "Amt"}});
    rule(49);
    double y = 49;
    for (const Sample &s : lines) {
        y += 5;
        // Cutting the name at 15 characters bounds its reach towards the Qty column at 50 mm:
        // "Paneer Butter Masala" is drawn as "Paneer Butter M". Shorter names pass through substr
        // unchanged.
        draw(y, 5, 0, 9, {{regular, s.name.substr(0, 15)}});
        draw(y, 50, 0, 9, {{regular, std::to_string(s.qty)}});
        draw(y, 65, 0, 9, {{regular, money(s.qty * s.price)}});
    }
    // From here on y stays at the last item's baseline and the footer hangs from it. Five lines
    // leave y at 74, so the total lands at 102 mm and the closing words at 118 mm.
    rule(y + 5);
    draw(y + 10, 30, 0, 9, {{regular, "Subtotal:"}});
    draw(y + 10, 75, 2, 9, {{regular, money(t.subtotal)}});
    draw(y + 15, 30, 0, 9, {{regular, "Discount:"}});
    draw(y + 15, 75, 2, 9, {{regular, money(0)}});
    draw(y + 20, 30, 0, 9, {{regular, "GST:"}});
    draw(y + 20, 75, 2, 9, {{regular, money(t.tax)}});
    draw(y + 28, 25, 0, 11, {{bold, "Total:"}});
    // The three bytes are U+20B9 in UTF-8. Sign and amount need different fonts but are passed as
    // one list, so their joint width is what gets aligned to end at 75 mm.
    draw(y + 28, 75, 2, 11, {{rupee, "\xE2\x82\xB9"}, {bold, money(t.grand)}});
    draw(y + 36, 40, 1, 9, {{regular, "Paid via Cash"}});
    draw(y + 44, 40, 1, 10, {{bold, "Thank You!"}});
    HPDF_SaveToFile(pdf, path);
    HPDF_Free(pdf);
}

struct Sampled
{
    std::vector<double> wall_ms, cpu_ms;

    // The CPU clock is read before the wall clock starts and after it has stopped, so the CPU
    // figure also covers the clock reads and the first push_back, while the wall figure covers
    // little beyond fn itself.
    template <typename Fn>
    void measure(Fn fn)
    {
        const double cpu0 = thread_cpu_ms();
        const auto t0 = std::chrono::steady_clock::now();
        fn();
        wall_ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
        cpu_ms.push_back(thread_cpu_ms() - cpu0);
    }
};

void print(const char *name, double value) { std::printf("%s: %.3f\n", name, value); }

// Prints the figures for one receipt size; returns the service's median wall time over
// bare libharu drawing the same page with the same small font file (the same output).
double compare(int line_count, int rounds, const QString &dir, const QString &subset_font)
{
    const std::vector<Sample> lines = sample_lines(line_count);
    const ReceiptRecord record = record_of(lines);
    const QString ours = QDir(dir).filePath(QStringLiteral("service.pdf"));
    // These byte arrays are kept in locals because the lambdas below pass their constData pointers
    // to libharu in every round.
    const QByteArray same_font = QFile::encodeName(subset_font);
    const QByteArray floor_path = QFile::encodeName(QDir(dir).filePath(QStringLiteral("libharu.pdf")));
    const QByteArray whole_path = QFile::encodeName(QDir(dir).filePath(QStringLiteral("libharu-whole-font.pdf")));
    Sampled service, library, whole_font;
    // Three rounds more than asked for are run, and their samples go into a warm_up that is
    // discarded with each pass. With rounds at 200, each variant writes 203 receipts and keeps 200
    // samples.
    for (int i = 0; i < rounds + 3; ++i) {
        Sampled warm_up;
        const bool counted = i >= 3;
        (counted ? service : warm_up).measure(
            [&] { PrinterService::generate_receipt_pdf(record, QStringLiteral("Tavolix POS"), ours); });
        (counted ? library : warm_up).measure([&] { bare_libharu_receipt(lines, same_font.constData(), floor_path.constData()); });
        (counted ? whole_font : warm_up).measure(
            [&] { bare_libharu_receipt(lines, TAVOLIX_RECEIPT_FONT_BOLD, whole_path.constData()); });
    }
    const std::string tag = "receipt_" + std::to_string(line_count) + "_lines";
    auto line = [&](const char *suffix, double value) { print((tag + suffix).c_str(), value); };
    line("_ms", median(service.wall_ms));
    line("_cpu_ms", median(service.cpu_ms));
    line("_bytes", double(QFileInfo(ours).size()));
    line("_libharu_ms", median(library.wall_ms));
    line("_libharu_cpu_ms", median(library.cpu_ms));
    line("_libharu_whole_font_ms", median(whole_font.wall_ms));
    line("_libharu_whole_font_cpu_ms", median(whole_font.cpu_ms));
    line("_libharu_whole_font_bytes", double(QFileInfo(QFile::decodeName(whole_path)).size()));
    line("_vs_libharu_whole_font", median(service.wall_ms) / median(whole_font.wall_ms));
    const double ratio = median(service.wall_ms) / median(library.wall_ms);
    line("_vs_libharu", ratio);
    return ratio;
}

double run()
{
    QTemporaryDir dir;
    engine().setup(QDir(dir.path()).filePath(QStringLiteral("receipt-bench.db")));
    create_missing_tables();
    // Dropping any symbol cached earlier makes the next call look it up afresh, now that the
    // engine points at the bench database. That lookup happens here, outside the timed receipts.
    clear_currency_cache();
    get_currency_symbol(); // the default rupee sign, cached as in the running program

    // The floor's font: the same small font the service embeds, written once beforehand.
    const QString subset_path = QDir(dir.path()).filePath(QStringLiteral("rupee.ttf"));
    QFile subset(subset_path);
    subset.open(QIODevice::WriteOnly);
    subset.write(TrueTypeFont::load_cached(QStringLiteral(TAVOLIX_RECEIPT_FONT_BOLD))->subset({U'\u20B9'}));
    // Closing flushes the buffered bytes; libharu opens this file by its path, so it must be
    // complete before the first comparison.
    subset.close();

    // The ratio for 5 lines is the benchmark's result; the 40-line comparison only prints its
    // figures, and runs fewer rounds.
    const double ratio_5 = compare(5, 200, dir.path(), subset_path);
    compare(40, 60, dir.path(), subset_path);
    clear_currency_cache();
    return ratio_5;
}

} // namespace

static Benchmark reg(2, "receipt_vs_libharu", run);
