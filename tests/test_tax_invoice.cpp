// The GST tax invoice: the GSTIN check, CGST and SGST that add up to the GST, invoice
// serials per financial year, the printed tax invoice and bill of supply, and the
// settings page's "Tax invoice" group.

#include "database/db.h"
#include "services/gstin.h"
#include "services/invoice_serial.h"
#include "services/order_service.h"
#include "services/printer_service.h"
#include "services/receipt_reprint.h"
#include "services/tax_invoice.h"
#include "support/order_fixtures.h"
#include "support/pdf_text.h"
#include "support/test_env.h"
#include "support/widget_test.h"
#include "ui/pos_screen.h"
#include "ui/settings_screen.h"
#include "ui/settings_tax_invoice_group.h"
#include "utils/clock.h"
#include "utils/format.h"
#include "utils/settings_manager.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <ctime>

namespace {

// State code 29, PAN AAGCB7383J, entity number 1, the letter Z and check character 4. The expected
// texts "Karnataka (29)" and "GSTIN: 29AAGCB7383J1Z4" depend on this value, so a change here has
// to be followed there.
const QString kValidGstin = QStringLiteral("29AAGCB7383J1Z4");

// Works in a session of its own and commits, so that code which opens another session afterwards
// finds the value.
void set_setting(const QString &key, const QString &value)
{
    Session s = SessionLocal();
    settings::upsert(s, key, value);
    s.commit();
}

// Reads through a new session, so it reports what was committed and not what a screen still holds.
// The fallback "<missing>" tells a key that was never stored from one stored with an empty value.
QString setting(const QString &key)
{
    Session s = SessionLocal();
    return settings::read(s, key, QStringLiteral("<missing>"));
}

// Spaces folded, so that a test reads the receipt's lines whatever the column layout.
QString folded(QString text) { return text.replace(QRegularExpression(QStringLiteral("[ \\t]+")), QStringLiteral(" ")); }

// The amounts hang together: 2 x 240 + 30 = 510, less 51 leaves 459, and 459 + 22.95 = 481.95. The
// heading is left unset; each test puts in the one it needs before printing.
ReceiptRecord sample_record()
{
    ReceiptRecord record;
    record.invoice_no = QStringLiteral("INV/26-27/000042");
    record.items = std::vector<ReceiptItem>{ReceiptItem::plain(QStringLiteral("Paneer Tikka"), 240.0, 2),
                                            ReceiptItem::plain(QStringLiteral("Masala Chai"), 30.0, 1)};
    record.subtotal = 510.0;
    record.discount_amount = 51.0;
    record.tax_amount = 22.95; // 5 % of 459
    record.grand_total = 481.95;
    Payments payments;
    payments.set(vocab::kCash, 500.0);
    record.payments = payments;
    return record;
}

// At most one of the two switches comes on, chosen by the kind; a plain receipt would leave both
// off. The rate of 5.0 is what the printed "CGST 2.5%" and "SGST 2.5%" are halved from.
ReceiptHeading sample_heading(ReceiptKind kind)
{
    TaxInvoiceSettings values;
    values.gstin = kValidGstin;
    values.address_line1 = QStringLiteral("12 MG Road, Bengaluru 560001");
    values.phone = QStringLiteral("080 4000 1234");
    values.tax_invoice = kind == ReceiptKind::TaxInvoice;
    values.composition = kind == ReceiptKind::BillOfSupply;
    return tax_invoice::heading(values, 5.0);
}

// Sells one Tea: 20.00 + 1.00 - 0.00 = 21.00, exactly the cash handed over. The result pairs the
// stored order with an error text, so callers test the optional first and print the text when it
// is empty.
std::pair<std::optional<Order>, QString> sell_one(qint64 product_id)
{
    Product product;
    product.id = product_id;
    product.name = QStringLiteral("Tea");
    product.selling_price = 20.0;
    Cart cart;
    cart.insert(product.id, CartEntry{product, 1});
    Payments payments;
    payments.set(vocab::kCash, 21.0);
    return OrderService::create_order(1, vocab::kTakeAway, std::nullopt, std::nullopt, cart, 20.0, 1.0, 0.0, 21.0,
                                      payments);
}

// The result of first() is dereferenced at once, so the database must already hold a product; the
// seeded start of the test class provides it.
qint64 first_product_id()
{
    Session s = SessionLocal();
    return s.query<Product>().order_by(QStringLiteral("id")).first()->id;
}

Timestamp utc(int year, int month, int day, int hour, int minute, int second)
{
    return utc_at(year, month, day, hour, minute, second);
}

} // namespace

