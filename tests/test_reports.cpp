// The sales report page, driven as the operator does: two dates, "Generate Report",
// the table and its two figures, and the report file saved through the save dialog.

#include "database/db.h"
#include "services/report_table_model.h"
#include "support/order_fixtures.h"
#include "support/test_env.h"
#include "support/widget_test.h"
#include "ui/reports_screen.h"
#include "utils/constants.h"
#include "utils/local_time.h"
#include "utils/settings_manager.h"

#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QtTest>

#include <csignal>
#include <ctime>
#include <memory>
#include <sys/resource.h>

// Lets a Timestamp travel in a QVariant, which the "at" column of period_bounds_data needs. It has
// to stand outside the unnamed namespace and before that first use.
Q_DECLARE_METATYPE(Timestamp)

namespace {

// Types a date into a date field as the operator does: select it all, type the digits.
void enter_date(QDateEdit *field, const QDate &date)
{
    field->setFocus();
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(field, date.toString(QStringLiteral("yyyy-MM-dd")));
    // Leaving the field ends the edit, so the typed text is taken as its date before anything else
    // reads it.
    QTest::keyClick(field, Qt::Key_Tab);
}

// Enters both dates and presses "Generate Report"; answers a message box when one comes.
SeenMessageBox generate(ReportsScreen &screen, const QDate &start, const QDate &end)
{
    enter_date(screen.start_date, start);
    enter_date(screen.end_date, end);
    // Only a warning, since a helper cannot fail the test by its return value here; it explains in
    // the log why the checks that follow go wrong.
    if (screen.start_date->date() != start || screen.end_date->date() != end)
        qWarning("the date fields did not take the typed dates");
    SeenMessageBox seen;
    // The watcher has to be set before the click: a modal message box keeps the click from
    // returning until something closes it. It looks out for 300 ms, and the wait after the click
    // is longer than that.
    close_next_message_box(&seen, 300);
    QTest::mouseClick(screen.btn_generate, Qt::LeftButton);
    QTest::qWait(350); // past the watcher's end, so that it cannot meet a later box
    return seen;
}

// Reads what the table shows, through the model, for its six columns. The total carries the rupee
// sign here.
QStringList row_texts(const ReportsScreen &screen, int row)
{
    QStringList out;
    for (int c = 0; c < 6; ++c)
        out << screen.report_model()->cell_text(row, c);
    return out;
}

// Reads the same six values from the report's own data, where the total is a plain figure:
// "2000.00" with no currency sign.
QStringList data_texts(const ReportRow &row)
{
    return {row.date, row.invoice_no, row.order_type, row.status, row.payment_status, row.total()};
}

// Builds an order with a grand total and no lines or payments. The defaults make a ready, paid
// take-away sale, one that counts towards the revenue, so a test names only what differs from
// that.
OrderSpec order(const QString &invoice, Timestamp at, double total, const QString &status = vocab::kReady,
                const QString &payment = vocab::kPaid, const QString &type = vocab::kTakeAway)
{
    OrderSpec spec{invoice, at, type};
    spec.status = status;
    spec.payment_status = payment;
    spec.grand_total = total;
    return spec;
}

// What the save dialog offered and what followed it.
struct Download
{
    // Stays false when no modal window came, or when the one that came was not a file dialog.
    bool dialog_seen = false;
    QString title;
    QString suggested;
    QStringList filters;
    QString folder;
    // Set only when the dialog asked about replacing a file and offered Yes.
    bool replace_asked = false;
    // The message box after saving; its seen flag stays false when the dialog is cancelled,
    // because no watcher is set for it then.
    SeenMessageBox box;
};

// Presses "Download CSV" and answers the save dialog with `path` (an empty path cancels),
// then the message box that follows.
std::shared_ptr<Download> download(ReportsScreen &screen, const QString &path)
{
    // Shared with the callbacks, which hold their own copies, so the record stays alive even if
    // one of them runs after this function has returned.
    auto seen = std::make_shared<Download>();
    // Set before the click, because the dialog is answered from inside it. Each later window is
    // prepared the same way: its watcher is set just before the action that opens it.
    on_next_modal([seen, path](QWidget *modal) {
        auto *dialog = qobject_cast<QFileDialog *>(modal);
        // Some other modal window came first; it is closed so that the test can go on, and
        // dialog_seen stays false.
        if (!dialog) {
            modal->close();
            return;
        }
        seen->dialog_seen = true;
        seen->title = dialog->windowTitle();
        // "fileNameEdit" is the object name Qt gives the name field in its own file dialog; a
        // native dialog has no such child.
        auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        seen->suggested = name ? name->text() : QString();
        seen->filters = dialog->nameFilters();
        seen->folder = dialog->directory().absolutePath();
        if (path.isEmpty()) {
            dialog->reject();
            return;
        }
        // Whether the file exists decides how many windows follow: with an existing file the
        // question about replacing it comes before the result box, otherwise the result box comes
        // straight away.
        if (QFileInfo::exists(path)) {
            // The dialog asks before it replaces a file; the operator says Yes.
            on_next_modal([seen](QWidget *question) {
                auto *box = qobject_cast<QMessageBox *>(question);
                if (!box || !box->button(QMessageBox::Yes)) {
                    question->close();
                    return;
                }
                seen->replace_asked = true;
                // Set before Yes is clicked, as the result box may open within that click.
                close_next_message_box(&seen->box, 1000);
                box->button(QMessageBox::Yes)->click();
            }, 1000);
        } else {
            close_next_message_box(&seen->box, 1000);
        }
        name->setText(path);
        QTest::keyClick(name, Qt::Key_Return);
    });
    QTest::mouseClick(screen.btn_download, Qt::LeftButton);
    QTest::qWait(50);
    return seen;
}

// Limits the size of every file the process writes, for the life of the object.
class FileSizeLimit
{
public:
    // Lowers the limit for the whole process, so an object should live only around the write under
    // test. The earlier limit is read first, both to build the new one and for the destructor to
    // put back.
    explicit FileSizeLimit(rlim_t bytes)
    {
        // The default action of SIGXFSZ would end the test program.
        std::signal(SIGXFSZ, SIG_IGN); // a write past the limit then fails with EFBIG
        getrlimit(RLIMIT_FSIZE, &saved_);
        rlimit limited = saved_;
        // Only the soft limit changes. The hard limit stays as it was, so a process without
        // privileges may raise the soft one again in the destructor.
        limited.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limited);
    }
    ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &saved_); }

