// Jobs handed to a real, private CUPS scheduler: the queue list, the PDF and ESC/POS
// receipts as the printer gets them, the drawer pulse, kitchen tickets split by printer,
// and a print server that refuses, is gone or stops answering.

#include "database/db.h"
#include "services/printer_service.h"
#include "services/kitchen_stations.h"
#include "services/printing/cups_client.h"
#include "services/printing/escpos_job.h"
#include "services/printing/page_raster.h"
#include "services/printing/print_dispatch.h"
#include "utils/settings_manager.h"
#include "support/escpos_reader.h"
#include "support/order_fixtures.h"
#include "support/pdf_text.h"
#include "support/print_server.h"
#include "support/test_env.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <optional>

using namespace printing;

namespace {

// A cash sale without discount: 80 + 2 x 30 + 180 + 2 x 60 + 70 = 510.00, plus 25.50 tax. Five
// lines and 7 units, and a customer line; the tests below derive the picture's height from the
// lines and the PDF page's height from the units, so a changed item changes both numbers.
ReceiptRecord five_line_record()
{
    ReceiptRecord r;
    r.invoice_no = QStringLiteral("INV-1757081220");
    r.customer_name = QStringLiteral("Asha (98765)");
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

// The exit code and a timeout go unreported here; the caller notices a failure by the output file
// that cannot be loaded.
void run(const QString &program, const QStringList &args)
{
    QProcess process;
    process.start(program, args);
    process.waitForFinished(30000);
}

// The drawer is switched on in each of these settings, so whether a pulse is sent depends on the
// cash_sale flag given to print_receipt.
PrintSettings receipt_settings(const QString &queue, Language language, PaperWidth paper = PaperWidth::Mm80)
{
    PrintSettings s;
    s.receipt_printer = queue;
    s.receipt_language = language;
    s.paper = paper;
    s.open_drawer = true;
    return s;
}

// The length is given because the first byte is zero: built from the bare literal, the array would
// end there and be empty.
const QByteArray kPulse("\x00\x19\xFA", 3);

} // namespace

class TestPrintJobs : public QObject
{
    Q_OBJECT

private:
    // Held in an optional so that init can build a new data folder for each test row and cleanup
    // can end it before the next.
    std::optional<TestDataDir> data_;

    // Takes the same path for both languages: lay out the page, render it to PDF, turn both into
    // requests and deliver them. The rendered bytes are handed back through pdf, when asked for,
    // before delivery, so a test can compare them with what reached the queue.
    PrintReport print_receipt(const PrintSettings &settings, bool cash_sale, QByteArray *pdf = nullptr)
    {
        const ReceiptPage page = PrinterService::receipt_page(five_line_record(), QStringLiteral("Tavolix POS"));
        const QByteArray bytes = page.render();
        if (pdf)
            *pdf = bytes;
        return deliver(receipt_requests(settings, page, bytes, QStringLiteral("Receipt"), cash_sale));
    }

private Q_SLOTS:
    void init()
    {
        data_.emplace();
        data_->seed();
    }
    void cleanup() { data_.reset(); }

    void queues_are_listed_and_found()
    {
        // The private scheduler has to run and know its queues before the connection below is
        // opened.
        PrintServer server;
        QVERIFY2(server.running(), qPrintable(server.error()));
        QVERIFY2(server.add_queue(QStringLiteral("Thermal")), qPrintable(server.error()));
        QVERIFY2(server.add_queue(QStringLiteral("Office_PDF")), qPrintable(server.error()));
        CupsConnection cups;
        QVERIFY(cups.connected());
        // The names come back in alphabetical order, not in the order in which the queues were
        // added.
        QCOMPARE(cups.queue_names(), (QStringList{"Office_PDF", "Thermal"}));
        QCOMPARE(cups.find_queue(QStringLiteral("Thermal")).status, Delivery::Sent);
        // A name the scheduler does not know is an answer of its own, NoQueue, and not a failed
        // connection.
        QCOMPARE(cups.find_queue(QStringLiteral("POS-58")).status, Delivery::NoQueue);
    }

