#pragma once

#include "ui/kitchen_screen.h"

#include <QMainWindow>

class KitchenChime;
class QCloseEvent;
class QKeyEvent;

// What `tavolix --kitchen` was asked for.
struct KitchenWindowOptions
{
    QString station; // --station: only this station's orders and lines; empty: the whole kitchen
    int screen = 0;  // --screen: the monitor, counting from 1; 0: the primary one
    bool mute = false;
};

// The kitchen's own window: only the kitchen display, full screen on its monitor, for a
// touch screen on the kitchen wall. Escape does nothing; closing it ("Exit", or the
// window manager) asks first. A new order chimes.
class KitchenWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit KitchenWindow(const KitchenWindowOptions &options, QWidget *parent = nullptr);

    KitchenScreen *kitchen_screen() const { return screen_; }
    KitchenChime *chime() const { return chime_; }

    // Shows the window full screen on the chosen monitor.
    void show_full_screen();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    KitchenWindowOptions options_;
    KitchenScreen *screen_ = nullptr;
    KitchenChime *chime_ = nullptr;
};
