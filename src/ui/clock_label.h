#pragma once

#include <QLabel>

class QTimer;

// The header's live date and time ("20 Dec 2026  07:45 PM", local time). It changes its
// text when the minute turns: a single-shot timer is armed for the start of the next
// minute after every refresh.
class ClockLabel : public QLabel
{
    Q_OBJECT

public:
    explicit ClockLabel(QWidget *parent = nullptr);

    // Shows the current time and arms the timer for the next minute.
    void refresh();

    QTimer *timer() const { return timer_; }

private:
    QTimer *timer_;
};