private:
    rlimit saved_{};
};

} // namespace

// The tests store orders with chosen UTC times, then work a real ReportsScreen through generate()
// and download() and compare its labels, its model and the saved file. The page gets its data only
// when the button is pressed, so the orders must be stored before that. Expected counts such as
// "Total Orders: 1" take for granted that a test, and each data row of it, starts without the
// orders of the one before.
class TestReports : public WidgetTest
{
    Q_OBJECT

public:
    TestReports() : WidgetTest(Start::Seeded)
    {
        // The save dialog remembers its last folder in the user's settings: keep that in
        // a folder of the test's own.
        qputenv("XDG_CONFIG_HOME", config_dir_.path().toUtf8());
    }

private:
    // Members are built before the constructor's body runs, so the folder exists when its path
    // goes into the environment. It is removed with the test object, after the last test.
    QTemporaryDir config_dir_;

private Q_SLOTS:
    void starts_with_the_last_thirty_days_and_nothing_to_download()
    {
        ReportsScreen screen;
        screen.show();
        QCOMPARE(screen.end_date->date(), QDate::currentDate());
        // From 30 days ago to today is 31 calendar days with both ends counted, the longest span
        // the page accepts.
        QCOMPARE(screen.start_date->date(), QDate::currentDate().addDays(-30));
        QVERIFY(screen.start_date->calendarPopup());
        QCOMPARE(screen.lbl_total_orders->text(), QStringLiteral("Total Orders: 0"));
        QCOMPARE(screen.lbl_total_revenue->text(), QStringLiteral("Total Revenue: \u20B90.00"));
        QVERIFY(!screen.btn_download->isEnabled());
        QCOMPARE(screen.report_model()->rowCount(), 0);
        QCOMPARE(screen.start_date->accessibleName(), QStringLiteral("Start Date"));
        QCOMPARE(screen.end_date->accessibleName(), QStringLiteral("End Date"));
        // A button with no accessible name of its own is announced by its text, so either one may
        // carry the words.
        QCOMPARE(screen.btn_generate->accessibleName().isEmpty() ? screen.btn_generate->text()
                                                                  : screen.btn_generate->accessibleName(),
                 QStringLiteral("Generate Report"));

        // The initial span is accepted.
        store_order(order(QStringLiteral("INV-TODAY"), Timestamp::from_civil({QDate::currentDate().year(),
                                                                                QDate::currentDate().month(),
                                                                                QDate::currentDate().day(), 0, 0, 0, 1}),
                          120.0));
        // The button is clicked directly, not through generate(), which would type new dates over
        // the initial ones this check is about.
        SeenMessageBox seen;
        close_next_message_box(&seen, 300);
        QTest::mouseClick(screen.btn_generate, Qt::LeftButton);
        QTest::qWait(350);
        QVERIFY(!seen.seen);
        QCOMPARE(screen.lbl_total_orders->text(), QStringLiteral("Total Orders: 1"));
    }

