#pragma once

#include "database/index_build_progress.h"

#include <QWidget>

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
