#include "ui/drop_shadow.h"

#include <QColor>
#include <QGraphicsDropShadowEffect>
#include <QWidget>

void add_drop_shadow(QWidget *widget, double blur_radius, int alpha, double offset_down)
{
    auto *shadow = new QGraphicsDropShadowEffect(widget);
    shadow->setBlurRadius(blur_radius);
    shadow->setColor(QColor(0, 0, 0, alpha));
    shadow->setOffset(0, offset_down);
    widget->setGraphicsEffect(shadow);
}
