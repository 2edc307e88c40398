/*
 * Fills the printing controls from the stored settings and the print server's queues, and turns
 * them back into one PrintSettings. values() is the single way out of the controls: store() and
 * print_test_page() both use it, so a test page goes to the printer shown on screen, saved or not.
 * The two printer lists are editable, so a name counts by its text, whether or not it is a listed
 * queue. The other lists carry their enum value as item data. The page owns the session given to
 * load() and store().
 */
#include "ui/settings_printing_group.h"

#include "services/printing/cups_client.h"
#include "services/printing/off_thread.h"
#include "services/printing/test_page.h"
#include "ui/message_boxes.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

using printing::Language;
using printing::PaperWidth;

// A list's entries become the queues; what the field shows stays as it was.
void offer(QComboBox *combo, const QStringList &queues)
{
    // Kept aside first, because clearing and refilling an editable list also overwrites its text,
    // leaving the first queue there. With "Old" shown and the queues A and B, findText() gives -1,
    // no entry is selected, and "Old" is put back.
    const QString text = combo->currentText();
    combo->clear();
    combo->addItems(queues);
    // No entry is current unless it is the text shown, so that choosing any entry takes.
    combo->setCurrentIndex(combo->findText(text));
    // Must come last: selecting index -1 empties the text. This is what keeps the name of a
    // printer that the server does not list at the moment.
    combo->setEditText(text);
}

// Selects the entry that carries the value. findData() gives -1 for a value no entry has, and
// max() turns that into 0, so the first entry, PDF or 80 mm, is shown and the list is never left
// without a selection.
void choose(QComboBox *combo, int value) { combo->setCurrentIndex(std::max(0, combo->findData(value))); }

} // namespace

SettingsPrintingGroup::SettingsPrintingGroup(QWidget *parent) : QGroupBox(QStringLiteral("Printing"), parent)
{
    setObjectName(QStringLiteral("printing"));
    auto *form = new QFormLayout(this);
    // The caption minus its colon becomes the accessible name, so "Paper Width:" is announced as
    // "Paper Width".
    const auto add_row = [this, form](const QString &label_text, QWidget *field) {
        field->setAccessibleName(label_text.chopped(1));
        auto *label = new QLabel(label_text, this);
        label->setBuddy(field);
        form->addRow(label, field);
    };
    const auto printer_list = [this] {
        auto *combo = new QComboBox(this);
        combo->setEditable(true);
        // A typed name stays plain text; pressing Enter does not add it to the list as though it
        // were a queue.
        combo->setInsertPolicy(QComboBox::NoInsert);
        return combo;
    };
    // Each entry holds its Language as a number. choose() finds entries by that number and
    // values() reads it back, so captions and their order can change without affecting what is
    // stored.
    const auto language_list = [this] {
        auto *combo = new QComboBox(this);
        combo->addItem(QStringLiteral("PDF"), int(Language::Pdf));
        combo->addItem(QStringLiteral("ESC/POS"), int(Language::EscPos));
        return combo;
    };

    receipt_printer = printer_list();
    add_row(QStringLiteral("Printer Name:"), receipt_printer);
    // Typing goes into the line edit, a widget of its own inside the list, so it is given the name
    // as well.
    receipt_printer->lineEdit()->setAccessibleName(QStringLiteral("Printer Name"));
    receipt_language = language_list();
    add_row(QStringLiteral("Printer Language:"), receipt_language);
    paper_width = new QComboBox(this);
    paper_width->addItem(QStringLiteral("80 mm"), int(PaperWidth::Mm80));
    paper_width->addItem(QStringLiteral("58 mm"), int(PaperWidth::Mm58));
    add_row(QStringLiteral("Paper Width:"), paper_width);
    kitchen_printer = printer_list();
    add_row(QStringLiteral("Kitchen Printer:"), kitchen_printer);
    kitchen_printer->lineEdit()->setAccessibleName(QStringLiteral("Kitchen Printer"));
    kitchen_language = language_list();
    add_row(QStringLiteral("Kitchen Printer Language:"), kitchen_language);
    station_printers = new QLineEdit(this);
    station_printers->setPlaceholderText(QStringLiteral("e.g. Bar=BarPrinter, Grill=GrillPrinter"));
    add_row(QStringLiteral("Station Printers:"), station_printers);
    open_drawer = new QCheckBox(QStringLiteral("Open the cash drawer on cash sales"), this);
    open_drawer->setAccessibleName(open_drawer->text());
    // The check box has its own caption, so the label side stays empty; adding it without a label
    // would stretch it across both columns instead of lining it up with the fields.
    form->addRow(QString(), open_drawer);
    test_page_btn = new QPushButton(QStringLiteral("Print Test Page"), this);
    test_page_btn->setObjectName(QStringLiteral("print_test_page"));
    test_page_btn->setCursor(Qt::PointingHandCursor);
    test_page_btn->setAccessibleName(test_page_btn->text());
    test_page_btn->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(test_page_btn, &QPushButton::clicked, this, &SettingsPrintingGroup::print_test_page);
    form->addRow(QString(), test_page_btn);
}

