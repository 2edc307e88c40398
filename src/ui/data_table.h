#pragma once

#include <QString>
#include <QStringList>

class QTableWidget;
class QTableWidgetItem;
class QWidget;

// The read-only lists of the back-office pages: columns sharing the width equally, no
// row numbers, no editing, selecting or sorting, rows of one height. The look comes
// from the page's style sheet (looks::data_table).
QTableWidget *make_data_table(const QStringList &headers, int row_height, QWidget *parent);

// A cell that shows its text (as plain text) and can be neither edited nor selected.
QTableWidgetItem *read_only_item(const QString &text);
