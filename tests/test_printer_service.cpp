// The receipt PDF, read back with poppler-utils: page size (pdfinfo), fonts (pdffonts),
// every text with its box (pdftotext -bbox) and the rules (pixel rows of pdftoppm).

#include "services/printer_service.h"
#include "support/test_env.h"
#include "utils/clock.h"
#include "utils/settings_manager.h"
#include "database/db.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <cstring>
#include <limits>
#include <optional>
#include <tuple>

// Test data columns travel in QVariant, which has to know these types. The macros must stand at
// global scope and before the first addColumn or QFETCH that uses them.
Q_DECLARE_METATYPE(std::vector<ReceiptItem>)
Q_DECLARE_METATYPE(std::optional<Payments>)
Q_DECLARE_METATYPE(std::optional<double>)

namespace {

// The tools report points, 72 to the inch, and the layout is checked in millimetres: one mm is
// about 2.83 points.
constexpr double kPtPerMm = 72.0 / 25.4;
// For text. The rules are read from pixel rows of 0.1 mm and get twice this tolerance where they
// are compared.
constexpr double kTolMm = 0.1;
// Poppler's Helvetica box: ascent 0.718 and descent 0.207 of the size around the baseline.
constexpr double kHelveticaAscent = 0.718;

// One word as pdftotext reports it, in its own units; find_all turns the boxes into millimetres.
// The y values grow downwards, so y_min is the top edge.
struct Word
{
    QString text;
    double x_min, y_min, x_max, y_max; // points, from the top-left corner
};

// A phrase found on the page: consecutive words of one line.
struct Phrase
{
    // The box is that of the font, not of the ink, so its top stands at the same distance from the
    // baseline for a word with or without tall letters.
    double left_mm, right_mm, top_of_box_mm, bottom_of_box_mm;
    double centre_mm() const { return (left_mm + right_mm) / 2; }
    // The size must be the one the text was drawn in. At 9 points the ascent is 0.718 x 9 = 6.46
    // points or 2.28 mm, so a box that starts at 23.72 mm has its baseline at 26 mm.
    double baseline_mm(double size) const { return top_of_box_mm + kHelveticaAscent * size / kPtPerMm; }
};

// A tool that is missing, fails or hangs for 30 seconds ends the whole test program with its error
// text, so callers use the output without a check. What a successful run writes to its error
// channel is dropped.
QString run_tool(const QString &program, const QStringList &args)
{
    QProcess process;
    process.start(program, args);
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        qFatal("%s failed: %s", qPrintable(program), process.readAllStandardError().constData());
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The ampersand comes last: done first, an escaped "&amp;lt;" would become "&lt;" and then wrongly
// "<".
QString html_unescape(QString text)
{
    text.replace(QLatin1String("&lt;"), QLatin1String("<")).replace(QLatin1String("&gt;"), QLatin1String(">"));
    text.replace(QLatin1String("&quot;"), QLatin1String("\"")).replace(QLatin1String("&#39;"), QLatin1String("'"));
    return text.replace(QLatin1String("&amp;"), QLatin1String("&"));
}

// Everything a test wants to know about one receipt file.
class ReceiptReader
{
public:
    // Size, words and text are read once, here, and stay as they are when the file is later
    // replaced. The fonts and the rules are fetched when asked for, so for those the file must
    // still be the same one.
    explicit ReceiptReader(const QString &path) : path_(path)
    {
        // Should the size line be missing, the captures are empty and both sizes become 0, which
        // no test accepts.
        static const QRegularExpression size_re(QStringLiteral("Page size:\\s+([0-9.]+) x ([0-9.]+) pts"));
        const auto m = size_re.match(run_tool(QStringLiteral("pdfinfo"), {path}));
        width_mm = m.captured(1).toDouble() / kPtPerMm;
        height_mm = m.captured(2).toDouble() / kPtPerMm;

        // Four edges, then the text. A literal "<" is escaped in this output, so the text group
        // can run up to the closing tag.
        static const QRegularExpression word_re(QStringLiteral(
            "<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" yMax=\"([0-9.]+)\">([^<]*)</word>"));
        const QString html = run_tool(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), path, QStringLiteral("-")});
        for (auto it = word_re.globalMatch(html); it.hasNext();) {
            const auto w = it.next();
            // Kept in the order the tool writes them, on which find_all relies when it takes
            // neighbours in the list for neighbours on the line.
            words.push_back({html_unescape(w.captured(5)), w.captured(1).toDouble(), w.captured(2).toDouble(),
                             w.captured(3).toDouble(), w.captured(4).toDouble()});
        }
        // The plain text answers whether something is on the page at all; unlike the word list it
        // can be searched for part of a word.
        text = run_tool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    }

    // The lines of pdffonts after its two heading lines.
    QStringList fonts() const
    {
        QStringList lines = run_tool(QStringLiteral("pdffonts"), {path_}).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        return lines.mid(2);
    }

    // Every occurrence of the phrase, as consecutive words on one line.
    std::vector<Phrase> find_all(const QString &phrase) const
    {
        const QStringList tokens = phrase.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        std::vector<Phrase> found;
        // Written as a sum because the sizes are unsigned: for a phrase longer than the page's
        // word list, a subtraction would wrap round to a huge limit.
        for (size_t i = 0; i + tokens.size() <= words.size(); ++i) {
            bool match = true;
            for (int t = 0; t < tokens.size() && match; ++t) {
                const Word &w = words[i + size_t(t)];
                // Words must be equal as a whole, so "10.00" is not found in "210.00". The bottom
                // edges may differ by less than half a point, while the next line is 5 mm or 14
                // points away, so a phrase never runs over a line end.
                match = w.text == tokens[t] && std::abs(w.y_max - words[i].y_max) < 0.5;
            }
            if (match) {
                // Left edge from the first word, right edge from the last, and the height from the
                // first word alone, since a later word may come from the fallback font with a
                // different box.
                const Word &first = words[i], &last = words[i + size_t(tokens.size()) - 1];
                found.push_back({first.x_min / kPtPerMm, last.x_max / kPtPerMm, first.y_min / kPtPerMm,
                                 first.y_max / kPtPerMm});
            }
        }
        return found;
    }