    // An empty refusal means that the range is accepted. The limit is on the difference between
    // the dates: 1 to 31 March is 30 days and passes, 1 March to 1 April is 31 and does not. The
    // last row is 62 days apart the wrong way round and shows that the message about the order of
    // the dates is the one given. Both accepted ranges contain 9 March, the day of the stored
    // order.
    void range_rules_data()
    {
        QTest::addColumn<QDate>("start");
        QTest::addColumn<QDate>("end");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("31 calendar days") << QDate(2026, 3, 1) << QDate(2026, 3, 31) << QString();
        QTest::newRow("one day") << QDate(2026, 3, 9) << QDate(2026, 3, 9) << QString();
        QTest::newRow("32 calendar days")
            << QDate(2026, 3, 1) << QDate(2026, 4, 1) << "Date range cannot exceed 30 days to optimize performance.";
        QTest::newRow("start after end")
            << QDate(2026, 3, 10) << QDate(2026, 3, 9) << "Start date must be before or equal to end date.";
        QTest::newRow("start far after end")
            << QDate(2026, 5, 10) << QDate(2026, 3, 9) << "Start date must be before or equal to end date.";
    }

    // A refusal leaves the earlier report, its figures and its button as they were.
    void range_rules()
    {
        QFETCH(QDate, start);
        QFETCH(QDate, end);
        QFETCH(QString, refusal);
        store_order(order(QStringLiteral("INV-1"), utc_at(2026, 3, 9, 12, 0), 250.0));
        ReportsScreen screen;
        screen.show();
        // A valid report comes first, so that a refusal has something to leave untouched.
        QVERIFY(!generate(screen, QDate(2026, 3, 9), QDate(2026, 3, 9)).seen);
        QCOMPARE(screen.report_model()->rowCount(), 1);

        const SeenMessageBox seen = generate(screen, start, end);
        // The accepted ranges end here; what follows is about refusals only.
        if (refusal.isEmpty()) {
            QVERIFY(!seen.seen);
            QCOMPARE(screen.lbl_total_orders->text(), QStringLiteral("Total Orders: 1"));
            return;
        }
        QVERIFY(seen.seen);
        QCOMPARE(seen.title, QStringLiteral("Invalid Range"));
        QCOMPARE(seen.icon, QMessageBox::Warning);
        QCOMPARE(seen.text, refusal);
        QCOMPARE(screen.report_model()->rowCount(), 1);
        QCOMPARE(screen.lbl_total_orders->text(), QStringLiteral("Total Orders: 1"));
        QCOMPARE(screen.lbl_total_revenue->text(), QStringLiteral("Total Revenue: \u20B9250.00"));
        QVERIFY(screen.btn_download->isEnabled());
    }

    void a_period_without_orders()
    {
        store_order(order(QStringLiteral("INV-1"), utc_at(2026, 3, 9, 12, 0), 250.0));
        ReportsScreen screen;
        screen.show();
        generate(screen, QDate(2026, 3, 9), QDate(2026, 3, 9));
        QVERIFY(screen.btn_download->isEnabled());
        // A valid range with no sales in it. Unlike a refused one, it replaces the earlier report,
        // sets the figures to zero and switches the download off.
        generate(screen, QDate(2026, 2, 1), QDate(2026, 2, 28));
        QCOMPARE(screen.report_model()->rowCount(), 0); // the earlier report's row is gone
        QVERIFY(screen.current_data().empty());
        QCOMPARE(screen.lbl_total_orders->text(), QStringLiteral("Total Orders: 0"));
        QCOMPARE(screen.lbl_total_revenue->text(), QStringLiteral("Total Revenue: \u20B90.00"));
        QVERIFY(!screen.btn_download->isEnabled());
    }

