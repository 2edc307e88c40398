#pragma once

#include "services/sales_report.h"

#include <QAbstractTableModel>
#include <QString>

#include <vector>

// The report table over the rows of the last report: six columns, the total shown behind
// the currency symbol of its report, every cell centred and read-only, the rows numbered
// from 1. The rows are the report's own, exactly as they go into the report file.
class ReportTableModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit ReportTableModel(QObject *parent = nullptr);

    // Replaces the rows (a reset: views drop the rows of the earlier report).
    void set_report(std::vector<ReportRow> rows, const QString &currency);
    const std::vector<ReportRow> &rows() const { return rows_; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // The text of one cell as the table shows it.
    QString cell_text(int row, int column) const;

private:
    std::vector<ReportRow> rows_;
    QString currency_;
};