    void escpos_receipt_decodes_data()
    {
        // The widths are those of the printed band: 576 dots are 72 mm at 8 dots per mm. On the
        // narrow paper the same 72 mm of layout are squeezed into 384 dots.
        QTest::addColumn<PaperWidth>("paper");
        QTest::addColumn<int>("dots");
        QTest::addColumn<bool>("cash_sale");
        QTest::newRow("80 mm, cash") << PaperWidth::Mm80 << 576 << true;
        QTest::newRow("80 mm, card only") << PaperWidth::Mm80 << 576 << false;
        QTest::newRow("58 mm, cash") << PaperWidth::Mm58 << 384 << true;
        QTest::newRow("58 mm, card only") << PaperWidth::Mm58 << 384 << false;
    }

    // The raw job is the picture in GS v 0 bands, a feed and the partial cut; a cash
    // sale opens the drawer first.
    void escpos_receipt_decodes()
    {
        QFETCH(PaperWidth, paper);
        QFETCH(int, dots);
        QFETCH(bool, cash_sale);
        PrintServer server;
        QVERIFY2(server.running() && server.add_queue(QStringLiteral("Thermal")), qPrintable(server.error()));
        const PrintReport report = print_receipt(receipt_settings(QStringLiteral("Thermal"), Language::EscPos, paper), cash_sale);
        QVERIFY(report.receipt_printed);
        // Notes and warnings are what the operator would read, so a job that went well must leave
        // both empty.
        QVERIFY(report.notes.isEmpty() && report.warnings.isEmpty());
        QVERIFY(server.wait_for_jobs(QStringLiteral("Thermal"), 1));
        // The wait is for at least the one job; the count shows that the pulse and the picture
        // travel together and not as two jobs.
        QCOMPARE(server.jobs(QStringLiteral("Thermal")).size(), 1);

        const EscPosReading job = read_escpos(server.jobs(QStringLiteral("Thermal")).first());
        QVERIFY2(job.ok, qPrintable(job.error));
        const QStringList tail{QStringLiteral("raster"), QStringLiteral("feed 4"), QStringLiteral("cut 1")};
        // The order matters as much as the content: the pulse stands before the picture, and the
        // cut comes after the feed has moved the last line out.
        QCOMPARE(job.commands, cash_sale ? QStringList{QStringLiteral("pulse")} + tail : tail);
        if (cash_sale)
            QCOMPARE(job.pulse, kPulse);
        QCOMPARE(job.width_dots, dots);
        const QImage drawn = draw_page_raster(PrinterService::receipt_page(five_line_record(), QStringLiteral("Tavolix POS")), dots);
        QCOMPARE(job.picture.height(), drawn.height());
        // Compared in both directions, as each call looks for the ink of its first picture in the
        // second: one finds dots that were added, the other dots that were lost.
        QCOMPARE(unmatched_ink(job.picture, drawn), 0.0);
        QCOMPARE(unmatched_ink(drawn, job.picture), 0.0);
        // The receipt down to its last line, scaled with the paper: 8 dots per mm on
        // 80 mm paper, the "Thank You!" line 126 mm from the top (with the customer
        // line), plus a short tail.
        const double dots_per_mm = dots / 72.0;
        // 129 mm of layout make 129 x 8 = 1032 rows at 576 dots, and 129 x 5.33 = 688 rows at 384
        // dots. One row either way is left for rounding.
        QVERIFY2(std::abs(job.picture.height() - (126.0 + 3.0) * dots_per_mm) <= 1.0, qPrintable(QString::number(job.picture.height())));
    }

