/*
 * Builds the settings page and moves values between its fields and the store. Each time the page
 * is shown it reads all groups through one session, which replaces edits that were not saved.
 * Saving collects the fields, asks each check for a refusal, and only then opens a session in
 * which the groups queue their changes before a single commit. The shop's own fields are handled
 * here, while the printing, tax invoice and kitchen groups read and fill their own controls. After
 * the commit the cached currency symbol is dropped and the main window gets the new shop name.
 */
#include "ui/settings_screen.h"

#include "database/db.h"
#include "services/settings_service.h"
#include "services/tax_invoice.h"
#include "ui/database_error_box.h"
#include "ui/message_boxes.h"
#include "ui/main_window.h"
#include "ui/settings_tax_invoice_group.h"
#include "ui/settings_printing_group.h"
#include "ui/settings_kitchen_group.h"
#include "utils/constants.h"
#include "utils/settings_manager.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QShowEvent>
#include <QVBoxLayout>

#include <algorithm>
#include <initializer_list>

namespace {

// The page's one style sheet; its rules name their widgets, so the message boxes opened
// from the page keep their own looks.
QString page_style()
{
    // Each literal is filled by its own arg() call before the pieces are joined, so %1 is the dark
    // text colour in the first piece and a button colour in the later ones. The group box is bold
    // for the sake of its title; labels and check boxes are set back to normal because they would
    // otherwise inherit it.
    return QStringLiteral("QScrollArea#settings_scroll, QWidget#settings_content { background: transparent; }"
                          " QLabel#settings_title { color: %1; }"
                          " QGroupBox QLabel { color: %1; background: transparent; font-weight: normal; }"
                          " QGroupBox { font-weight: bold; padding-top: 20px; color: %1; }"
                          " QGroupBox QCheckBox { font-weight: normal; color: %1; background: transparent; }"
                          " QGroupBox QCheckBox::indicator { width: 16px; height: 16px; border: 1px solid #999;"
                          " border-radius: 3px; background: white; }"
                          " QGroupBox QCheckBox::indicator:checked { background: %2; border-color: %2; }")
               .arg(looks::colour(COLORS.text_dark), looks::colour(COLORS.btn_cash))
           + QLatin1Char(' ') + looks::input_field(3, true, QStringLiteral("QGroupBox QLineEdit, QGroupBox QComboBox"))
           + QStringLiteral(" QPushButton#print_test_page { background-color: %1; color: white; font-weight: bold; "
                            "border: none; border-radius: 5px; padding: 8px 16px; }")
                 .arg(looks::colour(COLORS.btn_upi))
           + QStringLiteral(" QPushButton#save_settings { background-color: %1; color: white; font-weight: bold; "
                            "border: none; border-radius: 5px; }")
                 .arg(looks::colour(COLORS.btn_cash));
}

// Each group's form sizes its label column to its own labels; one width for all of them
// starts the fields of every group at one line.
void align_label_columns(std::initializer_list<QGroupBox *> groups)
{
    // Works in two passes, since the widest label is known only after every group has been
    // measured. With labels of 90, 140 and 120 pixels, all three end up at least 140 wide. Rows
    // must be in place before the call; labels added later are not measured.
    QList<QLabel *> labels;
    int widest = 0;
    for (QGroupBox *group : groups) {
        // Null when a group is laid out by something other than a form; the loop condition then
        // skips that group.
        auto *form = qobject_cast<QFormLayout *>(group->layout());
        for (int row = 0; form && row < form->rowCount(); ++row) {
            QLayoutItem *item = form->itemAt(row, QFormLayout::LabelRole);
            // Rows without a caption, such as the drawer check box and the test page button, have
            // no label here and are passed over.
            if (auto *label = item ? qobject_cast<QLabel *>(item->widget()) : nullptr) {
                label->ensurePolished(); // measured in the page's font, not the group's bold one
                widest = std::max(widest, label->sizeHint().width());
                labels << label;
            }
        }
    }
    for (QLabel *label : labels)
        label->setMinimumWidth(widest);
}

} // namespace

SettingsScreen::SettingsScreen(QWidget *parent) : QWidget(parent) { setup_ui(); }

