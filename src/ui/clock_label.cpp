#include "ui/clock_label.h"

#include "utils/clock.h"
#include "utils/local_time.h"

#include <QTimer>

ClockLabel::ClockLabel(QWidget *parent) : QLabel(parent), timer_(new QTimer(this))
{
    timer_->setSingleShot(true);
    // A coarse timer may fire seconds late over a whole minute; the clock should turn
    // with the minute.
    timer_->setTimerType(Qt::PreciseTimer);
    connect(timer_, &QTimer::timeout, this, &ClockLabel::refresh);
    refresh();
}

void ClockLabel::refresh()
{
    const Timestamp now = Clock::now_utc();
    setText(header_clock_text(now));
    // Firing a little early only shows the same minute again and re-arms for the rest.
    timer_->start(msecs_to_next_minute(now));
}
