#pragma once

#include <QFrame>

class QLabel;
class QPushButton;

// The shift's state and its four steps, at the top of the reports page: "No shift open"
// or since when it is open with which float, "Open Shift", "X Report", "Close Shift" and
// "Shifts". It reads the open shift (one statement) when refreshed.
class ShiftPanel : public QFrame
{
    Q_OBJECT

public:
    // The till's compact panel shows only the state and "Open Shift", and only while no
    // shift is open.
    enum class Mode { Full, Till };
    explicit ShiftPanel(QWidget *parent = nullptr, Mode mode = Mode::Full);

    QLabel *state = nullptr;
    QPushButton *btn_open = nullptr;
    QPushButton *btn_x_report = nullptr;
    QPushButton *btn_close = nullptr;
    QPushButton *btn_shifts = nullptr;

public Q_SLOTS:
    void refresh();

protected:
    void showEvent(QShowEvent *event) override;

private:
    Mode mode_;
};
