#pragma once

class QWidget;

// The stock-limit alert ("Limit Reached", "Only {limit} items available in stock.", the
// limit's fraction dropped) in the alert box look; modal, parented to `parent`.
void show_stock_limit_message(QWidget *parent, double limit);
