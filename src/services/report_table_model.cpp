/*
 * Serves the rows of one sales report to Qt's views as read-only text. set_report swaps in rows
 * and currency together; after that, data answers the display role through cell_text, which builds
 * the total on demand instead of keeping a text for it. The column numbers in cell_text follow the
 * order of SalesReport::headers(), which headerData uses for the titles, so a change to the
 * columns must be made in both and in kColumns.
 */
#include "services/report_table_model.h"

namespace {
constexpr int kColumns = 6;
constexpr int kTotalColumn = 5;
} // namespace

ReportTableModel::ReportTableModel(QObject *parent) : QAbstractTableModel(parent) {}

void ReportTableModel::set_report(std::vector<ReportRow> rows, const QString &currency)
{
    // Rows and currency change inside one reset, so no view reads new totals behind the old
    // symbol.
    beginResetModel();
    rows_ = std::move(rows);
    currency_ = currency;
    endResetModel();
}

int ReportTableModel::rowCount(const QModelIndex &parent) const
{
    // A valid parent is a cell, and the cells of a table have no children.
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int ReportTableModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : kColumns; }

QString ReportTableModel::cell_text(int row, int column) const
{
    if (row < 0 || row >= rowCount())
        return QString();
    const ReportRow &r = rows_[static_cast<size_t>(row)];
    switch (column) {
    case 0: return r.date;
    case 1: return r.invoice_no;
    case 2: return r.order_type;
    case 3: return r.status;
    case 4: return r.payment_status;
    case kTotalColumn: return currency_ + r.total();
    default: return QString();
    }
}

QVariant ReportTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return QVariant();
    if (role == Qt::DisplayRole)
        return cell_text(index.row(), index.column());
    if (role == Qt::TextAlignmentRole)
        return QVariant(int(Qt::AlignCenter));
    return QVariant();
}

QVariant ReportTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    // The range check comes first because at() must not be called outside the list.
    if (orientation == Qt::Horizontal)
        return section >= 0 && section < kColumns ? QVariant(SalesReport::headers().at(section)) : QVariant();
    return QString::number(section + 1);
}

Qt::ItemFlags ReportTableModel::flags(const QModelIndex &index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

#include "moc_report_table_model.cpp"
