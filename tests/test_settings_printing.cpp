// The settings page's "Printing" group against a private print server: the queues on
// offer, the choices stored and shown again, and "Print Test Page".

#include "database/db.h"
#include "support/escpos_reader.h"
#include "support/pdf_text.h"
#include "support/print_server.h"
#include "support/setting_rows.h"
#include "support/widget_test.h"
#include "ui/settings_printing_group.h"
#include "ui/settings_screen.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMap>
#include <QPushButton>
#include <QtTest>

namespace {

// Works the printing choices of the settings page with simulated keys and clicks, then checks the
// result in three places: the widgets, the stored Setting rows and the jobs that a local print
// server received. Each case starts its own PrintServer and adds the queues before it builds a
// SettingsScreen. The helpers choose list entries, press buttons and answer the message box that
// follows. Stored values are read back through a separate session, so they come from the database
// and not from the page.
QMap<QString, QString> stored_settings()
{
    Session session = SessionLocal();
    QMap<QString, QString> rows;
    // A NULL value is turned into an empty string here, so in this map NULL, empty text and a
    // missing key all read as empty.
    for (const Setting &s : session.query<Setting>().all())
        rows.insert(s.key, s.value.value_or(QString()));
    return rows;
}

QStringList entries(const QComboBox *combo)
{
    QStringList out;
    for (int i = 0; i < combo->count(); ++i)
        out << combo->itemText(i);
    return out;
}

// Opens the list and picks the entry with that text, as the operator does.
void pick(QComboBox *combo, const QString &text)
{
    combo->setFocus();
    const int index = combo->findText(text);
    // The check also protects the loops below: with index -1 the last one could never end, because
    // Up stops at entry 0.
    QVERIFY2(index >= 0, qPrintable(text));
    if (combo->currentIndex() < 0)
        QTest::keyClick(combo, Qt::Key_Down);
    // At most one of the two loops runs, and none if the entry is already current. From entry 0 to
    // entry 2, for example, takes two Down presses. The list has to be enabled, since a key that
    // moves nothing would leave the loop running.
    while (combo->currentIndex() < index)
        QTest::keyClick(combo, Qt::Key_Down);
    while (combo->currentIndex() > index)
        QTest::keyClick(combo, Qt::Key_Up);
}

SeenMessageBox click_and_answer(QPushButton *button)
{
    SeenMessageBox seen;
    // This has to come before the click: a modal box opened by the click keeps mouseClick from
    // returning until the box is dismissed.
    close_next_message_box(&seen, 15000);
    QTest::mouseClick(button, Qt::LeftButton);
    return seen;
}

// Searches all descendants for the exact label and gives nullptr when none has it, so a new
// wording on the button has to be repeated here.
QPushButton *save_button(QWidget *screen)
{
    for (QPushButton *b : screen->findChildren<QPushButton *>())
        if (b->text() == QLatin1String("Save Settings"))
            return b;
    return nullptr;
}

} // namespace

class TestSettingsPrinting : public WidgetTest
{
    Q_OBJECT

public:
    TestSettingsPrinting() : WidgetTest(Start::Seeded) {}

private Q_SLOTS:
    // A fresh store shows the defaults, which keep the receipt in the viewer; the save
    // stores what was chosen, and the page shows it again.
    void choices_are_stored_and_shown_again()
    {
        PrintServer server;
        QVERIFY2(server.running() && server.add_queue(QStringLiteral("Counter")) && server.add_queue(QStringLiteral("Kitchen")),
                 qPrintable(server.error()));
        {
            // The inner scope destroys this screen before the rows are read and the second screen
            // is built, so what the second one shows cannot be left over from these widgets.
            SettingsScreen screen;
            screen.show();
            SettingsPrintingGroup *group = screen.printing;
            QCOMPARE(group->title(), QStringLiteral("Printing"));
            QCOMPARE(entries(group->receipt_printer), (QStringList{"Counter", "Kitchen"}));
            QCOMPARE(entries(group->kitchen_printer), (QStringList{"Counter", "Kitchen"}));
            // POS-58 is neither of the two queues: the field can show a name that the list does
            // not offer.
            QCOMPARE(screen.printer_name->text(), QStringLiteral("POS-58"));
            QCOMPARE(group->receipt_language->currentText(), QStringLiteral("PDF"));
            QCOMPARE(group->paper_width->currentText(), QStringLiteral("80 mm"));
            QCOMPARE(group->kitchen_printer->currentText(), QString());
            QVERIFY(!group->open_drawer->isChecked());

            pick(group->receipt_printer, QStringLiteral("Counter"));
            pick(group->receipt_language, QStringLiteral("ESC/POS"));
            pick(group->paper_width, QStringLiteral("58 mm"));
            // The kitchen printer is typed and not picked, so the case covers both ways of
            // entering a name.
            type_into(group->kitchen_printer->lineEdit(), QStringLiteral("Kitchen"));
            pick(group->kitchen_language, QStringLiteral("ESC/POS"));
            // A check box reacts only to clicks on its indicator or label, and the centre of a
            // stretched one can lie beyond both. The click is therefore aimed at the left edge, at
            // half the height.
            QTest::mouseClick(group->open_drawer, Qt::LeftButton, {}, QPoint(8, group->open_drawer->height() / 2));
            QCOMPARE(click_and_answer(save_button(&screen)).text, QStringLiteral("Settings saved successfully!"));
        }
        const QMap<QString, QString> rows = stored_settings();
        QCOMPARE(rows.value(QStringLiteral("printer_name")), QStringLiteral("Counter"));
        QCOMPARE(rows.value(QStringLiteral("printer_language")), QStringLiteral("ESC/POS"));
        // The unit belongs to the display only: "58 mm" in the list is stored as "58", and shown
        // with its unit again below.
        QCOMPARE(rows.value(QStringLiteral("paper_width")), QStringLiteral("58"));
        QCOMPARE(rows.value(QStringLiteral("kitchen_printer_name")), QStringLiteral("Kitchen"));
        QCOMPARE(rows.value(QStringLiteral("kitchen_printer_language")), QStringLiteral("ESC/POS"));
        QCOMPARE(rows.value(QStringLiteral("open_cash_drawer")), QStringLiteral("true"));

        SettingsScreen again;
        again.show();
        QCOMPARE(again.printer_name->text(), QStringLiteral("Counter"));
        QCOMPARE(again.printing->receipt_language->currentText(), QStringLiteral("ESC/POS"));
        QCOMPARE(again.printing->paper_width->currentText(), QStringLiteral("58 mm"));
        QCOMPARE(again.printing->kitchen_printer->currentText(), QStringLiteral("Kitchen"));
        QCOMPARE(again.printing->kitchen_language->currentText(), QStringLiteral("ESC/POS"));
        QVERIFY(again.printing->open_drawer->isChecked());
    }