    // The page reads only on request: showing it again, or a new sale, changes nothing
    // until the next "Generate Report".
    void the_report_stays_until_the_next_one()
    {
        store_order(order(QStringLiteral("INV-1"), utc_at(2026, 3, 9, 12, 0), 250.0));
        ReportsScreen screen;
        screen.show();
        generate(screen, QDate(2026, 3, 9), QDate(2026, 3, 9));
        // Falls on the reported day, so a page that read again when shown would list it at once.
        store_order(order(QStringLiteral("INV-2"), utc_at(2026, 3, 9, 13, 0), 80.0));
        screen.hide();
        screen.show();
        QCOMPARE(screen.report_model()->rowCount(), 1);
        QCOMPARE(screen.lbl_total_revenue->text(), QStringLiteral("Total Revenue: \u20B9250.00"));
        // A plain click with the dates left as they are. The rows are checked straight after it,
        // so the report must be complete when the click returns: 250 + 80 = 330.
        QTest::mouseClick(screen.btn_generate, Qt::LeftButton);
        QCOMPARE(screen.report_model()->rowCount(), 2);
        QCOMPARE(screen.lbl_total_revenue->text(), QStringLiteral("Total Revenue: \u20B9330.00"));
    }

    // Every order of the period is listed and counted; only those not cancelled and paid,
    // fully or in part, add their whole grand total to the revenue.
    void lists_every_order_and_adds_the_paid_ones()
    {
        // The amounts are far enough apart to tell from the sum which orders went in: 100 + 48.5 =
        // 148.50. The cancelled order is marked as paid and is still left out, and the part-paid
        // one counts with its full 48.5. The April order is at midnight, the first moment outside
        // the period.
        store_order(order(QStringLiteral("INV-PAID"), utc_at(2026, 3, 2, 9, 15), 100.0));
        store_order(order(QStringLiteral("INV-CANCELLED"), utc_at(2026, 3, 3, 10, 0), 1000.0, vocab::kCancelled));
        store_order(order(QStringLiteral("INV-PENDING"), utc_at(2026, 3, 4, 11, 0), 2000.0, vocab::kNew, vocab::kPending));
        store_order(order(QStringLiteral("INV-PART"), utc_at(2026, 3, 5, 12, 30), 48.5, vocab::kPreparing,
                          vocab::kPartiallyPaid, vocab::kDineIn));
        store_order(order(QStringLiteral("INV-APRIL"), utc_at(2026, 4, 1, 0, 0), 7.0));
        ReportsScreen screen;
        screen.show();
        generate(screen, QDate(2026, 3, 1), QDate(2026, 3, 31));

        QCOMPARE(screen.report_model()->rowCount(), 4);
        // The newest order comes first: row 0 is 5 March and row 3 is 2 March, the reverse of the
        // order in which they were stored.
        QCOMPARE(row_texts(screen, 0), (QStringList{"2026-03-05 12:30", "INV-PART", "Dine In", "Preparing",
                                                    "Partially Paid", "\u20B948.50"}));
        QCOMPARE(row_texts(screen, 3), (QStringList{"2026-03-02 09:15", "INV-PAID", "Take Away", "Ready", "Paid",
                                                    "\u20B9100.00"}));
        QCOMPARE(data_texts(screen.current_data().at(1)), (QStringList{"2026-03-04 11:00", "INV-PENDING", "Take Away",
                                                                       "New", "Pending", "2000.00"}));
        QCOMPARE(screen.lbl_total_orders->text(), QStringLiteral("Total Orders: 4"));
        QCOMPARE(screen.lbl_total_revenue->text(), QStringLiteral("Total Revenue: \u20B9148.50"));
        QVERIFY(screen.btn_download->isEnabled());
    }