void SettingsScreen::setup_ui()
{
    // Set before the groups are built and their labels measured, because the sheet decides the
    // font weight that the label widths depend on.
    setStyleSheet(page_style());
    // The groups are taller than a counter screen of 768 rows: the page scrolls.
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("settings_scroll"));
    // The content follows the width of the visible area and grows downwards, which is why the
    // horizontal scroll bar can stay off. Without this the content would keep its own size instead
    // of filling the page.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *content = new QWidget(scroll);
    content->setObjectName(QStringLiteral("settings_content"));
    scroll->setWidget(content);
    // Together with the transparent rules in the sheet this lets the page's own background show
    // through; a scroll area otherwise paints one behind its content.
    scroll->viewport()->setAutoFillBackground(false);
    outer->addWidget(scroll);
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(40, 40, 40, 40);

    auto *title = new QLabel(QStringLiteral("System Settings"), this);
    title->setObjectName(QStringLiteral("settings_title"));
    title->setFont(main_font(FONTS.sizes.h1, true));
    layout->addWidget(title);

    auto *group = new QGroupBox(QStringLiteral("General Configuration"), this);
    group->setObjectName(QStringLiteral("general_configuration"));
    auto *form = new QFormLayout(group);
    // Adds one captioned text field to the general group and returns it. The accessible name is
    // the caption without its last character: "GST Percentage (%):" becomes "GST Percentage (%)".
    const auto add_field = [group, form](const QString &label_text) {
        auto *field = new QLineEdit(group);
        field->setAccessibleName(label_text.chopped(1));
        auto *label = new QLabel(label_text, group);
        label->setBuddy(field);
        form->addRow(label, field);
        return field;
    };
    shop_name = add_field(QStringLiteral("Shop Name:"));
    gst_pct = add_field(QStringLiteral("GST Percentage (%):"));
    currency_symbol = add_field(QStringLiteral("Currency Symbol:"));
    layout->addWidget(group);
    layout->addSpacing(10);
    printing = new SettingsPrintingGroup(this);
    // Not a field of its own but the line edit inside the printing group's receipt printer list,
    // so the group has to be built first. Text set through this pointer is the text that the
    // group's values() reads.
    printer_name = printing->receipt_printer->lineEdit();
    layout->addWidget(printing);

    layout->addSpacing(10);
    tax_invoice_group = new SettingsTaxInvoiceGroup(this);
    layout->addWidget(tax_invoice_group);

    layout->addSpacing(10);
    kitchen_group = new SettingsKitchenGroup(this);
    layout->addWidget(kitchen_group);
    // Called once all four groups have their rows, so that one width can serve them all.
    align_label_columns({group, printing, tax_invoice_group, kitchen_group});

    layout->addSpacing(20);
    auto *actions = new QHBoxLayout();
    actions->addStretch();
    auto *save = new QPushButton(QStringLiteral("Save Settings"), this);
    save->setObjectName(QStringLiteral("save_settings"));
    save->setFixedSize(150, 40);
    save->setCursor(Qt::PointingHandCursor);
    connect(save, &QPushButton::clicked, this, &SettingsScreen::save_settings);
    actions->addWidget(save);
    layout->addLayout(actions);
    // Spare height collects below the button instead of spreading the groups apart.
    layout->addStretch();
}

// Loads before the base class handles the event, so the fields already hold the stored values when
// the page appears.
void SettingsScreen::showEvent(QShowEvent *event)
{
    load_settings();
    QWidget::showEvent(event);
}

void SettingsScreen::load_settings()
{
    try {
        ShopSettings values;
        TaxInvoiceSettings tax_values;
        {
            // One session serves all four reads and ends with this block. The shop and tax values
            // are only collected here and shown afterwards, while the printing and kitchen groups
            // fill their fields as they read.
            Session session = SessionLocal();
            values = SettingsService::load(session);
            tax_values = tax_invoice::load(session);
            printing->load(session);
            kitchen_group->load(session);
        }
        tax_invoice_group->show_values(tax_values);
        shop_name->setText(values.shop_name);
        printer_name->setText(values.printer_name);
        gst_pct->setText(values.gst_percentage);
        currency_symbol->setText(values.currency_symbol);
    } catch (const DatabaseError &error) {
        show_database_error(this, error);
    }
}

void SettingsScreen::save_settings()
{
    // The values are given by position, so this order has to match the members of ShopSettings:
    // shop name, printer, GST, currency. Both sets are taken from the fields once, and the checks
    // and the save use the same copies.
    const ShopSettings values{shop_name->text(), printer_name->text(), gst_pct->text(), currency_symbol->text()};
    const TaxInvoiceSettings tax_values = tax_invoice_group->values();
    // The checks run in turn and stop at the first refusal, so the user sees one reason at a time:
    // with a bad GST value and bad kitchen limits, only the GST message appears. All of this
    // happens before a session is opened, so a refused save changes nothing in the store.
    QString refusal = SettingsService::gst_refusal(values.gst_percentage);
    if (refusal.isEmpty())
        refusal = tax_invoice::refusal(tax_values);
    if (refusal.isEmpty())
        refusal = kitchen_group->refusal();
    if (!refusal.isEmpty()) {
        show_message(this, QMessageBox::Warning, QStringLiteral("Invalid Input"), refusal);
        return;
    }
    try {
        Session session = SessionLocal(); // closed, and the unsaved changes dropped, on a failure too
        printing->store(session);
        tax_invoice::save(session, tax_values);
        kitchen_group->store(session);
        // Has to stay the last of the four, because it is the one that commits; changes queued
        // after it would not be part of that commit.
        SettingsService::save(session, values); // commits every group together
    } catch (const DatabaseError &error) {
        show_database_error(this, error);
        return;
    }
    // Reached only after a successful commit. Without it, get_currency_symbol() could go on
    // handing out the symbol from before the save.
    clear_currency_cache();
    // window() gives the top-level widget the page sits in. The cast is null when that is not the
    // main window, and there is then no shop name to update.
    if (auto *main_window = qobject_cast<MainWindow *>(window()))
        main_window->update_shop_name(values.shop_name);
    show_message(this, QMessageBox::Information, QStringLiteral("Success"),
                 QStringLiteral("Settings saved successfully!"));
}

#include "moc_settings_screen.cpp"
