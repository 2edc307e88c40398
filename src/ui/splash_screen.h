#pragma once

#include <QWidget>

#include <memory>

class MainWindow;
class QLabel;
class QProgressBar;
class QTimer;

// The first window: a borderless card with the shop name and a progress bar that fills
// in about two and a half seconds (102 ticks of 25 ms), then opens the main window for
// the administrator account and closes itself. The texts and timing follow no real
// work: the database is ready before this window is shown.
class SplashScreen : public QWidget
{
    Q_OBJECT

public:
    // Builds the window and starts the timer.
    explicit SplashScreen(QWidget *parent = nullptr);
    ~SplashScreen() override;

    // One tick of the timer.
    void progress();
    // Opens the main window for the first "Administrator" account and closes this one.
    // When the main window cannot be built for want of the store, the failure is shown
    // and the event loop ends with exit code 1.
    void open_main_window();

    // The main window once opened; this window keeps it for the rest of the run.
    MainWindow *main_window() const { return main_window_.get(); }

    int counter = 0;
    QTimer *timer = nullptr;
    QLabel *progress_label = nullptr;
    QProgressBar *progress_bar = nullptr;

private:
    void build_card();

    std::unique_ptr<MainWindow> main_window_;
};
