#pragma once

#include "services/printing/print_settings.h"

#include <QGroupBox>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class Session;

// The "Printing" group of the settings page: the receipt printer (the setting
// printer_name) and the kitchen printer, each picked from the print server's queues or
// typed, with its language; the paper width; the cash drawer switch; and "Print Test
// Page", which prints a sample on the receipt printer and says how it went.
class SettingsPrintingGroup : public QGroupBox
{
    Q_OBJECT

public:
    explicit SettingsPrintingGroup(QWidget *parent = nullptr);

    QComboBox *receipt_printer = nullptr; // its line edit is the page's printer_name field
    QComboBox *receipt_language = nullptr;
    QComboBox *paper_width = nullptr;
    QComboBox *kitchen_printer = nullptr;
    QLineEdit *station_printers = nullptr;
    QComboBox *kitchen_language = nullptr;
    QCheckBox *open_drawer = nullptr;
    QPushButton *test_page_btn = nullptr;

    // Shows the stored settings (but printer_name, which the page fills) and lists the
    // print server's queues in both printer lists.
    void load(Session &session);
    // Queues the group's settings in `session`; the page commits them with its own.
    void store(Session &session) const;

    printing::PrintSettings values() const;

public Q_SLOTS:
    void print_test_page();

private:
    void list_queues();
};
