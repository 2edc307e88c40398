#include "ui/menu_management.h"

#include "utils/constants.h"

#include <QLabel>
#include <QVBoxLayout>

MenuManagementScreen::MenuManagementScreen(QWidget *parent) : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    auto *title = new QLabel(QStringLiteral("Menu Management"), this);
    title->setFont(main_font(20, true));
    layout->addWidget(title);
    layout->addStretch();
}