    void the_table_looks_like_a_report()
    {
        store_order(order(QStringLiteral("INV-1"), utc_at(2026, 3, 2, 9, 15), 100.0));
        store_order(order(QStringLiteral("INV-2"), utc_at(2026, 3, 2, 9, 16), 50.0));
        ReportsScreen screen;
        screen.show();
        generate(screen, QDate(2026, 3, 2), QDate(2026, 3, 2));
        ReportTableModel *model = screen.report_model();
        QStringList headers;
        for (int c = 0; c < model->columnCount(); ++c)
            headers << model->headerData(c, Qt::Horizontal).toString();
        QCOMPARE(headers, (QStringList{"Date", "Invoice No", "Order Type", "Status", "Payment", "Total"}));
        // The rows are numbered from 1 for the reader, so section 1 shows "2".
        QCOMPARE(model->headerData(1, Qt::Vertical).toString(), QStringLiteral("2"));
        QVERIFY(screen.table->verticalHeader()->isVisible());
        QVERIFY(screen.table->alternatingRowColors());
        QCOMPARE(screen.table->horizontalHeader()->sectionResizeMode(0), QHeaderView::Stretch);
        // The last cell of the second row stands for the rest in the checks of alignment and
        // editing.
        const QModelIndex cell = model->index(1, 5);
        QCOMPARE(model->data(cell, Qt::TextAlignmentRole).toInt(), int(Qt::AlignCenter));
        QVERIFY(!(model->flags(cell) & Qt::ItemIsEditable));
        QVERIFY(screen.table->editTriggers() == QAbstractItemView::NoEditTriggers);
    }

    // The period runs from 00:00 on the start date up to, but not including, 00:00 on the day
    // after the end date. The second row is 23:59:59.999999, one microsecond too early. The third
    // lies in the last second of the end date and would be lost if the period ended at 23:59:59
    // sharp.
    void period_bounds_data()
    {
        QTest::addColumn<Timestamp>("at");
        QTest::addColumn<bool>("inside");
        QTest::newRow("first moment of the start date") << utc_at(2026, 3, 10, 0, 0) << true;
        QTest::newRow("last second of the day before") << Timestamp{utc_at(2026, 3, 9, 23, 59, 59).usec + 999999} << false;
        QTest::newRow("23:59:59.5 on the end date") << Timestamp{utc_at(2026, 3, 12, 23, 59, 59).usec + 500000} << true;
        QTest::newRow("00:00:00 of the next day") << utc_at(2026, 3, 13, 0, 0) << false;
    }

    void period_bounds()
    {
        QFETCH(Timestamp, at);
        QFETCH(bool, inside);
        store_order(order(QStringLiteral("INV-EDGE"), at, 10.0));
        ReportsScreen screen;
        screen.show();
        // Three days, 10 to 12 March, with both dates included.
        generate(screen, QDate(2026, 3, 10), QDate(2026, 3, 12));
        QCOMPARE(screen.report_model()->rowCount(), inside ? 1 : 0);
    }

    // The dates stand for the stored UTC calendar: on a machine 5 h 30 min ahead of UTC, a
    // sale at 02:00 local time on 5 March is stored as 20:30 on 4 March and reported there.
    void stored_utc_times_are_compared_as_they_stand()
    {
        const QByteArray saved_tz = qgetenv("TZ");
        // In a POSIX TZ value the sign is reversed: -5:30 means ahead of UTC. The C library takes
        // up the change when tzset() is called.
        qputenv("TZ", "IST-5:30");
        tzset();
        const Timestamp sale = utc_at(2026, 3, 4, 20, 30);
        const CivilTime local = to_local_civil(sale);
        // Checks the set-up itself: 20:30 plus 5:30 is 02:00 on the next day, so the local date
        // and the stored date really differ.
        QCOMPARE(QList<int>({local.day, local.hour, local.minute}), QList<int>({5, 2, 0}));
        store_order(order(QStringLiteral("INV-NIGHT"), sale, 300.0));

        ReportsScreen screen;
        screen.show();
        generate(screen, QDate(2026, 3, 4), QDate(2026, 3, 4));
        // The answers are kept in variables and compared only after the time zone is back, because
        // a failing QCOMPARE would leave the function before it was restored. The date text has to
        // be read now, as the next report replaces the row.
        const int on_the_fourth = screen.report_model()->rowCount();
        const QString date_text = screen.report_model()->cell_text(0, 0);
        generate(screen, QDate(2026, 3, 5), QDate(2026, 3, 5));
        const int on_the_fifth = screen.report_model()->rowCount();

        // A null value means that TZ was not set at all, which is different from set but empty, so
        // it is removed again and not set to "".
        if (saved_tz.isNull())
            qunsetenv("TZ");
        else
            qputenv("TZ", saved_tz);
        tzset();
        QCOMPARE(on_the_fourth, 1);
        QCOMPARE(date_text, QStringLiteral("2026-03-04 20:30"));
        QCOMPARE(on_the_fifth, 0);
    }

