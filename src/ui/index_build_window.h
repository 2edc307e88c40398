#pragma once

#include "database/index_build_progress.h"

#include <QElapsedTimer>
#include <QWidget>

#include <functional>
#include <memory>

class QLabel;
class QProgressBar;

// The small window of the one-time step at the first start on a large store written
// without the read indexes (by an older version or another program): it says what is
// being done and that it happens once, with the progress the store reports. Nothing else
// is on screen yet, so it is what tells the operator that the program is working.
class IndexBuildWindow : public QWidget
{
    Q_OBJECT

public:
    explicit IndexBuildWindow(QWidget *parent = nullptr);

    // Shows the window (the first time) and the progress, and lets it paint: the store
    // is building on this same thread, between SQLite's steps.
    void show_progress(const IndexBuildProgress &progress);

    QLabel *title_label = nullptr;
    QLabel *explanation_label = nullptr;
    QProgressBar *progress_bar = nullptr;
};

// Hears the store's reports and brings up an IndexBuildWindow once the step has run for
// `delay_ms`: a store that builds its indexes in a blink (a first start's empty one)
// shows no window at all. `before_window` runs once, just before the window is made (it
// makes the application object, which a window needs). The window closes with this.
class IndexBuildAnnouncer
{
public:
    static constexpr int kDelayMs = 400;

    explicit IndexBuildAnnouncer(std::function<void()> before_window, int delay_ms = kDelayMs);
    ~IndexBuildAnnouncer();

    void report(const IndexBuildProgress &progress);
    IndexBuildWindow *window() const { return window_.get(); }

private:
    std::function<void()> before_window_;
    int delay_ms_;
    QElapsedTimer since_first_report_;
    std::unique_ptr<IndexBuildWindow> window_;
};
