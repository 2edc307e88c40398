#pragma once

#include <QMessageBox>

class QString;
class QWidget;

// A modal box with `title` and `text`, the text shown as written (never as markup: it
// may quote a file or the store), parented to `parent`.
void show_plain_message(QWidget *parent, QMessageBox::Icon icon, const QString &title, const QString &text);

// The stock-limit alert ("Limit Reached", "Only {limit} items available in stock.", the
// limit's fraction dropped) in the alert box look; modal, parented to `parent`.
void show_stock_limit_message(QWidget *parent, double limit);
