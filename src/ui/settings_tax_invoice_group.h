#pragma once

#include "services/tax_invoice.h"

#include <QGroupBox>

class QCheckBox;
class QComboBox;
class QLineEdit;
class Session;

// The settings page's "Tax invoice" group: the GSTIN, the address and phone printed
// under the shop name, the two switches that choose a tax invoice or a bill of supply,
// and how invoices are numbered. It only shows and collects texts; the checks and the
// storing are the tax-invoice service's.
class SettingsTaxInvoiceGroup : public QGroupBox
{
    Q_OBJECT

public:
    explicit SettingsTaxInvoiceGroup(QWidget *parent = nullptr);

    void show_values(const TaxInvoiceSettings &values);
    TaxInvoiceSettings values() const;

    QLineEdit *gstin = nullptr;
    QLineEdit *address_line1 = nullptr;
    QLineEdit *address_line2 = nullptr;
    QLineEdit *phone = nullptr;
    QCheckBox *tax_invoice = nullptr;
    QCheckBox *composition = nullptr;
    QComboBox *numbering = nullptr;
    QLineEdit *invoice_prefix = nullptr;
};
