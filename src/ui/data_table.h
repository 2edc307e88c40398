#pragma once

#include <QString>
#include <QStringList>

class QTableWidget;
class QTableWidgetItem;
class QWidget;

// A back-office list: the given headers sharing the width, no row header, rows of
// `row_height`, cells neither editable nor selectable, headers that ignore clicks.
// Its look comes from the page's sheet (looks::data_table).
QTableWidget *make_data_table(const QStringList &headers, int row_height, QWidget *parent);

// A text cell that cannot be edited or selected.
QTableWidgetItem *read_only_item(const QString &text);