    // For text that must stand on the page exactly once; none and two are failures alike. qFail
    // does not leave the calling test, so something has to be returned.
    Phrase find(const QString &phrase) const
    {
        const auto all = find_all(phrase);
        if (all.size() == 1)
            return all.front();
        // Recorded as the test's failure; the NaN box then fails every comparison too.
        QTest::qFail(qPrintable(QStringLiteral("\"%1\" found %2 times").arg(phrase).arg(all.size())), __FILE__, __LINE__);
        const double nan = std::numeric_limits<double>::quiet_NaN();
        return {nan, nan, nan, nan};
    }

    // The vertical positions (mm from the top) of the rules: full dark rows between 5 and
    // 75 mm, seen at 10 pixels per millimetre.
    std::vector<double> rules_mm() const
    {
        // The picture is loaded into memory below, so the folder can vanish with this object when
        // the function returns.
        QTemporaryDir dir;
        const QString prefix = dir.filePath(QStringLiteral("page"));
        // 254 dots per inch are 10 per mm, which makes a pixel row a tenth of a millimetre.
        run_tool(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("254"), QStringLiteral("-gray"),
                                             QStringLiteral("-png"), QStringLiteral("-singlefile"), path_, prefix});
        const QImage image(prefix + QStringLiteral(".png"));
        // Looks at 35 points, one each 2 mm. A line of text has gaps between and inside its
        // letters, so at least one point is light there, while a rule is dark at each of them.
        auto dark_row = [&](int y) {
            for (int x = 60; x <= 740; x += 20) // 6 mm to 74 mm
                if (qGray(image.pixel(x, y)) > 128)
                    return false;
            return true;
        };
        std::vector<double> rules;
        for (int y = 0; y < image.height(); ++y) {
            if (!dark_row(y))
                continue;
            // A rule can cover several pixel rows; they are gathered into one entry, and the loop
            // goes on after the last of them.
            int end = y;
            while (end + 1 < image.height() && dark_row(end + 1))
                ++end;
            // The middle of the dark rows, with 1 added because the last row reaches down to the
            // next. Rows 389 and 390 give (389 + 390 + 1) / 2 = 390 pixels, or 39.0 mm.
            rules.push_back((y + end + 1) / 2.0 / 10.0);
            y = end;
        }
        return rules;
    }

    double width_mm = 0, height_mm = 0;
    std::vector<Word> words;
    QString text;

private:
    QString path_;
};

// For items with a known quantity; the test of a missing one calls ReceiptItem::plain itself.
ReceiptItem item(const QString &name, double price, qint64 qty)
{
    return ReceiptItem::plain(name, price, qty);
}

// The receipt most tests start from: 80.00 + 2 x 12.10 = 104.20, on two lines with three units,
// for a walk-in customer. Many positions below, such as 69 mm for the subtotal, hold for two lines
// and no customer, so a change here moves them.
ReceiptRecord sample_record()
{
    ReceiptRecord r;
    r.invoice_no = QStringLiteral("INV-1757081220");
    r.items = std::vector<ReceiptItem>{item(QStringLiteral("Masala Dosa"), 80.0, 1), item(QStringLiteral("Filter Coffee"), 12.1, 2)};
    r.subtotal = 104.2;
    r.discount = 0.0;
    r.tax = 0.0;
    r.grand_total = 104.2;
    r.payments = Payments::of(105, 0, 0);
    return r;
}

} // namespace

class TestPrinterService : public QObject
{
    Q_OBJECT

private:
    std::optional<TestDataDir> data_;
    // A folder of its own for each test row. Some tests compare its whole listing, so nothing else
    // may be put there.
    std::optional<QTemporaryDir> out_;

    QString out_path(const QString &name = QStringLiteral("receipt.pdf")) const { return out_->filePath(name); }

    // Writes to the same name each time, so a second call within a test replaces the first
    // receipt. An exception from the service passes through to the test.
    ReceiptReader generate(const ReceiptRecord &record, const QString &shop = QStringLiteral("Tavolix POS"))
    {
        const QString path = out_path();
        PrinterService::generate_receipt_pdf(record, shop, path);
        return ReceiptReader(path);
    }

    // The symbol is cached, so the cache is cleared after the commit; otherwise a receipt could
    // still be drawn with the symbol read earlier.
    void set_currency(const QString &symbol)
    {
        Session session = SessionLocal();
        settings::upsert(session, QStringLiteral("currency_symbol"), symbol);
        session.commit();
        clear_currency_cache();
    }

private Q_SLOTS:
    // Runs once, before the first init. In a POSIX zone string the offset counts westwards, so
    // -5:30 means five and a half hours ahead of UTC.
    void initTestCase()
    {
        // A fixed zone without daylight saving, so the date line has one right answer.
        qputenv("TZ", "IST-5:30");
    }

    // The tables are made but not filled: with no currency stored, the receipts show the default
    // symbol, the rupee sign.
    void init()
    {
        data_.emplace();
        data_->create_tables();
        out_.emplace();
    }

    void cleanup()
    {
        out_.reset();
        data_.reset();
    }

    // The page is 120 mm plus 15 mm for each unit sold, not for each line: ten teas on one line
    // give 120 + 150 = 270 mm. A plain item without a quantity counts as one, so with three more
    // the last row has 4 units and 180 mm.
    void page_height_follows_units_data()
    {
        QTest::addColumn<std::vector<ReceiptItem>>("items");
        QTest::addColumn<double>("height_mm");
        QTest::addColumn<int>("item_lines");
        QTest::newRow("one unit") << std::vector<ReceiptItem>{item(QStringLiteral("Tea"), 10, 1)} << 135.0 << 1;
        QTest::newRow("ten units, one line") << std::vector<ReceiptItem>{item(QStringLiteral("Tea"), 10, 10)} << 270.0 << 1;
        QTest::newRow("no items") << std::vector<ReceiptItem>{} << 120.0 << 0;
        QTest::newRow("plain item without qty counts one")
            << std::vector<ReceiptItem>{ReceiptItem::plain(QStringLiteral("Tea"), 10.0, std::nullopt),
                                        item(QStringLiteral("Tea"), 10, 3)}
            << 180.0 << 2;
    }