    void a_failed_read_keeps_the_earlier_report()
    {
        store_order(order(QStringLiteral("INV-1"), utc_at(2026, 3, 9, 12, 0), 250.0));
        ReportsScreen screen;
        screen.show();
        generate(screen, QDate(2026, 3, 9), QDate(2026, 3, 9));
        {
            // The block ends this session before the page reads again.
            Session session = SessionLocal();
            session.execute_now(QStringLiteral("DROP TABLE orders"));
        }
        // The range is valid and differs from the first, so the page gets past its own date rules
        // and fails in the database.
        const SeenMessageBox seen = generate(screen, QDate(2026, 3, 1), QDate(2026, 3, 20));
        QVERIFY(seen.seen);
        QCOMPARE(seen.title, QStringLiteral("Database Error"));
        QCOMPARE(seen.icon, QMessageBox::Critical);
        // The page's own words followed by SQLite's message.
        QCOMPARE(seen.text, QStringLiteral("Failed to fetch report data: no such table: orders"));
        QCOMPARE(screen.report_model()->rowCount(), 1);
        QCOMPARE(screen.lbl_total_orders->text(), QStringLiteral("Total Orders: 1"));
        QVERIFY(screen.btn_download->isEnabled());
    }

    // The file of a two-order report, byte for byte: mark, header, the rows newest first,
    // a blank line, then the count and the revenue as the labels show them.
    void the_report_file_byte_for_byte()
    {
        store_order(order(QStringLiteral("INV-1001"), utc_at(2026, 3, 2, 9, 15), 100.0));
        // The comma and the quotes in the invoice number force CSV quoting: the field is put in
        // quotes and each quote inside is doubled, giving "INV,""1002""" in the file.
        store_order(order(QStringLiteral("INV,\"1002\""), utc_at(2026, 3, 2, 18, 40), 548.1, vocab::kPreparing,
                          vocab::kPartiallyPaid, vocab::kDineIn));
        ReportsScreen screen;
        screen.show();
        generate(screen, QDate(2026, 3, 1), QDate(2026, 3, 2));
        // A later change of the dates does not change what is saved.
        enter_date(screen.start_date, QDate(2026, 5, 1));

        QTemporaryDir out;
        const QString path = QDir(out.path()).filePath(QStringLiteral("march.csv"));
        const std::shared_ptr<Download> seen = download(screen, path);
        QVERIFY(seen->dialog_seen);
        QCOMPARE(seen->title, QStringLiteral("Save Report"));
        QCOMPARE(seen->filters, QStringList{QStringLiteral("CSV Files (*.csv)")});
        // The suggested name holds the moment of saving, so only its shape can be checked: eight
        // digits, an underscore and six digits.
        QVERIFY2(QRegularExpression(QStringLiteral("^sales_report_\\d{8}_\\d{6}\\.csv$")).match(seen->suggested).hasMatch(),
                 qPrintable(seen->suggested));
        QCOMPARE(seen->folder, QDir::currentPath());
        QVERIFY(seen->box.seen);
        QCOMPARE(seen->box.title, QStringLiteral("Success"));
        QCOMPARE(seen->box.icon, QMessageBox::Information);
        QCOMPARE(seen->box.text, QStringLiteral("Report downloaded successfully!"));

        // The text starts with the UTF-8 byte order mark, by which spreadsheet programs recognise
        // the encoding, needed here for the rupee sign. The revenue is 100 + 548.1, written with
        // two decimals as 648.10.
        const QByteArray expected = QByteArrayLiteral("\xEF\xBB\xBF")
                                    + "Date,Invoice No,Order Type,Status,Payment,Total\r\n"
                                      "2026-03-02 18:40,\"INV,\"\"1002\"\"\",Dine In,Preparing,Partially Paid,548.10\r\n"
                                      "2026-03-02 09:15,INV-1001,Take Away,Ready,Paid,100.00\r\n"
                                      "\r\n"
                                      ",,,,Total Orders:,2\r\n"
                                      ",,,,Total Revenue:,"
                                    + QStringLiteral("\u20B9648.10").toUtf8() + "\r\n";
        QCOMPARE(file_bytes(path), expected);
        // Five lines have text: the header, two orders and two totals. The blank line makes the
        // sixth line end counted next.
        QCOMPARE(QString::fromUtf8(file_bytes(path)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts).size(), 5);
        QCOMPARE(file_bytes(path).count("\r\n"), 6);
        // Hidden files are listed too, so a temporary file left behind would show up.
        QCOMPARE(QDir(out.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("march.csv")});
    }

