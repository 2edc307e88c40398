#include "ui/wheel_with_focus.h"

#include <QCoreApplication>
#include <QPointer>
#include <QWheelEvent>
#include <QWidget>

namespace {

class WheelWithFocusFilter : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Wheel || !watched->isWidgetType())
            return false;
        auto *control = static_cast<QWidget *>(watched);
        if (control->hasFocus())
            return false;
        // Handed on to what holds the control (a table's viewport, which scrolls), at the
        // same place on screen; the control itself never sees it.
        QWidget *holder = control->parentWidget();
        if (!holder)
            return true;
        const auto *wheel = static_cast<const QWheelEvent *>(event);
        QWheelEvent moved(holder->mapFromGlobal(wheel->globalPosition()), wheel->globalPosition(), wheel->pixelDelta(),
                          wheel->angleDelta(), wheel->buttons(), wheel->modifiers(), wheel->phase(), wheel->inverted(),
                          wheel->source());
        QCoreApplication::sendEvent(holder, &moved);
        return true;
    }
};

QObject *shared_filter()
{
    static QPointer<WheelWithFocusFilter> filter;
    if (!filter)
        filter = new WheelWithFocusFilter(QCoreApplication::instance());
    return filter;
}

} // namespace

void take_wheel_only_with_focus(QWidget *control)
{
    // Qt::WheelFocus (the spin boxes' and combo boxes' own) would hand the focus to the
    // control under the wheel before the filter is asked.
    control->setFocusPolicy(Qt::StrongFocus);
    control->installEventFilter(shared_filter());
}
