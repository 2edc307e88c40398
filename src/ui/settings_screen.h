#pragma once

#include <QWidget>

class QLineEdit;
class SettingsTaxInvoiceGroup;
class SettingsPrintingGroup;
class QShowEvent;
class SettingsKitchenGroup;

// The "System Settings" page: the shop name, GST percentage and currency symbol, and
// the printing group with the printer name, read from the store each time the page is
// shown and stored together on "Save Settings". It keeps nothing but its fields.
class SettingsScreen : public QWidget
{
    Q_OBJECT

public:
    explicit SettingsScreen(QWidget *parent = nullptr);

    QLineEdit *shop_name = nullptr;
    QLineEdit *printer_name = nullptr; // the receipt printer's field of the printing group
    QLineEdit *gst_pct = nullptr;
    QLineEdit *currency_symbol = nullptr;
    SettingsTaxInvoiceGroup *tax_invoice_group = nullptr;
    SettingsPrintingGroup *printing = nullptr;
    SettingsKitchenGroup *kitchen_group = nullptr;

public Q_SLOTS:
    void load_settings();
    void save_settings();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void setup_ui();
};