// Tests run against a seeded database, and each slot named with _data fills the table for the slot
// of the same name without it. The slots count on starting from fresh data: several switch the
// numbering to "serial", yet time_numbering_stays_the_default expects the default, and
// a_failed_sale_takes_no_number expects no counter row although sales were made before it.
class TestTaxInvoice : public WidgetTest
{
    Q_OBJECT

public:
    TestTaxInvoice() : WidgetTest(Start::Seeded) {}

private Q_SLOTS:
    // Hides the base class's slot of the same name, so the base version has to be called by hand.
    // The zone is set first, so that the base set-up already runs in UTC.
    void initTestCase()
    {
        // Local dates (the financial year, the receipt's date) read the same on every machine.
        qputenv("TZ", "UTC");
        // The C library keeps the zone it has read; this makes it read the changed TZ again.
        tzset();
        WidgetTest::initTestCase();
    }

    // The second column is a fragment of the refusal, not the whole text. The rows with a wrong
    // state code, PAN or entity number have a check character that no longer fits either, so they
    // also pin down that the more precise reason is told first.
    void gstin_check_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("refused_because"); // empty: accepted
        QTest::newRow("valid, Karnataka") << kValidGstin << "";
        QTest::newRow("valid, Maharashtra") << "27AAPFU0939F1ZV" << "";
        // Surrounding spaces and lower case are forgiven here, while check_character itself takes
        // capitals only.
        QTest::newRow("lower case with spaces around") << "  29aagcb7383j1z4 " << "";
        QTest::newRow("too short") << "29AAGCB7383J1Z" << "15 characters";
        QTest::newRow("too long") << "29AAGCB7383J1Z45" << "15 characters";
        QTest::newRow("state code 00") << "00AAGCB7383J1Z4" << "state code";
        QTest::newRow("state code 40") << "40AAGCB7383J1Z4" << "state code";
        QTest::newRow("letters as state code") << "KAAAGCB7383J1Z4" << "state code";
        QTest::newRow("PAN with a digit among the letters") << "29AAG1B7383J1Z4" << "PAN";
        QTest::newRow("PAN ending in a digit") << "29AAGCB738301Z4" << "PAN";
        QTest::newRow("entity number 0") << "29AAGCB7383J0Z4" << "not 0";
        QTest::newRow("punctuation") << "29AAGCB7383J1-4" << "letters or digits";
        // The message has to name the expected character, not just say that the last one is wrong.
        QTest::newRow("wrong check character") << "29AAGCB7383J1Z5" << "should be '4'";
        // One digit changed from 8 to 9 in a doubled position moves the weighted sum from 176 to
        // 178, so the check character would have to be 2 instead of 4.
        QTest::newRow("a digit mistyped") << "29AAGCB7393J1Z4" << "check character";
    }
    void gstin_check()
    {
        QFETCH(QString, text);
        QFETCH(QString, refused_because);
        const QString refusal = gstin::refusal(text);
        // Every string contains the empty string, so contains() would pass for a valid GSTIN that
        // was refused. Accepted rows therefore compare with an empty refusal.
        if (refused_because.isEmpty())
            QCOMPARE(refusal, QString());
        else
            QVERIFY2(refusal.contains(refused_because), qPrintable(refusal));
    }

    // Check character by hand for 29AAGCB7383J1Z: the weighted sum is 176, 176 mod 36 is 32, and
    // 36 - 32 = 4.
    void check_character_and_place_of_supply()
    {
        QCOMPARE(gstin::check_character(QStringLiteral("27AAPFU0939F1Z")), QChar('V'));
        QCOMPARE(gstin::check_character(QStringLiteral("29AAGCB7383J1Z")), QChar('4'));
        QCOMPARE(gstin::check_character(QStringLiteral("29AAGCB7383J1z")), QChar()); // not of the alphabet
        QCOMPARE(gstin::place_of_supply(kValidGstin), QStringLiteral("Karnataka (29)"));
        // The check character of this GSTIN does not fit (it would be 4), so the place is read
        // from the state code alone. The leading zero stays in the printed code.
        QCOMPARE(gstin::place_of_supply(QStringLiteral("07AAAAA0000A1Z5")), QStringLiteral("Delhi (07)"));
        QCOMPARE(gstin::place_of_supply(QStringLiteral("")), QString());
    }

    // Besides plain amounts the list has some with a fraction of a paisa, such as 0.015, 12.345
    // and 4.999, where rounding the total and rounding each half could drift apart.
    void halves_add_up_to_the_gst_data()
    {
        QTest::addColumn<double>("tax");
        for (const double tax : {0.0, 0.01, 0.05, 0.015, 9.0, 12.34, 12.345, 22.95, 1234.565, 4.999, 99999.99})
            QTest::newRow(qPrintable(fmt::shortest(tax))) << tax;
    }
    // The halves are whole paise and are held against the GST as it is printed, not against the
    // raw double. For 22.95 that is 2295 = 1148 + 1147; for 0.01 it is 1 + 0.
    void halves_add_up_to_the_gst()
    {
        QFETCH(double, tax);
        const GstSplit split = tax_invoice::split_gst(tax);
        QString printed = fmt::money(tax);
        // Dropping the point turns "22.95" into 2295 paise. This works only while fmt::money
        // prints two decimals and no currency sign or thousands separator, as toLongLong() gives 0
        // for text it cannot read.
        printed.remove(QLatin1Char('.'));
        QCOMPARE(split.cgst_paise + split.sgst_paise, printed.toLongLong());
        // The central tax takes the odd paisa, never more.
        QVERIFY(split.cgst_paise - split.sgst_paise == 0 || split.cgst_paise - split.sgst_paise == 1);
    }

    // The text has no trailing zeros, so 18 % gives "9" and not "9.0", and it keeps as many
    // decimals as the half needs: 12.5 % gives "6.25".
    void half_rate()
    {
        QCOMPARE(tax_invoice::half_rate_text(5.0), QStringLiteral("2.5"));
        QCOMPARE(tax_invoice::half_rate_text(18.0), QStringLiteral("9"));
        QCOMPARE(tax_invoice::half_rate_text(12.5), QStringLiteral("6.25"));
    }

    // The year runs from 1 April to 31 March and is labelled by the last two digits of both its
    // calendar years. January to March therefore belong to the year that began the April before: 1
    // January 2027 is in 26-27.
    void financial_year_data()
    {
        QTest::addColumn<int>("year");
        QTest::addColumn<int>("month");
        QTest::addColumn<int>("day");
        QTest::addColumn<QString>("label");
        QTest::newRow("last day of a year") << 2027 << 3 << 31 << "26-27";
        QTest::newRow("first day of the next") << 2027 << 4 << 1 << "27-28";
        QTest::newRow("new year's day") << 2027 << 1 << 1 << "26-27";
        // The year that starts in 2099 ends in 2100, so the second half of the label wraps to 00
        // and must keep both digits.
        QTest::newRow("across a century") << 2099 << 12 << 31 << "99-00";
    }
    void financial_year()
    {
        QFETCH(int, year);
        QFETCH(int, month);
        QFETCH(int, day);
        QFETCH(QString, label);
        // Only the date is filled in, as the label does not depend on the time of day.
        CivilTime time;
        time.year = year;
        time.month = month;
        time.day = day;
        QCOMPARE(invoice_serial::financial_year(time), label);
    }

    // Four characters is the limit because the rest of a serial takes twelve: "26-27", a slash and
    // six digits. "INV/26-27/999999" is exactly 16 long, and a fifth prefix character would make
    // it 17.
    void serial_prefix_rule_data()
    {
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("INV/") << "INV/" << true;
        QTest::newRow("INV-") << "INV-" << true;
        QTest::newRow("empty") << "" << true;
        QTest::newRow("five characters") << "INVOI" << false;
        QTest::newRow("a space") << "IN V" << false;
        QTest::newRow("a hash") << "IN#" << false;
    }
    void serial_prefix_rule()
    {
        QFETCH(QString, prefix);
        QFETCH(bool, accepted);
        QCOMPARE(invoice_serial::prefix_refusal(prefix).isEmpty(), accepted);
        // 999999 is the largest number that fits in the six digits, so this is the longest serial
        // an accepted prefix can give.
        if (accepted)
            QVERIFY(invoice_serial::compose(prefix, QStringLiteral("26-27"), 999999).size() <= 16);
    }

    // Consecutive numbers within a financial year, a new count from 1 April, and a
    // serial of at most 16 characters of the allowed ones.
    void serials_across_the_financial_year_boundary()
    {
        // Serials have to be switched on, as invoice numbers come from the time by default.
        set_setting(tax_invoice::kNumberingKey, QStringLiteral("serial"));
        set_setting(tax_invoice::kInvoicePrefixKey, QStringLiteral("INV/"));
        const qint64 product = first_product_id();
        QStringList invoices;
        Timestamp now = utc(2027, 3, 31, 23, 59, 58);
        // The lambda holds a reference to now, so assigning to now in the loop moves the clock
        // without installing a new override.
        ScopedClockOverride clock([&now] { return now; });
        // Two sales just before midnight on 31 March and two just after. The clock stands still
        // within each pair, so the different numbers can only come from the counter. The local
        // date changes at the same instant because initTestCase sets the zone to UTC.
        for (const Timestamp at : {utc(2027, 3, 31, 23, 59, 58), utc(2027, 3, 31, 23, 59, 58), utc(2027, 4, 1, 0, 0, 1),
                                   utc(2027, 4, 1, 0, 0, 1)}) {
            now = at;
            const auto [order, error] = sell_one(product);
            QVERIFY2(order, qPrintable(error));
            invoices << *order->invoice_no;
        }
        // The number is padded to six digits, and 27-28 starts again at 000001 instead of going on
        // with 000003.
        QCOMPARE(invoices, (QStringList{"INV/26-27/000001", "INV/26-27/000002", "INV/27-28/000001", "INV/27-28/000002"}));
        static const QRegularExpression allowed(QStringLiteral("^[A-Za-z0-9/-]{1,16}$"));
        for (const QString &invoice : invoices)
            QVERIFY(allowed.match(invoice).hasMatch());
    }

    // A sale that is not stored gives its number back: the next sale has no gap.
    void a_failed_sale_takes_no_number()
    {
        set_setting(tax_invoice::kNumberingKey, QStringLiteral("serial"));
        set_setting(tax_invoice::kInvoicePrefixKey, QStringLiteral("INV/"));
        ScopedClockOverride clock([] { return utc(2026, 9, 5, 14, 0, 0); });
        // An order that already carries the first serial (stored by hand, or by an older
        // till): the first sale clashes with it and is rolled back whole.
        OrderSpec taken;
        // September 2026 lies in 26-27 and nothing has been counted yet, so this is the very
        // serial the sale below will be given.
        taken.invoice_no = QStringLiteral("INV/26-27/000001");
        taken.at = utc(2026, 9, 5, 13, 0, 0);
        store_order(taken);
        const auto [failed, error] = sell_one(first_product_id());
        QVERIFY(!failed);
        // contains() is case-sensitive, so both spellings of the database's message are accepted.
        // Checking the reason makes sure the sale failed on the clash and not on something else.
        QVERIFY2(error.contains(QStringLiteral("UNIQUE")) || error.contains(QStringLiteral("unique")), qPrintable(error));
        Session s = SessionLocal();
        // The counter is advanced in the same transaction as the order. If it were committed on
        // its own, a row would remain here and the number would be lost.
        QCOMPARE(s.select_rows(QStringLiteral("SELECT COUNT(*) FROM invoice_counters")).front().value(0).toInt(), 0);
        // The one order left is the one stored by hand; nothing of the failed sale remains.
        QCOMPARE(s.query<Order>().count(), qint64(1));
    }

    // With no numbering setting stored, the number is "INV-" and the sale's time in seconds since
    // 1970, here INV-1788616800.
    void time_numbering_stays_the_default()
    {
        ScopedClockOverride clock([] { return utc(2026, 9, 5, 14, 0, 0); });
        const auto [order, error] = sell_one(first_product_id());
        QVERIFY2(order, qPrintable(error));
        QCOMPARE(*order->invoice_no, QStringLiteral("INV-%1").arg(utc(2026, 9, 5, 14, 0, 0).seconds()));
    }

    // The texts in both lists are matched after folding, so they are written with single spaces
    // however wide the columns are.
    void printed_documents_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QStringList>("present");
        QTest::addColumn<QStringList>("absent");
        const QStringList supplier{"12 MG Road, Bengaluru 560001", "Phone: 080 4000 1234", "GSTIN: 29AAGCB7383J1Z4",
                                   "Invoice: INV/26-27/000042", "Paneer Tikka 2 480.00", "Total: \u20B9481.95"};
        // 510.00 - 51.00 = 459.00 is the taxable value, and the GST of 22.95 splits into 11.48 and
        // 11.47. The absent "GST:" is the plain receipt's single tax line; neither "GSTIN:" nor
        // "CGST 2.5%:" contains that text, so they do not trip the check.
        QTest::newRow("tax invoice")
            << int(ReceiptKind::TaxInvoice)
            << (supplier + QStringList{"TAX INVOICE", "Place of supply: Karnataka (29)", "SAC 9963", "Subtotal: 510.00",
                                       "Discount: 51.00", "Taxable value: 459.00", "CGST 2.5%: 11.48",
                                       "SGST 2.5%: 11.47"})
            << QStringList{"GST:", "Point of Sale Receipt", "BILL OF SUPPLY"};
        // The record still carries a tax amount of 22.95, so the printer has to leave the tax
        // lines out because of the heading. The composition notice is looked for in two pieces,
        // since folding joins spaces and tabs but keeps line breaks.
        QTest::newRow("bill of supply")
            << int(ReceiptKind::BillOfSupply)
            << (supplier + QStringList{"BILL OF SUPPLY", "Composition taxable person,",
                                       "not eligible to collect tax on supplies", "Subtotal: 510.00"})
            << QStringList{"GST:", "CGST", "SGST", "TAX INVOICE", "Point of Sale Receipt"};
    }
    void printed_documents()
    {
        QFETCH(int, kind);
        QFETCH(QStringList, present);
        QFETCH(QStringList, absent);
        QTemporaryDir dir;
        ReceiptRecord record = sample_record();
        record.heading = sample_heading(ReceiptKind(kind));
        const QString path = PrinterService::generate_receipt_pdf(record, QStringLiteral("Spice Route"),
                                                                  dir.filePath(QStringLiteral("r.pdf")));
        const QString text = folded(pdf_text(path));
        for (const QString &line : present)
            QVERIFY2(text.contains(line), qPrintable(QStringLiteral("'%1' missing from:\n%2").arg(line, text)));
        for (const QString &line : absent)
            QVERIFY2(!text.contains(line), qPrintable(QStringLiteral("'%1' found in:\n%2").arg(line, text)));
    }

    // Every text of a tax invoice with a long address stays between the margins.
    void a_long_address_stays_on_the_paper()
    {
        QTemporaryDir dir;
        ReceiptRecord record = sample_record();
        TaxInvoiceSettings values;
        values.gstin = kValidGstin;
        values.address_line1 = QStringLiteral("SHOP NO 4 GROUND FLOOR SRI VENKATESHWARA COMPLEX OUTER RING ROAD");
        values.address_line2 = QStringLiteral("MARATHAHALLI BENGALURU KARNATAKA 560037 INDIA");
        values.tax_invoice = true;
        record.heading = tax_invoice::heading(values, 5.0);
        const QString path = PrinterService::generate_receipt_pdf(record, QStringLiteral("Spice Route"),
                                                                  dir.filePath(QStringLiteral("r.pdf")));
        QProcess process;
        // Needs the pdftotext program on the path. With -bbox it writes each word with its box in
        // points, and "-" sends the result to standard output. If it cannot be started, the wait
        // below returns false and the test fails.
        process.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), path, QStringLiteral("-")});
        QVERIFY(process.waitForFinished(10000));
        const QString html = QString::fromUtf8(process.readAllStandardOutput());
        // Captures the left and right edge of a word and relies on the order xMin, yMin, xMax in
        // the output.
        static const QRegularExpression word(QStringLiteral("<word xMin=\"([0-9.]+)\" yMin=\"[0-9.]+\" xMax=\"([0-9.]+)\""));
        int words = 0;
        for (auto it = word.globalMatch(html); it.hasNext(); ++words) {
            const auto m = it.next();
            // PDF coordinates are in points of 1/72 inch. The allowed band from 4 to 76 mm is thus
            // about 11.3 to 215.4 points.
            const double mm_per_pt = 25.4 / 72.0;
            QVERIFY(m.captured(1).toDouble() * mm_per_pt >= 4.0);
            QVERIFY(m.captured(2).toDouble() * mm_per_pt <= 76.0);
        }
        // If the pattern matched nothing, the loop would check nothing and the test would pass;
        // the word count rules that out.
        QVERIFY(words > 30);
        // Text that was dropped would also stay within the margins, so the second address line has
        // to be found on the paper as well.
        QVERIFY(folded(pdf_text(path)).contains(QStringLiteral("MARATHAHALLI")));
    }

    // With neither switch on, the receipt is the one printed before tax invoices existed,
    // byte for byte (the date is fixed by the clock).
    void the_default_receipt_is_unchanged()
    {
        ScopedClockOverride clock([] { return utc(2026, 9, 5, 14, 7, 0); });
        QTemporaryDir dir;
        ReceiptRecord record = sample_record();
        // These are the seconds of the fixed clock time, 14:07:00 on 5 September 2026, so number
        // and printed date agree.
        record.invoice_no = QStringLiteral("INV-1788617220");
        Session s = SessionLocal();
        record.heading = tax_invoice::read_heading(s);
        QCOMPARE(int(record.heading->kind), int(ReceiptKind::Receipt));
        const QString path = PrinterService::generate_receipt_pdf(record, QStringLiteral("Tavolix"),
                                                                  dir.filePath(QStringLiteral("r.pdf")));
        const QString golden = QStringLiteral(TAVOLIX_TEST_SOURCE_DIR "/data/default_receipt.pdf");
        // Setting this variable writes the reference file from the present output. QFile::copy
        // does not overwrite, so an existing reference has to be deleted first or it stays as it
        // was.
        if (qEnvironmentVariableIsSet("TAVOLIX_WRITE_GOLDEN"))
            QFile::copy(path, golden);
        QCOMPARE(file_hash(path), file_hash(golden));
    }

    // A reprint prints the tax fields as they are set now, with the stored amounts.
    void a_reprint_carries_the_current_tax_fields()
    {
        OrderSpec spec;
        spec.invoice_no = QStringLiteral("INV/26-27/000007");
        spec.at = utc(2026, 9, 5, 12, 0, 0);
        spec.subtotal = 200.0;
        // An odd number of paise, 1001, which splits into 5.01 and 5.00. It is not 18 % of 200
        // either: a reprint that worked the tax out again would show 18.00 twice.
        spec.tax_amount = 10.01;
        spec.grand_total = 210.01;
        spec.lines = {{QStringLiteral("Coke"), 4, 200.0, std::nullopt}};
        const Order order = store_order(spec);
        // Set after the order was stored, so whatever the reprint shows of these can only come
        // from the settings and not from the order.
        set_setting(tax_invoice::kGstinKey, kValidGstin);
        set_setting(tax_invoice::kTaxInvoiceKey, QStringLiteral("true"));
        set_setting(QStringLiteral("gst_percentage"), QStringLiteral("18"));
        QTemporaryDir work;
        const QString cwd = QDir::currentPath();
        // The reprint returns a relative path and writes to the current directory, so the test
        // moves into a temporary one.
        QDir::setCurrent(work.path());
        ViewerCatcher viewer;
        QString path;
        {
            Session s = SessionLocal();
            path = reprint_receipt(s, order).path;
        }
        const QString text = folded(pdf_text(QDir(work.path()).filePath(path)));
        // Goes back before the checks, because a failed check leaves the method at once and later
        // tests would then start in a directory that is being removed.
        QDir::setCurrent(cwd);
        // The slashes of the serial become hyphens, as in a file name they would separate
        // directories.
        QCOMPARE(path, QStringLiteral("receipt_INV-26-27-000007.pdf"));
        QVERIFY2(text.contains(QStringLiteral("TAX INVOICE")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("CGST 9%: 5.01")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("SGST 9%: 5.00")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("Total: \u20B9210.01")), qPrintable(text));
    }

    // The settings page's group: typed values stored together with the page's four, a
    // wrong GSTIN refused with its reason and nothing stored.
    void the_settings_group_stores_and_refuses()
    {
        SettingsScreen screen;
        screen.show();
        screen.load_settings();
        SettingsTaxInvoiceGroup *group = screen.tax_invoice_group;
        QCOMPARE(group->title(), QStringLiteral("Tax invoice"));
        QCOMPARE(group->gstin->accessibleName(), QStringLiteral("GSTIN"));
        QCOMPARE(group->tax_invoice->text(), QStringLiteral("Tax invoice"));
        QCOMPARE(group->composition->text(), QStringLiteral("Composition scheme"));
        // Nothing is stored yet, so the field shows the default prefix.
        QCOMPARE(group->invoice_prefix->text(), QStringLiteral("INV-"));
        QPushButton *save = nullptr;
        // The button is looked up by its caption, so a changed caption shows up as a failure at
        // the check below.
        for (QPushButton *b : screen.findChildren<QPushButton *>())
            if (b->text() == QLatin1String("Save Settings"))
                save = b;
        QVERIFY(save);

        type_into(group->gstin, QStringLiteral("29AAGCB7383J1Z5"));
        // The switch stays on through both refused attempts, which is why "true" is expected after
        // the successful save.
        group->tax_invoice->click();
        SeenMessageBox seen;
        // Has to be arranged before the click: the message box is modal, so the click does not
        // return until something closes it.
        close_next_message_box(&seen, 3000);
        QTest::mouseClick(save, Qt::LeftButton);
        QCOMPARE(seen.title, QStringLiteral("Invalid Input"));
        QVERIFY2(seen.text.contains(QStringLiteral("check character")), qPrintable(seen.text));
        QCOMPARE(setting(tax_invoice::kGstinKey), QStringLiteral("<missing>"));
        // The switch was valid in itself but is not stored either: one wrong field holds back the
        // whole group.
        QCOMPARE(setting(tax_invoice::kTaxInvoiceKey), QStringLiteral("<missing>"));

        type_into(group->gstin, QStringLiteral("29aagcb7383j1z4"));
        type_into(group->address_line1, QStringLiteral("12 MG Road"));
        type_into(group->phone, QStringLiteral("080 4000 1234"));
        // The second entry of the list is the one stored as "serial".
        group->numbering->setCurrentIndex(1);
        type_into(group->invoice_prefix, QStringLiteral("INVOICE/"));
        // Cleared because the next refusal has the same title; a box that failed to appear would
        // otherwise pass on the old one.
        seen = {};
        close_next_message_box(&seen, 3000);
        QTest::mouseClick(save, Qt::LeftButton);
        QCOMPARE(seen.title, QStringLiteral("Invalid Input"));
        QVERIFY2(seen.text.contains(QStringLiteral("at most 4 characters")), qPrintable(seen.text));

        type_into(group->invoice_prefix, QStringLiteral("INV/"));
        seen = {};
        close_next_message_box(&seen, 3000);
        QTest::mouseClick(save, Qt::LeftButton);
        QCOMPARE(seen.title, QStringLiteral("Success"));
        // Typed in lower case, stored in capitals.
        QCOMPARE(setting(tax_invoice::kGstinKey), kValidGstin);
        QCOMPARE(setting(tax_invoice::kAddressLine1Key), QStringLiteral("12 MG Road"));
        QCOMPARE(setting(tax_invoice::kPhoneKey), QStringLiteral("080 4000 1234"));
        QCOMPARE(setting(tax_invoice::kTaxInvoiceKey), QStringLiteral("true"));
        // A switch that was not touched is stored as "false" rather than left out.
        QCOMPARE(setting(tax_invoice::kCompositionKey), QStringLiteral("false"));
        QCOMPARE(setting(tax_invoice::kNumberingKey), QStringLiteral("serial"));
        QCOMPARE(setting(tax_invoice::kInvoicePrefixKey), QStringLiteral("INV/"));

        // Shown again as stored when the page is opened next.
        SettingsScreen again;
        again.load_settings();
        QCOMPARE(again.tax_invoice_group->gstin->text(), kValidGstin);
        QVERIFY(again.tax_invoice_group->tax_invoice->isChecked());
        QCOMPARE(again.tax_invoice_group->numbering->currentIndex(), 1);
    }

    // Each switch is tried alone with no GSTIN, as each has its own message. The first goes off
    // before the second comes on, so that only one reason can apply.
    void a_tax_invoice_needs_a_gstin()
    {
        TaxInvoiceSettings values;
        values.tax_invoice = true;
        QCOMPARE(tax_invoice::refusal(values), QStringLiteral("A tax invoice needs the shop's GSTIN."));
        values.tax_invoice = false;
        values.composition = true;
        QCOMPARE(tax_invoice::refusal(values), QStringLiteral("A bill of supply needs the shop's GSTIN."));
        values.composition = false;
        QCOMPARE(tax_invoice::refusal(values), QString()); // nothing on, nothing needed
    }

    // Under the composition scheme the till computes no GST.
    void the_composition_scheme_charges_no_gst()
    {
        // Stored before the screen is built, so that the screen starts out with the scheme on.
        set_setting(tax_invoice::kCompositionKey, QStringLiteral("true"));
        POSScreen screen;
        screen.show();
        bool titled = false;
        // The rate shows only in the label's text, so all labels are searched and one match is
        // enough.
        for (QLabel *label : screen.findChildren<QLabel *>())
            titled = titled || label->text() == QLatin1String("GST (0.0%)");
        QVERIFY(titled);
    }
};

// Starts a full application object, which the widget tests need. The moc file is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestTaxInvoice)
#include "test_tax_invoice.moc"
