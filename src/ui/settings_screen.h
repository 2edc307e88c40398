#pragma once

#include <QWidget>

class QLineEdit;
class QShowEvent;
class SettingsKitchenGroup;

// The "System Settings" page: the shop name, printer name, GST percentage and currency
// symbol, read from the store each time the page is shown and stored together on
// "Save Settings". It keeps nothing but the texts of its four fields.
class SettingsScreen : public QWidget
{
    Q_OBJECT

public:
    explicit SettingsScreen(QWidget *parent = nullptr);

    QLineEdit *shop_name = nullptr;
    QLineEdit *printer_name = nullptr;
    QLineEdit *gst_pct = nullptr;
    QLineEdit *currency_symbol = nullptr;
    SettingsKitchenGroup *kitchen_group = nullptr;

public Q_SLOTS:
    void load_settings();
    void save_settings();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void setup_ui();
};
