#include "ui/data_table.h"

#include <QHeaderView>
#include <QTableWidget>

QTableWidget *make_data_table(const QStringList &headers, int row_height, QWidget *parent)
{
    auto *table = new QTableWidget(0, headers.size(), parent);
    table->setHorizontalHeaderLabels(headers);
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    table->horizontalHeader()->setSectionsClickable(false);
    table->verticalHeader()->setVisible(false);
    table->verticalHeader()->setDefaultSectionSize(row_height);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionMode(QAbstractItemView::NoSelection);
    table->setFocusPolicy(Qt::NoFocus);
    // Tab goes from one control in the rows to the next, every row's buttons and fields in
    // turn, instead of from cell to cell past them.
    table->setTabKeyNavigation(false);
    table->setSortingEnabled(false);
    return table;
}

QTableWidgetItem *read_only_item(const QString &text)
{
    auto *item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsEnabled);
    return item;
}
