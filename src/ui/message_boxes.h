#pragma once

#include <QMessageBox>

class QString;
class QWidget;

// A modal message box (one OK button unless told otherwise), parented to `parent`, whose
// text is shown as it stands: stored or typed text in it (a currency symbol, an invoice
// number, the store's reason) never reads as markup. `default_button`, when given, is the
// one Return presses (No before a step that cannot be undone). Returns the button pressed.
QMessageBox::StandardButton show_message(QWidget *parent, QMessageBox::Icon icon, const QString &title,
                                         const QString &text,
                                         QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                         QMessageBox::StandardButton default_button = QMessageBox::NoButton);

// The "Confirm Delete" question with Yes and No, No the default: Return or Escape never
// deletes. True when the operator pressed Yes.
bool confirm_delete(QWidget *parent, const QString &question);

// The stock-limit alert ("Limit Reached", "Only {limit} items available in stock.", the
// limit's fraction dropped) in the alert box look; modal, parented to `parent`.
void show_stock_limit_message(QWidget *parent, double limit);
