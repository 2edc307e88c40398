#include "ui/reports_screen.h"

#include "utils/constants.h"

#include <QLabel>
#include <QVBoxLayout>

ReportsScreen::ReportsScreen(QWidget *parent) : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    auto *title = new QLabel(QStringLiteral("Sales Report"), this);
    title->setFont(main_font(20, true));
    layout->addWidget(title);
    layout->addStretch();
}
