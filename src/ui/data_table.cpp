/*
 * Makes the plain tables and cells that list pages fill themselves; the table starts with no rows.
 */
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
    // With sorting on, setting an item could move its row while the page is still filling it by
    // index.
    table->setSortingEnabled(false);
    return table;
}

QTableWidgetItem *read_only_item(const QString &text)
{
    auto *item = new QTableWidgetItem(text);
    // Replaces the default flags, leaving out selecting, editing and dragging while the text is
    // not greyed.
    item->setFlags(Qt::ItemIsEnabled);
    return item;
}