    void print_test_page_data()
    {
        QTest::addColumn<QString>("printer");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("said"); // title: text
        QTest::newRow("ESC/POS queue") << "Counter" << "ESC/POS" << "Success: The test page went to 'Counter'.";
        QTest::newRow("PDF queue") << "Counter" << "PDF" << "Success: The test page went to 'Counter'.";
        // Names are typed into the field, which is how one that no queue has can reach the print
        // step.
        QTest::newRow("no such queue") << "Nowhere" << "PDF" << "Print Error: Printer 'Nowhere' not found.";
        QTest::newRow("no name") << "" << "PDF" << "Print Error: Type or choose a printer name first.";
    }

    // The sample goes to the printer typed in the field, in the chosen language, with
    // the rupee sign; the box says what happened.
    void print_test_page()
    {
        QFETCH(QString, printer);
        QFETCH(QString, language);
        QFETCH(QString, said);
        PrintServer server;
        QVERIFY2(server.running() && server.add_queue(QStringLiteral("Counter")), qPrintable(server.error()));
        SettingsScreen screen;
        screen.show();
        type_into(screen.printer_name, printer);
        pick(screen.printing->receipt_language, language);
        const SeenMessageBox seen = click_and_answer(screen.printing->test_page_btn);
        // Title and text are joined so that one data column checks both, as in "Success" and "The
        // test page went to 'Counter'."
        QCOMPARE(seen.title + QStringLiteral(": ") + seen.text, said);
        // In the two error rows the only queue must stay empty, so a wrong or missing name does
        // not end up on another printer.
        if (printer != QLatin1String("Counter")) {
            QCOMPARE(server.jobs(QStringLiteral("Counter")).size(), 0);
            return;
        }
        // The job may reach the server after the box was answered, and first() needs a list that
        // is not empty.
        QVERIFY(server.wait_for_jobs(QStringLiteral("Counter"), 1));
        const QByteArray job = server.jobs(QStringLiteral("Counter")).first();
        if (language == QLatin1String("PDF")) {
            const QString text = pdf_bytes_text(job);
            QVERIFY2(text.contains(QStringLiteral("Printer Test Page")) && text.contains(QStringLiteral("\u20B91234.50")),
                     qPrintable(text));
        } else {
            // Here the sample arrives as a raster image, so its words cannot be searched as in the
            // PDF branch; the command sequence and the width are checked instead.
            const EscPosReading reading = read_escpos(job);
            QVERIFY2(reading.ok, qPrintable(reading.error));
            QCOMPARE(reading.commands, (QStringList{"raster", "feed 4", "cut 1"}));
            // The case never touches the paper width, so this is the width for the default of 80
            // mm.
            QCOMPARE(reading.width_dots, 576);
        }
        QVERIFY(stored_settings().value(QStringLiteral("printer_name")).isEmpty()); // a test page stores nothing
    }
};

QTEST_MAIN(TestSettingsPrinting)
#include "test_settings_printing.moc"