    void cancelling_the_save_dialog_writes_nothing()
    {
        store_order(order(QStringLiteral("INV-1"), utc_at(2026, 3, 9, 12, 0), 250.0));
        ReportsScreen screen;
        screen.show();
        generate(screen, QDate(2026, 3, 9), QDate(2026, 3, 9));
        SeenMessageBox after;
        const std::shared_ptr<Download> seen = download(screen, QString());
        // With an empty path download() sets no watcher for a result box, so this one looks for a
        // message that comes after the dialog has closed.
        close_next_message_box(&after, 300);
        QTest::qWait(350);
        QVERIFY(seen->dialog_seen);
        QVERIFY(!after.seen);
        QVERIFY(!seen->box.seen);
    }

    void a_file_that_cannot_be_written_data()
    {
        // The first row names a folder that does not exist, the other two run into the size limit.
        // The reasons are the system's own texts for those two errors.
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("earlier_file");
        QTest::addColumn<bool>("disk_fills");
        QTest::addColumn<QString>("reason");
        QTest::newRow("folder gone") << "gone/report.csv" << false << false << "No such file or directory";
        QTest::newRow("disk fills, new name") << "report.csv" << false << true << "File too large";
        QTest::newRow("disk fills, earlier report") << "report.csv" << true << true << "File too large";
    }

    // The operator is told why, and the chosen name keeps what it held: never a
    // half-written report, nor a stray temporary file. A full disk is played by a limit
    // on the size of the files the program writes.
    void a_file_that_cannot_be_written()
    {
        QFETCH(QString, name);
        QFETCH(bool, earlier_file);
        QFETCH(bool, disk_fills);
        QFETCH(QString, reason);
        // Forty rows of about 50 bytes make some 2000 bytes, well past the limit of 512, so the
        // write must fail partway. The loop counter is also the minute of the sale and has to stay
        // below 60.
        for (int i = 0; i < 40; ++i)
            store_order(order(QStringLiteral("INV-%1").arg(i), utc_at(2026, 3, 9, 12, i), 250.0));
        ReportsScreen screen;
        screen.show();
        generate(screen, QDate(2026, 3, 9), QDate(2026, 3, 9));

        QTemporaryDir out;
        const QString path = QDir(out.path()).filePath(name);
        const QByteArray earlier = "the earlier report\r\n";
        // The file object closes at the end of the block, so the earlier text is on disk before
        // the dialog looks for the file and before the limit applies.
        if (earlier_file) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(earlier);
        }
        std::shared_ptr<Download> seen;
        {
            // The limit is held for this download only and lifted at the end of the block; a null
            // pointer means no limit. The checks and the second download need normal writing
            // again.
            std::unique_ptr<FileSizeLimit> limit = disk_fills ? std::make_unique<FileSizeLimit>(512) : nullptr;
            seen = download(screen, path);
        }
        // The question about replacing comes exactly when a file of that name was there.
        QCOMPARE(seen->replace_asked, earlier_file);
        QVERIFY(seen->box.seen);
        QCOMPARE(seen->box.title, QStringLiteral("Error"));
        QCOMPARE(seen->box.icon, QMessageBox::Critical);
        QCOMPARE(seen->box.text, QStringLiteral("Could not save file: ") + reason);
        // Hidden entries are included so that a leftover temporary file would be found.
        const QStringList left = QDir(out.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        if (earlier_file) {
            QCOMPARE(file_bytes(path), earlier);
            QCOMPARE(left, QStringList{QStringLiteral("report.csv")});
        } else {
            QVERIFY2(left.isEmpty(), qPrintable(left.join(QLatin1Char(' '))));
        }
        QCOMPARE(screen.current_data().size(), size_t(40)); // the report stays

        if (disk_fills) { // with room again the same name takes the whole report
            const std::shared_ptr<Download> again = download(screen, path);
            QCOMPARE(again->box.title, QStringLiteral("Success"));
            // 44 line ends: the header, 40 orders, the blank line and the two totals.
            QCOMPARE(file_bytes(path).count("\r\n"), 44);
        }
    }

