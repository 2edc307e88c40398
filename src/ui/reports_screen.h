#pragma once

#include "services/sales_report.h"

#include <QWidget>

#include <vector>

class QDateEdit;
class QLabel;
class QPushButton;
class QTableView;
class ReportTableModel;
class ShiftPanel;

// The "Sales Report" page: the orders of a period of at most 31 days in a table, their
// count and revenue, and the report saved as a CSV file. The report is made only when
// asked for; the page does not reload when it is shown, and the report, its figures and
// "Download CSV" stay those of the last generated report.
class ReportsScreen : public QWidget
{
    Q_OBJECT

public:
    explicit ReportsScreen(QWidget *parent = nullptr);

    // The rows of the last generated report, exactly as they go into the file.
    const std::vector<ReportRow> &current_data() const;
    ReportTableModel *report_model() const { return model_; }

    QDateEdit *start_date = nullptr;
    QDateEdit *end_date = nullptr;
    QPushButton *btn_generate = nullptr;
    QPushButton *btn_download = nullptr;
    QLabel *lbl_total_orders = nullptr;
    QLabel *lbl_total_revenue = nullptr;
    QTableView *table = nullptr;
    ShiftPanel *shift_panel = nullptr;

public Q_SLOTS:
    void generate_report();
    void download_report();

private:
    void setup_ui();
    QDateEdit *date_field(const QString &label_text, const QDate &date, QLayout *row);

    ReportTableModel *model_ = nullptr;
};
