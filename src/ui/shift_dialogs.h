#pragma once

#include "services/shift_service.h"

#include <QDialog>

#include <vector>

class QLineEdit;
class QTableWidget;

// Asks for an amount of cash ("Open Shift": the opening float; "Close Shift": the counted
// cash). It ends accepted only with an amount the shift service accepts; a refused one is
// told in an "Invalid Input" box and the dialog stays open.
class ShiftAmountDialog : public QDialog
{
    Q_OBJECT

public:
    ShiftAmountDialog(QWidget *parent, const QString &title, const QString &label, const QString &what);

    double value() const;
    QLineEdit *amount_input = nullptr;

public Q_SLOTS:
    void confirm();

private:
    QString what_;
};

// An X or Z report: its lines, and buttons to print it on the till roll, save it as PDF
// or CSV, or close it.
class ShiftReportDialog : public QDialog
{
    Q_OBJECT

public:
    ShiftReportDialog(QWidget *parent, const QString &title, std::vector<ReportLine> lines, const QString &file_stem);

    const std::vector<ReportLine> &lines() const { return lines_; }
    QTableWidget *table = nullptr;

public Q_SLOTS:
    void print_report();
    void save_pdf();
    void save_csv();

private:
    std::vector<ReportLine> lines_;
    QString file_stem_;
};

// The closed shifts, newest first, each with its figures and a "Reprint" of its Z report.
class ShiftListDialog : public QDialog
{
    Q_OBJECT

public:
    explicit ShiftListDialog(QWidget *parent);

    QTableWidget *table = nullptr;

private:
    std::vector<Shift> shifts_;
};

// The steps an operator takes with shifts, from the reports page or the till; each one
// reports what happened in a box and returns whether the store changed.
namespace shift_actions {
bool open_shift(QWidget *parent);
void show_x_report(QWidget *parent);
bool close_shift(QWidget *parent);
void show_closed_shifts(QWidget *parent);
} // namespace shift_actions
