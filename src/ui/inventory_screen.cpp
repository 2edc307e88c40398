#include "ui/inventory_screen.h"

#include "utils/constants.h"

#include <QLabel>
#include <QVBoxLayout>

InventoryScreen::InventoryScreen(QWidget *parent) : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    auto *title = new QLabel(QStringLiteral("Inventory Management"), this);
    title->setFont(main_font(20, true));
    layout->addWidget(title);
    layout->addStretch();
}