void SettingsPrintingGroup::load(Session &session)
{
    const printing::PrintSettings stored = printing::load_print_settings(session);
    // Refreshes the entries only. Both printer texts survive it, and the kitchen name is then
    // replaced by the stored one further down.
    list_queues();
    choose(receipt_language, int(stored.receipt_language));
    choose(paper_width, int(stored.paper));
    // Sets the text without needing a matching entry, so a stored name that is not among the
    // queues still appears; values() reads it back through currentText().
    kitchen_printer->setEditText(stored.kitchen_printer);
    choose(kitchen_language, int(stored.kitchen_language));
    open_drawer->setChecked(stored.open_drawer);
    station_printers->setText(stored.station_printers);
}

void SettingsPrintingGroup::list_queues()
{
    QStringList queues;
    // The work fills a local variable by reference and the next line reads it, so this relies on
    // run_off_thread() returning only when the work has finished. An empty answer empties both
    // lists but leaves the names in the fields.
    printing::run_off_thread([&queues] { queues = printing::CupsConnection().queue_names(); });
    offer(receipt_printer, queues);
    offer(kitchen_printer, queues);
}

printing::PrintSettings SettingsPrintingGroup::values() const
{
    printing::PrintSettings v;
    // Surrounding spaces are dropped, so " Till " becomes "Till" and a name made only of spaces
    // counts as empty, which print_test_page() then refuses.
    v.receipt_printer = receipt_printer->currentText().trimmed();
    v.receipt_language = Language(receipt_language->currentData().toInt());
    v.paper = PaperWidth(paper_width->currentData().toInt());
    v.kitchen_printer = kitchen_printer->currentText();
    v.kitchen_language = Language(kitchen_language->currentData().toInt());
    v.open_drawer = open_drawer->isChecked();
    v.station_printers = station_printers->text();
    return v;
}

void SettingsPrintingGroup::store(Session &session) const { printing::store_print_settings(session, values()); }

void SettingsPrintingGroup::print_test_page()
{
    const printing::PrintSettings v = values();
    if (v.receipt_printer.isEmpty()) {
        show_message(this, QMessageBox::Warning, QStringLiteral("Print Error"),
                     QStringLiteral("Type or choose a printer name first."));
        return;
    }
    // One request is sent, built from the receipt printer's name, language and paper width; the
    // outcome of the delivery is turned into the title and text of the message. Only the icon is
    // chosen here.
    const printing::TestPageAnswer answer = printing::test_page_answer(
        v.receipt_printer,
        printing::deliver({printing::test_page_request(v.receipt_printer, v.receipt_language, v.paper)}));
    show_message(this, answer.printed ? QMessageBox::Information : QMessageBox::Warning, answer.title, answer.text);
}

#include "moc_settings_printing_group.cpp"