    void page_height_follows_units()
    {
        QFETCH(std::vector<ReceiptItem>, items);
        QFETCH(double, height_mm);
        QFETCH(int, item_lines);
        // Nothing but the items is set, so this also shows that a record without totals, number or
        // payments can be drawn.
        ReceiptRecord record;
        record.items = items;
        const ReceiptReader pdf = generate(record);
        QVERIFY(std::abs(pdf.width_mm - 80.0) < 0.01);
        QVERIFY2(std::abs(pdf.height_mm - height_mm) < 0.01, qPrintable(QString::number(pdf.height_mm)));
        // The height grows with the units while the text does not: ten units still print one line.
        QCOMPARE(int(pdf.find_all(QStringLiteral("Tea")).size()), item_lines);
    }

    // A customer adds one line, which pushes all that stands below it down by 8 mm.
    void every_text_sits_where_the_layout_puts_it_data()
    {
        QTest::addColumn<QString>("customer");
        QTest::addColumn<double>("shift");
        QTest::newRow("walk-in") << QString() << 0.0;
        QTest::newRow("customer") << QStringLiteral("Asha (9876543210)") << 8.0;
    }

    void every_text_sits_where_the_layout_puts_it()
    {
        QFETCH(QString, customer);
        QFETCH(double, shift);
        ReceiptRecord record = sample_record();
        if (!customer.isEmpty())
            record.customer_name = customer;
        // 08:37:12 UTC is 14:07 in the zone set at the start, the time expected in the date line.
        // The override lasts as long as this object, so it has to outlive the call that draws the
        // receipt.
        const ScopedClockOverride clock([] { return Timestamp::from_civil({2026, 9, 5, 8, 37, 12, 0}); });
        // A shop name with a mark that needs escaping in the extract, drawn whole and centred.
        const ReceiptReader pdf = generate(record, QStringLiteral("Spice Route Kitchen & Bar"));

        // Names the edge that x refers to: a right-aligned amount is checked at its right end,
        // whatever its width.
        enum Align { Left, Centre, Right };
        struct Expect
        {
            QString text;
            double top, x;
            Align align;
            double size;
        };
        // The tops are baselines in mm. With n item lines the items start at 54 and lie 5 mm
        // apart, the subtotal is at 59 + 5n and the thanks at 93 + 5n, here 69 and 103. The zero
        // amounts of discount and GST are left out, because "0.00" stands there twice and find
        // wants a single match.
        const double s = shift;
        std::vector<Expect> expected = {
            {QStringLiteral("Spice Route Kitchen & Bar"), 10, 40, Centre, 14},
            {QStringLiteral("Point of Sale Receipt"), 18, 40, Centre, 10},
            {QStringLiteral("Invoice: INV-1757081220"), 26, 5, Left, 9},
            {QStringLiteral("Date: 05/09/2026 14:07"), 31, 5, Left, 9},
            {QStringLiteral("Item"), 44 + s, 5, Left, 9},
            {QStringLiteral("Qty"), 44 + s, 50, Left, 9},
            {QStringLiteral("Amt"), 44 + s, 65, Left, 9},
            {QStringLiteral("Masala Dosa"), 54 + s, 5, Left, 9},
            {QStringLiteral("80.00"), 54 + s, 65, Left, 9},
            {QStringLiteral("Filter Coffee"), 59 + s, 5, Left, 9},
            {QStringLiteral("24.20"), 59 + s, 65, Left, 9},
            {QStringLiteral("Subtotal:"), 69 + s, 30, Left, 9},
            {QStringLiteral("104.20"), 69 + s, 75, Right, 9},
            {QStringLiteral("Discount:"), 74 + s, 30, Left, 9},
            {QStringLiteral("GST:"), 79 + s, 30, Left, 9},
            {QStringLiteral("Total:"), 87 + s, 25, Left, 11},
            {QStringLiteral("\u20B9104.20"), 87 + s, 75, Right, 11},
            {QStringLiteral("Paid via Cash"), 95 + s, 40, Centre, 9},
            {QStringLiteral("Thank You!"), 103 + s, 40, Centre, 10},
        };
        if (!customer.isEmpty())
            expected.push_back({QStringLiteral("Customer: ") + customer, 39, 5, Left, 9});
        for (const Expect &e : expected) {
            const Phrase p = pdf.find(e.text);
            const double x = e.align == Left ? p.left_mm : e.align == Right ? p.right_mm : p.centre_mm();
            const QString where = QStringLiteral("%1: x %2 baseline %3").arg(e.text).arg(x).arg(p.baseline_mm(e.size));
            QVERIFY2(std::abs(x - e.x) < kTolMm, qPrintable(where));
            if (e.text.startsWith(QChar(0x20B9)))
                continue; // the box of a mixed-font word has the fallback's taller ascent
            QVERIFY2(std::abs(p.baseline_mm(e.size) - e.top) < kTolMm, qPrintable(where));
        }
        // The Qty column: 1 and 2 at 50 mm on their lines.
        for (const auto &[qty, top] : {std::pair<QString, double>{QStringLiteral("1"), 54 + s}, {QStringLiteral("2"), 59 + s}}) {
            // Looked up as whole words, so the digits inside prices, the date and the invoice
            // number do not match.
            const Phrase p = pdf.find(qty);
            QVERIFY(std::abs(p.left_mm - 50) < kTolMm && std::abs(p.baseline_mm(9) - top) < kTolMm);
        }
        // Without a customer the label is left out too, not printed with an empty name.
        QCOMPARE(pdf.find_all(QStringLiteral("Customer:")).size(), size_t(customer.isEmpty() ? 0 : 1));

        // One rule above the column heads, one below them and one under the items, at 54 + 5n: 64
        // mm for two lines.
        const std::vector<double> rules = pdf.rules_mm();
        QCOMPARE(rules.size(), size_t(3));
        QVERIFY(std::abs(rules[0] - (39 + s)) < 0.2 && std::abs(rules[1] - (49 + s)) < 0.2
                && std::abs(rules[2] - (64 + s)) < 0.2);
    }