    // The picture and the PDF drawn at the head's resolution show the same receipt; only
    // the glyphs' edges may differ.
    void the_picture_is_the_pdf()
    {
        const ReceiptPage page = PrinterService::receipt_page(five_line_record(), QStringLiteral("Tavolix POS"));
        const QImage picture = draw_page_raster(page, 576);
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("r.pdf"));
        PrinterService::write_receipt_file(page.render(), pdf);
        // 203.2 dots per inch are exactly 8 per mm (203.2 / 25.4), the scale of the 576-dot
        // picture, so the two can be laid over each other without resampling.
        run(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("203.2"), QStringLiteral("-mono"),
                                        QStringLiteral("-singlefile"), pdf, dir.filePath(QStringLiteral("r"))});
        const QImage rendered(dir.filePath(QStringLiteral("r.pbm")));
        // Also catches a pdftoppm that is not installed or failed, which run() passes over in
        // silence.
        QVERIFY(!rendered.isNull());
        QCOMPARE(rendered.width(), 640); // 80 mm
        // The page is 225 mm long and the picture ends soon after the last line, so the page is
        // cut to the picture's height as well as to the 72 mm the head can print.
        const QImage band = rendered.copy(32, 0, 576, picture.height()); // 4 mm to 76 mm
        // With this variable set, the pictures are also saved to that folder for a person to look
        // at; without it the test writes no such files.
        const QString shots = qEnvironmentVariable("TAVOLIX_SCREENSHOT_DIR");
        if (!shots.isEmpty()) {
            QVERIFY(picture.save(QDir(shots).filePath(QStringLiteral("receipt-escpos-80mm.png"))));
            QVERIFY(band.save(QDir(shots).filePath(QStringLiteral("receipt-pdf-203dpi.png"))));
            QVERIFY(draw_page_raster(page, 384).save(QDir(shots).filePath(QStringLiteral("receipt-escpos-58mm.png"))));
        }
        // Every dot of ink lies within 2 dots (0.25 mm) of ink in the other picture, but for
        // a few: the two place glyphs within a word a little differently.
        const double missing = unmatched_ink(picture, band, 2), extra = unmatched_ink(band, picture, 2);
        QVERIFY2(missing < 0.05 && extra < 0.05, qPrintable(QStringLiteral("%1 %2").arg(missing).arg(extra)));
        // The measure tells a picture one millimetre off.
        QVERIFY(unmatched_ink(picture, rendered.copy(40, 8, 576, picture.height()), 2) > 0.3);
    }

    void pdf_receipt_job_data()
    {
        QTest::addColumn<bool>("cash_sale");
        QTest::newRow("cash: the receipt, then the drawer") << true;
        QTest::newRow("card only: the receipt alone") << false;
    }

    // The PDF as written goes to the queue at the page's size; a cash sale adds the pulse
    // as a raw job of its own.
    void pdf_receipt_job()
    {
        QFETCH(bool, cash_sale);
        PrintServer server;
        QVERIFY2(server.running() && server.add_queue(QStringLiteral("Office_PDF")), qPrintable(server.error()));
        QByteArray pdf;
        const PrintReport report = print_receipt(receipt_settings(QStringLiteral("Office_PDF"), Language::Pdf), cash_sale, &pdf);
        QVERIFY(report.receipt_printed);
        // Unlike the ESC/POS job, which carries the pulse inside it, a PDF cannot hold printer
        // commands, so a cash sale needs a second job.
        const int count = cash_sale ? 2 : 1;
        QVERIFY(server.wait_for_jobs(QStringLiteral("Office_PDF"), count));
        QTest::qWait(200); // nothing more arrives
        const QList<QByteArray> jobs = server.jobs(QStringLiteral("Office_PDF"));
        QCOMPARE(jobs.size(), count);
        // Byte for byte the rendered file: nothing on the way may convert or rewrite it.
        QCOMPARE(jobs[0], pdf);
        const QString text = pdf_bytes_text(jobs[0]);
        QVERIFY2(text.contains(QStringLiteral("Invoice: INV-1757081220")) && text.contains(QStringLiteral("\u20B9535.50")),
                 qPrintable(text));
        // 5 lines of 7 units: 120 + 15 x 7 mm.
        QVERIFY2(server.job_options(QStringLiteral("Office_PDF")).first().contains(QStringLiteral("media=Custom.80x225mm")),
                 qPrintable(server.job_options(QStringLiteral("Office_PDF")).first()));
        if (cash_sale)
            QCOMPARE(jobs[1], QByteArray("\x1B\x70") + kPulse);
    }

    void station_tickets_data()
    {
        QTest::addColumn<bool>("stations");
        // Runs parallel to the next column: lines[i] is what the ticket on printers[i] must hold.
        QTest::addColumn<QStringList>("printers");
        QTest::addColumn<QList<QStringList>>("lines");
        QTest::newRow("no stations: the kitchen printer gets every line")
            << false << QStringList{"Kitchen"}
            << QList<QStringList>{{"2 x Margherita Pizza", "1 x Coke", "3 x French Fries"}};
        QTest::newRow("the drinks station prints its own")
            << true << QStringList{"Kitchen", "Bar"}
            << QList<QStringList>{{"2 x Margherita Pizza", "3 x French Fries"}, {"1 x Coke"}};
    }

    // Each printer's ticket holds its lines only, with the order's head and its note.
    void station_tickets()
    {
        QFETCH(bool, stations);
        QFETCH(QStringList, printers);
        QFETCH(QList<QStringList>, lines);
        // Both queues exist in both rows, so that an empty Bar queue in the row without stations
        // means nothing was sent there, not that it could not be.
        PrintServer server;
        QVERIFY2(server.running() && server.add_queue(QStringLiteral("Kitchen")) && server.add_queue(QStringLiteral("Bar")),
                 qPrintable(server.error()));
        OrderSpec spec{QStringLiteral("INV-42"), utc_at(2026, 9, 5, 14, 5), vocab::kDineIn};
        spec.table_id = table_id_of(QStringLiteral("5"));
        spec.lines = {{QStringLiteral("Margherita Pizza"), 2, 360.0}, {QStringLiteral("Coke"), 1, 50.0},
                      {QStringLiteral("French Fries"), 3, 300.0}};
        Order order = store_order(spec);
        Session session = SessionLocal();
        // The order is stored without a note, which is then added through an update of that one
        // column and committed before the ticket is built.
        order.notes = QStringLiteral("No onions on the fries, extra ketchup please");
        session.update(order, {QStringLiteral("notes")});
        session.commit();

        // The drinks belong to the bar's station, whose queue the printing settings name;
        // the pizzas' station has no queue of its own and prints in the kitchen.
        if (stations) {
            const qint64 drinks = session.query<Category>().where(QStringLiteral("name"), QStringLiteral("Drinks")).first()->id;
            const qint64 pizza = session.query<Category>().where(QStringLiteral("name"), QStringLiteral("Pizza")).first()->id;
            KitchenStations::set_station(session, drinks, QStringLiteral("Bar"));
            KitchenStations::set_station(session, pizza, QStringLiteral("Oven"));
            // The spaces around the names and the station without a queue are deliberate: the
            // first must be trimmed away and the second must not get in the way of the Bar entry.
            settings::upsert(session, QStringLiteral("station_printers"), QStringLiteral(" Bar = Bar , Grill="));
            session.commit();
        }
        const StationPrinter bar = station_printers(session);
        // Without the setting there is no station lookup at all, and the value tests as false; the
        // routes then fall back to the kitchen printer for each line.
        QCOMPARE(bool(bar), stations);
        PrintSettings settings;
        settings.kitchen_printer = QStringLiteral("Kitchen");
        // The lines are grouped by the queue they end up on, not by station: Oven names no queue,
        // so its pizzas share one kitchen ticket with the fries.
        const auto routes = kitchen_routes(ticket_lines(session, order), settings.kitchen_printer, bar);
        const QString shots = qEnvironmentVariable("TAVOLIX_SCREENSHOT_DIR");
        if (!shots.isEmpty() && !stations)
            QVERIFY(draw_page_raster(kitchen_ticket_page(ticket_order(session, order), routes.front().lines), 576)
                        .save(QDir(shots).filePath(QStringLiteral("kitchen-ticket-escpos-80mm.png"))));
        const PrintReport report = deliver(ticket_requests(settings, ticket_order(session, order), routes));
        QVERIFY2(report.warnings.isEmpty() && report.notes.isEmpty(), qPrintable(report.warnings.join(' ') + report.notes.join(' ')));
        // Tickets that were delivered do not count as a printed receipt.
        QVERIFY(!report.receipt_printed);

        const QStringList all{"Margherita Pizza", "Coke", "French Fries"};
        for (int i = 0; i < printers.size(); ++i) {
            QVERIFY(server.wait_for_jobs(printers[i], 1));
            // Line breaks become single spaces, so the note is found as one phrase even where the
            // ticket wraps it.
            const QString text = pdf_bytes_text(server.jobs(printers[i]).first()).simplified();
            for (const QString &head : {QStringLiteral("INV-42"), QStringLiteral("Dine In - Table 5"),
                                        QStringLiteral("Note: No onions on the fries, extra ketchup please")})
                QVERIFY2(text.contains(head), qPrintable(head + QStringLiteral(" not in: ") + text));
            // pdftotext closes up the quantity and its "x".
            for (const QString &line : lines[i])
                QVERIFY2(text.contains(QString(line).replace(QStringLiteral(" x "), QStringLiteral("x "))),
                         qPrintable(line + QStringLiteral(" not in: ") + text));
            // The other half of the split: a dish that belongs to another printer must not appear
            // here, not even by name.
            for (const QString &name : all)
                if (!lines[i].join(' ').contains(name))
                    QVERIFY2(!text.contains(name), qPrintable(name + QStringLiteral(" in: ") + text));
        }
        if (!stations)
            QCOMPARE(server.jobs(QStringLiteral("Bar")).size(), 0);
    }

    void trouble_with_the_printer_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("note");
        QTest::addColumn<QString>("warning"); // a start, before the server's reason
        // Shared by two rows, because the operator gets the same words whether the queue is
        // missing or the whole server is.
        const QString not_found = QStringLiteral("Printer 'Thermal' not found; the receipt opened in the viewer.");
        QTest::newRow("no such queue") << "no queue" << not_found << "";
        QTest::newRow("no print server") << "no server" << not_found << "";
        QTest::newRow("the queue refuses jobs") << "rejecting" << "" << "Could not print to 'Thermal': ";
        QTest::newRow("the server stops answering") << "frozen" << "" << "Could not print to 'Thermal': ";
    }

    // Nothing reaches the printer; the operator is told in a line or a warning, within
    // a few seconds even of a server that does not answer.
    void trouble_with_the_printer()
    {
        QFETCH(QString, how);
        QFETCH(QString, note);
        QFETCH(QString, warning);
        PrintServer server;
        QVERIFY2(server.running(), qPrintable(server.error()));
        // The queue is made while the server still answers; rejecting, stopping and freezing come
        // after it.
        if (how != QLatin1String("no queue"))
            QVERIFY2(server.add_queue(QStringLiteral("Thermal")), qPrintable(server.error()));
        if (how == QLatin1String("rejecting"))
            QVERIFY2(server.reject_jobs(QStringLiteral("Thermal"), QStringLiteral("Out of paper")), qPrintable(server.error()));
        if (how == QLatin1String("no server"))
            server.stop();
        if (how == QLatin1String("frozen"))
            server.freeze();
        QElapsedTimer clock;
        clock.start();
        // A cash sale with the drawer on, so a pulse is wanted too; the trouble must still be told
        // once, not once for each thing that could not be sent.
        const PrintReport report = print_receipt(receipt_settings(QStringLiteral("Thermal"), Language::EscPos), true);
        QVERIFY2(clock.elapsed() < 8000, qPrintable(QString::number(clock.elapsed())));
        // Lets a frozen server run again before its jobs are counted; the rows that never froze it
        // pass through here as well.
        server.resume();
        QVERIFY(!report.receipt_printed);
        QCOMPARE(report.notes, note.isEmpty() ? QStringList() : QStringList{note});
        if (warning.isEmpty()) {
            QVERIFY(report.warnings.isEmpty());
        } else {
            QCOMPARE(report.warnings.size(), 1);
            const QString text = report.warnings.first();
            // The closing sentence takes 35 characters, so more than 40 beyond the start means
            // that at least 6 characters of the server's own reason stand between them.
            QVERIFY2(text.startsWith(warning) && text.endsWith(QStringLiteral(". The receipt opened in the viewer."))
                         && text.size() > warning.size() + 40,
                     qPrintable(text));
            // A reason that already ends in a full stop must not get a second one when the closing
            // sentence is joined on.
            QVERIFY2(!text.contains(QStringLiteral("..")), qPrintable(text));
        }
        // A stopped server is not asked for its jobs.
        if (how != QLatin1String("no server"))
            QCOMPARE(server.jobs(QStringLiteral("Thermal")).size(), 0);
    }
};

// The test class lives in this source file, so its moc output is included below; without that the
// Q_OBJECT code would not be linked.
QTEST_MAIN(TestPrintJobs)
#include "test_print_jobs.moc"
