/*
 * Builds the form rows in the constructor and copies the tax-invoice settings between the
 * service's struct and the widgets. show_values fills the widgets and values reads them back,
 * field for field, so a new setting needs a widget and a line in both. Texts pass through as
 * typed, without trimming.
 */
#include "ui/settings_tax_invoice_group.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>

namespace {
const QString kTimeNumbering = QStringLiteral("Time (prefix and seconds)");
const QString kSerialNumbering = QStringLiteral("Serial (prefix, financial year, number)");
} // namespace

SettingsTaxInvoiceGroup::SettingsTaxInvoiceGroup(QWidget *parent) : QGroupBox(QStringLiteral("Tax invoice"), parent)
{
    setObjectName(QStringLiteral("tax_invoice_group"));
    auto *form = new QFormLayout(this);
    // The last character is dropped for the accessible name, so "GSTIN:" is announced as "GSTIN";
    // a label passed here therefore has to end in its colon. The buddy link ties the label to its
    // field.
    const auto labelled = [this, form](const QString &label_text, QWidget *field) {
        field->setAccessibleName(label_text.chopped(1));
        auto *label = new QLabel(label_text, this);
        label->setBuddy(field);
        form->addRow(label, field);
    };
    const auto add_field = [this, &labelled](const QString &label_text, const QString &placeholder = QString()) {
        auto *field = new QLineEdit(this);
        field->setPlaceholderText(placeholder);
        labelled(label_text, field);
        return field;
    };
    gstin = add_field(QStringLiteral("GSTIN:"), QStringLiteral("e.g. 29AAGCB7383J1Z4"));
    // The limit fits the fifteen characters of the example above, and QLineEdit also cuts longer
    // text that show_values sets.
    gstin->setMaxLength(15);
    address_line1 = add_field(QStringLiteral("Address Line 1:"));
    address_line2 = add_field(QStringLiteral("Address Line 2:"));
    phone = add_field(QStringLiteral("Phone:"));

    tax_invoice = new QCheckBox(QStringLiteral("Tax invoice"), this);
    tax_invoice->setToolTip(QStringLiteral("Print a tax invoice with CGST and SGST lines"));
    form->addRow(QString(), tax_invoice);
    composition = new QCheckBox(QStringLiteral("Composition scheme"), this);
    composition->setToolTip(QStringLiteral("Print a bill of supply and charge no GST"));
    form->addRow(QString(), composition);

    numbering = new QComboBox(this);
    // The order counts: index 0 is time numbering and index 1 is serial, which show_values and
    // values both rely on.
    numbering->addItems({kTimeNumbering, kSerialNumbering});
    labelled(QStringLiteral("Invoice Numbering:"), numbering);
    invoice_prefix = add_field(QStringLiteral("Invoice Prefix:"));
}

void SettingsTaxInvoiceGroup::show_values(const TaxInvoiceSettings &values)
{
    gstin->setText(values.gstin);
    address_line1->setText(values.address_line1);
    address_line2->setText(values.address_line2);
    phone->setText(values.phone);
    tax_invoice->setChecked(values.tax_invoice);
    composition->setChecked(values.composition);
    numbering->setCurrentIndex(values.serial_numbers ? 1 : 0);
    invoice_prefix->setText(values.invoice_prefix);
}

TaxInvoiceSettings SettingsTaxInvoiceGroup::values() const
{
    TaxInvoiceSettings values;
    values.gstin = gstin->text();
    values.address_line1 = address_line1->text();
    values.address_line2 = address_line2->text();
    values.phone = phone->text();
    values.tax_invoice = tax_invoice->isChecked();
    values.composition = composition->isChecked();
    // An index other than 1, including the -1 of an empty selection, gives time numbering.
    values.serial_numbers = numbering->currentIndex() == 1;
    values.invoice_prefix = invoice_prefix->text();
    return values;
}

#include "moc_settings_tax_invoice_group.cpp"