    // With no items the last rule moves up to 54 mm, 5 mm below the one under the column heads,
    // and the subtotal to 59. The page keeps its basic 120 mm.
    void empty_item_list_keeps_the_rules_five_mm_apart()
    {
        ReceiptRecord record; // no key at all: every default
        const ReceiptReader pdf = generate(record);
        QVERIFY(std::abs(pdf.height_mm - 120) < 0.01);
        const std::vector<double> rules = pdf.rules_mm();
        QCOMPARE(rules.size(), size_t(3));
        QVERIFY(std::abs(rules[1] - 49) < 0.2 && std::abs(rules[2] - 54) < 0.2);
        QVERIFY(std::abs(pdf.find(QStringLiteral("Invoice:")).baseline_mm(9) - 26) < kTolMm);
        QVERIFY(std::abs(pdf.find(QStringLiteral("Subtotal:")).baseline_mm(9) - 59) < kTolMm);
        QVERIFY(std::abs(pdf.find(QStringLiteral("Thank You!")).baseline_mm(10) - 93) < kTolMm);
        // Subtotal, discount and GST. The total is not among them, as its symbol makes it a
        // different word.
        QCOMPARE(pdf.find_all(QStringLiteral("0.00")).size(), size_t(3));
        QVERIFY(std::abs(pdf.find(QStringLiteral("\u20B90.00")).right_mm - 75) < kTolMm);
        // A record without payments is shown as paid in cash.
        QVERIFY(std::abs(pdf.find(QStringLiteral("Paid via Cash")).centre_mm() - 40) < kTolMm);
    }

    // The expected pieces hold at most 40 characters, with "Note:" counted in. The first wrapped
    // line has 37, and " sauce" would make it 43. A word longer than a whole line starts on a line
    // of its own and is cut after 40, so 50 letters give 40 and 10.
    void kitchen_note_stands_below_the_items_data()
    {
        QTest::addColumn<QString>("note");
        QTest::addColumn<QStringList>("lines"); // as printed, each at 5 mm under the last
        QTest::newRow("short") << QStringLiteral("no onions") << QStringList{"Note: no onions"};
        QTest::newRow("wrapped between words")
            << QStringLiteral("no onions, extra spicy, and the sauce on the side please")
            << QStringList{"Note: no onions, extra spicy, and the", "sauce on the side please"};
        QTest::newRow("own line breaks") << QStringLiteral("table by the window\nbirthday cake last")
                                         << QStringList{"Note: table by the window", "birthday cake last"};
        QTest::newRow("a word too long for a line")
            << QString(50, QLatin1Char('x')) << QStringList{"Note:", QString(40, QLatin1Char('x')), QString(10, QLatin1Char('x'))};
    }

    void kitchen_note_stands_below_the_items()
    {
        QFETCH(QString, note);
        QFETCH(QStringList, lines);
        ReceiptRecord record = sample_record();
        record.kitchen_note = note;
        const ReceiptReader pdf = generate(record);
        // Two item lines end at 59 mm; the rule under them at 64; the note from 69 on,
        // then its own rule, and everything after it lower by the note's height.
        const double note_mm = 5.0 * double(lines.size() + 1);
        for (int i = 0; i < lines.size(); ++i) {
            const Phrase p = pdf.find(lines[i]);
            QVERIFY2(std::abs(p.left_mm - 5) < kTolMm && std::abs(p.baseline_mm(9) - (69 + 5 * i)) < kTolMm, qPrintable(lines[i]));
        }
        // In the three-line case the note stands at 69, 74 and 79 mm and the subtotal at 89.
        QVERIFY(std::abs(pdf.find(QStringLiteral("Subtotal:")).baseline_mm(9) - (69 + note_mm)) < kTolMm);
        QVERIFY(std::abs(pdf.height_mm - (120 + 15 * 3 + note_mm)) < 0.01); // three units
        // The usual three and the note's own.
        QCOMPARE(pdf.rules_mm().size(), size_t(4));

        // Not empty but spaces: the note is judged by what is left after trimming, so neither the
        // label nor its rule takes up room.
        record.kitchen_note = QStringLiteral("  "); // a blank note prints nothing
        QCOMPARE(generate(record).find_all(QStringLiteral("Note:")).size(), size_t(0));
    }

