#include "ui/kitchen_screen.h"

#include "utils/constants.h"

#include <QLabel>
#include <QVBoxLayout>

KitchenScreen::KitchenScreen(QWidget *parent) : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    auto *title = new QLabel(QStringLiteral("Kitchen Display System"), this);
    title->setFont(QFont(QString::fromLatin1(FONTS.main), 20, QFont::Bold));
    layout->addWidget(title);
    layout->addStretch();
}
