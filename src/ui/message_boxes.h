#pragma once

class QWidget;

// The stock-limit alert ("Limit Reached", "Only {limit} items available in stock.", the
// limit's fraction dropped) in the alert box look; modal, parented to `parent`.
void show_stock_limit_message(QWidget *parent, double limit);

class QString;

// The question "Confirm Delete" with Yes and No, its text shown as plain text (it names
// stored records); modal, parented to `parent`. True only for Yes.
bool confirm_delete(QWidget *parent, const QString &text);