    // The limit counts characters, not bytes: the accented letters take two bytes each in UTF-8,
    // and a cut by bytes would come too early or split one.
    void item_names_are_cut_to_fifteen_characters_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("shown");
        QTest::newRow("20 ascii") << QStringLiteral("Paneer Butter Masal") + QLatin1Char('a') << QStringLiteral("Paneer Butter M");
        QTest::newRow("accents count once") << QStringLiteral("Crème brûlée à café") + QLatin1Char('!')
                                            << QStringLiteral("Crème brûlée à ");
        QTest::newRow("15 kept whole") << QStringLiteral("Veg Hakka Noodl") << QStringLiteral("Veg Hakka Noodl");
    }

    void item_names_are_cut_to_fifteen_characters()
    {
        QFETCH(QString, name);
        QFETCH(QString, shown);
        ReceiptRecord record;
        record.items = std::vector<ReceiptItem>{item(name, 50, 1)};
        const ReceiptReader pdf = generate(record);
        // The accented name is cut right after a space, which leaves no trace in the word list, so
        // the expected text is trimmed for the search.
        const Phrase p = pdf.find(shown.trimmed());
        QVERIFY(std::abs(p.left_mm - 5) < kTolMm && std::abs(p.baseline_mm(9) - 54) < kTolMm);
        // The full name can be on the page just when nothing was cut from it; this catches a name
        // that is drawn whole and merely begins as expected.
        QCOMPARE(pdf.text.contains(name), shown == name);
    }

    // The arguments are cash, UPI and card, and the names come out in that order whatever the
    // amounts: 20 by UPI and 80 by card give "UPI, Card". With nothing above zero, or no payments
    // at all, the line says Cash.
    void payment_line_names_the_positive_methods_data()
    {
        QTest::addColumn<std::optional<Payments>>("payments");
        QTest::addColumn<QString>("line");
        QTest::newRow("UPI only") << std::optional<Payments>(Payments::of(0, 105, 0)) << QStringLiteral("Paid via UPI");
        QTest::newRow("split") << std::optional<Payments>(Payments::of(55, 50, 0)) << QStringLiteral("Paid via Cash, UPI");
        QTest::newRow("all zero") << std::optional<Payments>(Payments::of(0, 0, 0)) << QStringLiteral("Paid via Cash");
        QTest::newRow("no payments") << std::optional<Payments>() << QStringLiteral("Paid via Cash");
        QTest::newRow("card and UPI keep map order")
            << std::optional<Payments>(Payments::of(0, 20, 80)) << QStringLiteral("Paid via UPI, Card");
    }

    void payment_line_names_the_positive_methods()
    {
        QFETCH(std::optional<Payments>, payments);
        QFETCH(QString, line);
        ReceiptRecord record = sample_record();
        record.payments = payments;
        const ReceiptReader pdf = generate(record);
        const Phrase p = pdf.find(line);
        QVERIFY(std::abs(p.centre_mm() - 40) < kTolMm && std::abs(p.baseline_mm(9) - 95) < kTolMm);
        // A second payment line elsewhere on the page would pass the position check above, so the
        // word is counted.
        QCOMPARE(pdf.find_all(QStringLiteral("Paid")).size(), size_t(1));
        // The list must not end in a separator left over from a method with a zero amount.
        QVERIFY(!pdf.text.contains(line + QLatin1Char(',')));
    }

    // What decides is whether the amount key is present, not whether it is above zero: in the last
    // row 0.00 is printed although the short key holds 99. The short key counts only when the
    // other is absent.
    void the_amount_key_wins_over_the_short_key_data()
    {
        QTest::addColumn<std::optional<double>>("discount_amount");
        QTest::addColumn<std::optional<double>>("discount");
        QTest::addColumn<std::optional<double>>("tax_amount");
        QTest::addColumn<std::optional<double>>("tax");
        QTest::addColumn<QString>("discount_shown");
        QTest::addColumn<QString>("tax_shown");
        using O = std::optional<double>;
        QTest::newRow("both keys") << O(10.5) << O(99.0) << O(4.75) << O(88.0) << "10.50" << "4.75";
        QTest::newRow("short keys only") << O() << O(7.0) << O() << O(3.0) << "7.00" << "3.00";
        QTest::newRow("amount keys only") << O(2.0) << O() << O(1.0) << O() << "2.00" << "1.00";
        QTest::newRow("zero amount still wins") << O(0.0) << O(99.0) << O(0.0) << O(88.0) << "0.00" << "0.00";
    }

    void the_amount_key_wins_over_the_short_key()
    {
        QFETCH(std::optional<double>, discount_amount);
        QFETCH(std::optional<double>, discount);
        QFETCH(std::optional<double>, tax_amount);
        QFETCH(std::optional<double>, tax);
        QFETCH(QString, discount_shown);
        QFETCH(QString, tax_shown);
        // The sample's own discount and tax of zero are overwritten by each row, also with an
        // absent value.
        ReceiptRecord record = sample_record();
        record.discount_amount = discount_amount;
        record.discount = discount;
        record.tax_amount = tax_amount;
        record.tax = tax;
        const ReceiptReader pdf = generate(record);
        // Finds an amount by its place, right edge at 75 mm and the given baseline, because the
        // same amount may be on several lines. The baseline is worked out from the box as in
        // Phrase::baseline_mm at 9 points. Without a hit the text is empty and the comparison
        // fails.
        auto value_on_line = [&](double top) {
            for (const Word &w : pdf.words)
                if (std::abs(w.x_max / kPtPerMm - 75) < kTolMm
                    && std::abs(w.y_min / kPtPerMm + kHelveticaAscent * 9 / kPtPerMm - top) < kTolMm)
                    return w.text;
            return QString();
        };
        // 74 and 79 mm are the discount and GST lines of a receipt with two items and no customer.
        QCOMPARE(value_on_line(74), discount_shown);
        QCOMPARE(value_on_line(79), tax_shown);
        // The amounts that lost must not turn up anywhere, not just on their own lines.
        QVERIFY(!pdf.text.contains(QLatin1String("99.00")) && !pdf.text.contains(QLatin1String("88.00")));
    }

    void only_the_total_carries_the_currency_symbol()
    {
        ReceiptRecord record;
        record.items = std::vector<ReceiptItem>{item(QStringLiteral("Thali"), 200, 1)};
        record.subtotal = 200;
        record.tax = 10;
        record.grand_total = 210;
        const ReceiptReader pdf = generate(record);
        // With a symbol in front, either would be a different word and the count would fall short.
        QCOMPARE(pdf.find_all(QStringLiteral("200.00")).size(), size_t(2)); // amount column and subtotal
        QVERIFY(std::abs(pdf.find(QStringLiteral("10.00")).right_mm - 75) < kTolMm);
        // Counts words on the whole page, so a symbol on a line not looked at here is found as
        // well.
        int with_symbol = 0;
        for (const Word &w : pdf.words)
            with_symbol += w.text.contains(QChar(0x20B9));
        QCOMPARE(with_symbol, 1);
        QVERIFY(std::abs(pdf.find(QStringLiteral("\u20B9210.00")).right_mm - 75) < kTolMm);
    }

    // Lists the bold fallback alone; the regular one is added in the test for each row. The shop
    // name and the total are bold, so a Greek name and a rupee sign need the same bold font, and
    // it must be embedded once. The euro sign and the letters of the French name are in WinAnsi
    // and need none.
    void fonts_are_helvetica_with_an_embedded_fallback_only_when_needed_data()
    {
        QTest::addColumn<QString>("currency");
        QTest::addColumn<QString>("shop");
        QTest::addColumn<QStringList>("embedded");
        QTest::newRow("rupee in the bold total") << QString() << QStringLiteral("Tavolix POS")
                                                 << QStringList{QStringLiteral("DejaVuSans-Bold")};
        QTest::newRow("plain symbol, nothing embedded") << QStringLiteral("Rs.") << QStringLiteral("Tavolix POS")
                                                        << QStringList{};
        QTest::newRow("euro is in WinAnsi") << QStringLiteral("\u20AC") << QStringLiteral("Café Œuf") << QStringList{};
        QTest::newRow("Greek shop name, rupee total")
            << QString() << QStringLiteral("Ταβέρνα") << QStringList{QStringLiteral("DejaVuSans-Bold")};
    }

    void fonts_are_helvetica_with_an_embedded_fallback_only_when_needed()
    {
        QFETCH(QString, currency);
        QFETCH(QString, shop);
        QFETCH(QStringList, embedded);
        // An empty column leaves the setting alone, and the default rupee sign is used.
        if (!currency.isEmpty())
            set_currency(currency);
        ReceiptRecord record = sample_record();
        record.customer_name = QStringLiteral("Zoë Ωmega");
        const ReceiptReader pdf = generate(record, shop);
        const QStringList fonts = pdf.fonts();
        QStringList base, fallback;
        for (const QString &line : fonts) {
            // The columns are padded with spaces; once these are collapsed the first piece is the
            // font's name.
            const QStringList cols = line.simplified().split(QLatin1Char(' '));
            if (cols.value(0).startsWith(QLatin1String("Helvetica"))) {
                QVERIFY2(line.contains(QLatin1String("WinAnsi")), qPrintable(line));
                base << cols.value(0);
            } else {
                QVERIFY2(line.contains(QLatin1String(" yes ")), qPrintable(line)); // embedded
                // An embedded part of a font is named with a tag and a plus sign, as in
                // ABCDEF+DejaVuSans-Bold. The tag is dropped, and so is a style after a comma.
                fallback << cols.value(0).section(QLatin1Char('+'), 1).section(QLatin1Char(','), 0, 0);
            }
        }
        base.sort();
        // Both faces and no other, each listed once.
        QCOMPARE(base, (QStringList{QStringLiteral("Helvetica"), QStringLiteral("Helvetica-Bold")}));
        // The customer line always needs the regular fallback for its omega.
        QStringList want = embedded + QStringList{QStringLiteral("DejaVuSans")};
        want.sort();
        fallback.sort();
        // The lists must be equal, so a fallback that is embedded without being needed fails as
        // much as one that is missing.
        QCOMPARE(fallback, want);
        QCOMPARE(int(pdf.find_all(shop).size()), 1);
        QVERIFY(std::abs(pdf.find(shop).centre_mm() - 40) < kTolMm);
        QVERIFY(std::abs(pdf.find(QStringLiteral("Customer: Zoë Ωmega")).left_mm - 5) < kTolMm);
        // The symbol and the digits may come from two fonts. The total ends at 75 mm only if the
        // width of each part was measured in its own font.
        const QString total = (currency.isEmpty() ? kDefaultCurrencySymbol : currency) + QStringLiteral("104.20");
        QVERIFY(std::abs(pdf.find(total).right_mm - 75) < kTolMm);
    }

    // The first row needs one sign from the bold fallback; the second draws Greek, Cyrillic and
    // the rupee sign, so the maps of both faces hold more than one entry.
    void the_text_map_reads_without_warnings_data()
    {
        QTest::addColumn<QString>("shop");
        QTest::addColumn<QString>("customer");
        QTest::newRow("rupee in the bold total only") << QStringLiteral("Tavolix POS") << QString();
        QTest::newRow("both faces, several scripts") << QStringLiteral("Ταβέρνα ₹") << QStringLiteral("Zoë Ωmega Привет");
    }

    // Readers take the text of the embedded fallback font from its ToUnicode map: poppler
    // reads it without a complaint and gives back every character drawn from it.
    void the_text_map_reads_without_warnings()
    {
        QFETCH(QString, shop);
        QFETCH(QString, customer);
        ReceiptRecord record = sample_record();
        record.customer_name = customer;
        PrinterService::generate_receipt_pdf(record, shop, out_path());
        QProcess process;
        // Started directly and not through run_tool, which throws away the error text of a run
        // that succeeds, and that text is what this test is about.
        process.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), out_path(), QStringLiteral("-")});
        QVERIFY(process.waitForFinished(30000));
        QCOMPARE(process.exitCode(), 0);
        const QString errors = QString::fromUtf8(process.readAllStandardError());
        // Poppler can report a bad map and still end with exit code 0, so the check above is not
        // enough.
        QVERIFY2(!errors.contains(QLatin1String("CMap")) && !errors.contains(QLatin1String("Syntax")), qPrintable(errors));
        const QString text = QString::fromUtf8(process.readAllStandardOutput());
        // The shop name is searched with its spaces, so a missing or wrongly mapped character in
        // either script shows.
        QVERIFY2(text.contains(shop) && text.contains(QStringLiteral("\u20B9104.20")), qPrintable(text));
        if (!customer.isEmpty())
            QVERIFY2(text.contains(QStringLiteral("Customer: ") + customer), qPrintable(text));
    }

    // Name and price are taken from the product: 2 x 95.50 = 191.00, the name cut to 15
    // characters, two units on a page of 150 mm. A plain item without a quantity counts as one,
    // but a product without a quantity is refused with ReceiptError.
    void product_form_uses_the_product_and_needs_a_quantity()
    {
        Product dosa;
        dosa.name = QStringLiteral("Rava Masala Dosa Special");
        dosa.selling_price = 95.5;
        ReceiptRecord record;
        record.items = std::vector<ReceiptItem>{ReceiptItem::from_product(dosa, 2)};
        const ReceiptReader pdf = generate(record);
        QVERIFY(std::abs(pdf.height_mm - 150) < 0.01);
        QVERIFY(std::abs(pdf.find(QStringLiteral("Rava Masala Dos")).left_mm - 5) < kTolMm);
        QVERIFY(std::abs(pdf.find(QStringLiteral("191.00")).left_mm - 65) < kTolMm);

        // A failed generation leaves the earlier receipt of that name as it was.
        QFile earlier(out_path());
        QVERIFY(earlier.open(QIODevice::ReadOnly));
        // The good receipt just written, kept to be compared after the failure.
        const QByteArray before = earlier.readAll();
        earlier.close();
        record.items = std::vector<ReceiptItem>{ReceiptItem::from_product(dosa, std::nullopt)};
        QVERIFY_THROWS_EXCEPTION(ReceiptError, PrinterService::generate_receipt_pdf(record, QStringLiteral("Shop"), out_path()));
        // Opened anew by name, so this reads whatever file now stands there and not the one opened
        // before.
        QVERIFY(earlier.open(QIODevice::ReadOnly));
        QCOMPARE(earlier.readAll(), before);
        // Hidden files are listed too, so a temporary file left by the failed attempt would show.
        QCOMPARE(QDir(out_->path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("receipt.pdf")});
    }

    // The second receipt differs in number, items and height (4 units, 120 + 60 = 180 mm), so
    // anything left of the first would be seen.
    void generating_again_replaces_the_file()
    {
        ReceiptRecord record = sample_record();
        generate(record);
        record.invoice_no = QStringLiteral("INV-2");
        record.items = std::vector<ReceiptItem>{item(QStringLiteral("Tea"), 10, 4)};
        const ReceiptReader pdf = generate(record);
        QVERIFY(std::abs(pdf.height_mm - 180) < 0.01);
        QCOMPARE(pdf.find_all(QStringLiteral("Invoice: INV-2")).size(), size_t(1));
        QVERIFY(!pdf.text.contains(QLatin1String("INV-1757081220")));
        // Nothing but the receipt is left in the folder: no temporary file.
        QCOMPARE(QDir(out_->path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("receipt.pdf")});
    }

    // The new receipt takes the old one's place whole: a viewer still reading the old
    // file reads all of it, and the name shows only the complete new one.
    void a_viewer_of_the_old_receipt_keeps_it_whole()
    {
        // Replacing the file under its name keeps the old contents alive for those who have it
        // open. Writing into the existing file would change what this handle reads.
        generate(sample_record());
        QFile old_file(out_path());
        QVERIFY(old_file.open(QIODevice::ReadOnly));
        // peek leaves the position at the start, so the readAll after the replacement goes over
        // the whole file again through the same handle.
        const QByteArray first = old_file.peek(old_file.size());
        ReceiptRecord record = sample_record();
        record.invoice_no = QStringLiteral("INV-2");
        const ReceiptReader pdf = generate(record);
        QCOMPARE(pdf.find_all(QStringLiteral("Invoice: INV-2")).size(), size_t(1));
        QCOMPARE(old_file.readAll(), first);
        // The end mark shows that the first file was complete when it was opened; otherwise two
        // equal halves would pass.
        QVERIFY(first.endsWith("%%EOF\n") || first.trimmed().endsWith("%%EOF"));
        // A new handle on the same name must see the other receipt.
        QFile new_file(out_path());
        QVERIFY(new_file.open(QIODevice::ReadOnly));
        QVERIFY(new_file.readAll() != first);
    }

    // No path is given here: the default is a bare receipt.pdf, which is also returned as it is
    // and not made absolute.
    void a_relative_path_lands_in_the_working_directory()
    {
        const QString previous = QDir::currentPath();
        QVERIFY(QDir::setCurrent(out_->path()));
        QString returned;
        // The working directory belongs to the whole process, so it is set back on failure too
        // before the exception goes on; otherwise later tests would run in a folder that has been
        // removed.
        try {
            returned = PrinterService::generate_receipt_pdf(sample_record(), QStringLiteral("Shop"));
        } catch (...) {
            QDir::setCurrent(previous);
            throw;
        }
        QDir::setCurrent(previous);
        QCOMPARE(returned, QStringLiteral("receipt.pdf"));
        QVERIFY(QFile::exists(out_path()));
    }

    // Three ways to fail, each with its own system error: a file where a folder is needed, a
    // folder that does not exist, and a folder where the file should go.
    void an_unwritable_path_raises_the_system_reason_data()
    {
        QTest::addColumn<QString>("relative");
        QTest::addColumn<int>("error");
        QTest::newRow("parent is a file") << QStringLiteral("blocker/receipt.pdf") << ENOTDIR;
        QTest::newRow("missing folder") << QStringLiteral("no-such-dir/receipt.pdf") << ENOENT;
        QTest::newRow("target is a folder") << QStringLiteral("folder") << EISDIR;
    }

    void an_unwritable_path_raises_the_system_reason()
    {
        QFETCH(QString, relative);
        QFETCH(int, error);
        // Makes the obstacles for the rows: a plain file used as a parent, and an empty folder
        // used as the target.
        QFile blocker(out_path(QStringLiteral("blocker")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        QVERIFY(QDir(out_->path()).mkdir(QStringLiteral("folder")));
        const QStringList before = QDir(out_->path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);

        // Stays empty if nothing is thrown, which matches no system text, so a call that wrongly
        // succeeds fails the test as well.
        QString message;
        try {
            PrinterService::generate_receipt_pdf(sample_record(), QStringLiteral("Shop"), out_path(relative));
        } catch (const ReceiptError &e) {
            message = QString::fromUtf8(e.what());
        }
        // The operator gets the system's own words and nothing around them. strerror answers in
        // the local encoding, hence the conversion.
        QCOMPARE(message, QString::fromLocal8Bit(std::strerror(error)));
        // Neither a temporary file nor a newly made parent folder may be left behind.
        QCOMPARE(QDir(out_->path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), before);
        // The listing above does not look inside the folder, where a temporary file could also
        // have been put.
        QVERIFY(QDir(out_path(QStringLiteral("folder"))).isEmpty());
    }

    // PDF pages end at 14400 points (5080 mm). A page the units would make taller is
    // that tall, with every line where it always stands, measured from the top.
    void a_big_order_gets_the_tallest_page_data()
    {
        // 330 units make 120 + 15 x 330 = 5070 mm and fit; one more would make 5085, so the page
        // stops at 5080. A billion units checks that the height is limited without an overflow on
        // the way.
        QTest::addColumn<qint64>("units");
        QTest::addColumn<QString>("customer");
        QTest::addColumn<double>("height_mm");
        QTest::newRow("330 units still their own height") << qint64(330) << QString() << 5070.0;
        QTest::newRow("331 units") << qint64(331) << QString() << 5080.0;
        QTest::newRow("400 samosas for a customer") << qint64(400) << QStringLiteral("Asha") << 5080.0;
        QTest::newRow("a billion units") << qint64(1000000000) << QString() << 5080.0;
    }
    void a_big_order_gets_the_tallest_page()
    {
        QFETCH(qint64, units);
        QFETCH(QString, customer);
        QFETCH(double, height_mm);
        ReceiptRecord record;
        record.items = std::vector<ReceiptItem>{item(QStringLiteral("Samosa"), 15, units)};
        if (!customer.isEmpty())
            record.customer_name = customer;
        const ReceiptReader pdf = generate(record);
        QVERIFY2(std::abs(pdf.height_mm - height_mm) < 0.05, qPrintable(QString::number(pdf.height_mm))); // 6 digits
        // The same 8 mm that a customer line adds on a short receipt. The positions below are
        // those of one item line, since the units sit in a single one.
        const double s = customer.isEmpty() ? 0.0 : 8.0;
        for (const auto &[text, top, size] : {std::tuple<QString, double, double>{QStringLiteral("Point of Sale Receipt"), 18, 10},
                                              {QStringLiteral("Item"), 44 + s, 9},
                                              {QStringLiteral("Samosa"), 54 + s, 9},
                                              {QStringLiteral("Subtotal:"), 64 + s, 9},
                                              {QStringLiteral("Thank You!"), 98 + s, 10}}) {
            const Phrase p = pdf.find(text);
            QVERIFY2(std::abs(p.baseline_mm(size) - top) < kTolMm, qPrintable(text + ": " + QString::number(p.baseline_mm(size))));
        }
        // Ten digits must still start at the column's 50 mm and not spread to the left over the
        // name.
        QCOMPARE(pdf.find(QString::number(units)).left_mm > 49.9, true);
    }

    // Only when the lines themselves pass the tallest page is the receipt refused, with
    // the reason, and nothing is written.
    void too_many_lines_for_the_tallest_page_data()
    {
        // The thanks stand at 93 + 5n mm, or 101 + 5n with a customer. 997 lines end at 5078 and
        // fit in 5080, while 998 would end at 5083; with a customer 995 end at 5076 and 996 would
        // end at 5081. The refusal names the limit that holds for that receipt.
        QTest::addColumn<int>("lines");
        QTest::addColumn<QString>("customer");
        QTest::addColumn<QString>("refusal"); // empty: it fits
        QTest::newRow("997 lines fit") << 997 << QString() << QString();
        QTest::newRow("998 lines") << 998 << QString()
                                   << QStringLiteral("A receipt of 998 item lines does not fit on one page; at most 997 do");
        QTest::newRow("995 lines with a customer fit") << 995 << QStringLiteral("Asha") << QString();
        QTest::newRow("996 lines with a customer") << 996 << QStringLiteral("Asha")
                                                   << QStringLiteral("A receipt of 996 item lines does not fit on one page; at most 995 do");
    }
    void too_many_lines_for_the_tallest_page()
    {
        QFETCH(int, lines);
        QFETCH(QString, customer);
        QFETCH(QString, refusal);
        ReceiptRecord record;
        std::vector<ReceiptItem> items;
        for (int i = 0; i < lines; ++i)
            items.push_back(item(QStringLiteral("Dish%1").arg(i), 10, 1));
        record.items = items;
        if (!customer.isEmpty())
            record.customer_name = customer;
        QString message;
        try {
            PrinterService::generate_receipt_pdf(record, QStringLiteral("Shop"), out_path());
        } catch (const ReceiptError &e) {
            message = QString::fromUtf8(e.what());
        }
        QCOMPARE(message, refusal);
        // The file is there exactly when no refusal was expected: a refused receipt must not leave
        // an empty or partial one.
        QCOMPARE(QFile::exists(out_path()), refusal.isEmpty());
        if (refusal.isEmpty()) {
            const ReceiptReader pdf(out_path());
            QVERIFY(std::abs(pdf.height_mm - 5080) < 0.05);
            const double last = (customer.isEmpty() ? 93.0 : 101.0) + 5.0 * lines; // 5078 and 5076 mm
            QVERIFY(std::abs(pdf.find(QStringLiteral("Thank You!")).baseline_mm(10) - last) < kTolMm);
            // The last dish is at 54 + 5 (n - 1) mm and the thanks at 93 + 5n, always 44 mm apart:
            // with 997 lines, 5034 and 5078. So even the last lines keep their places on the
            // shortened page.
            QVERIFY(std::abs(pdf.find(QStringLiteral("Dish%1").arg(lines - 1)).baseline_mm(9) - (last - 44)) < kTolMm);
        }
    }

    // The catcher takes the place of the viewer and records the addresses it is asked to open. The
    // named file is never made, so the call does not depend on its being there.
    void print_receipt_opens_the_absolute_file_url()
    {
        ViewerCatcher viewer;
        const QString previous = QDir::currentPath();
        QVERIFY(QDir::setCurrent(out_->path()));
        PrinterService::print_receipt(QStringLiteral("receipt_INV-7.pdf"));
        // Set back right after the call: the relative name must have been resolved by then,
        // against the directory that was current at the time.
        QDir::setCurrent(previous);
        QCOMPARE(viewer.urls.size(), 1);
        QCOMPARE(viewer.urls.front(), QUrl::fromLocalFile(QDir(out_->path()).absoluteFilePath(QStringLiteral("receipt_INV-7.pdf"))));
        QVERIFY(viewer.urls.front().isLocalFile());
    }
};

// As with the other test program, the moc output is included below because the class is declared
// in this source file.
QTEST_MAIN(TestPrinterService)
#include "test_printer_service.moc"