    // Stored times in another form than the program writes still show as stored.
    void date_texts_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("shown");
        // Seconds are cut off, not rounded: 20:30:59.999999 is still shown as 20:30.
        QTest::newRow("usual form") << "2026-03-04 20:30:59.999999" << "2026-03-04 20:30";
        QTest::newRow("no fraction") << "2026-03-04 20:30:59" << "2026-03-04 20:30";
        QTest::newRow("short fraction") << "2026-03-04 07:05:00.5" << "2026-03-04 07:05";
        QTest::newRow("T between date and time") << "2026-03-04T20:30:00" << "2026-03-04 20:30";
        // A text that cannot be read as a time gives an empty cell, not an error.
        QTest::newRow("not a time") << "yesterday" << "";
    }

    void date_texts()
    {
        QFETCH(QString, stored);
        QFETCH(QString, shown);
        QCOMPARE(SalesReport::date_text(stored), shown);
    }

    void render_screenshot()
    {
        // Runs only on request: without the variable the test is skipped and writes nothing.
        const QString dir = qEnvironmentVariable("TAVOLIX_SCREENSHOT_DIR");
        if (dir.isEmpty())
            QSKIP("set TAVOLIX_SCREENSHOT_DIR to render the sales report");
        const QString types[] = {vocab::kDineIn, vocab::kTakeAway, vocab::kDelivery};
        // Statuses and payments are both picked with i % 5, so they form fixed pairs: the fourth
        // is cancelled but paid, the fifth new and pending. The types turn over every three orders
        // and mix with those pairs.
        const QString statuses[] = {vocab::kReady, vocab::kReady, vocab::kPreparing, vocab::kCancelled, vocab::kNew};
        const QString payments[] = {vocab::kPaid, vocab::kPaid, vocab::kPartiallyPaid, vocab::kPaid, vocab::kPending};
        for (int i = 0; i < 24; ++i) {
            // Sales are 5 hours and 731 seconds apart, 18731 seconds, the same step as in the
            // invoice numbers. The last of the 24 falls on 6 September, inside the reported month.
            // The qint64 cast keeps the product in 64 bits; 5 * 3600 * 1000000 alone is too large
            // for an int.
            const Timestamp at = Timestamp{utc_at(2026, 9, 1, 9, 0).usec + qint64(i) * 5 * 3600 * 1000000 + i * 731000000LL};
            store_order(order(QStringLiteral("INV-%1").arg(1788253200 + i * 18731), at, 120.0 + (i * 67) % 540 + 0.25 * (i % 4),
                              statuses[i % 5], payments[i % 5], types[i % 3]));
        }
        QWidget stack;
        stack.setStyleSheet(QStringLiteral("background-color: %1; color: %2;")
                                .arg(QString::fromLatin1(COLORS.main_bg), QString::fromLatin1(COLORS.text_dark)));
        auto *layout = new QVBoxLayout(&stack);
        layout->setContentsMargins(0, 0, 0, 0);
        // The page and the layout belong to the outer widget, which deletes them when it goes out
        // of scope.
        auto *screen = new ReportsScreen(&stack);
        layout->addWidget(screen);
        stack.resize(1116, 708);
        stack.show();
        generate(*screen, QDate(2026, 9, 1), QDate(2026, 9, 30));
        QCOMPARE(screen->report_model()->rowCount(), 24);
        // save() answers false when the picture cannot be written, for example when the folder
        // does not exist, and the test then fails.
        QVERIFY(stack.grab().save(QDir(dir).filePath(QStringLiteral("sales_report.png"))));
    }
};

// Creates the application object first and the test object after it, as widgets need; the moc
// output is included below because the class is defined in this .cpp file.
QTEST_MAIN(TestReports)
#include "test_reports.moc"
