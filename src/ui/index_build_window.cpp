/*
 * Shows the progress of an index build that runs on the GUI thread. Each report goes to
 * IndexBuildAnnouncer::report(), which drops it until the delay has passed, then makes the window
 * and hands it that report and each later one. The window has no event loop to rely on, so
 * show_progress() pumps events itself; between reports it does not repaint.
 */
#include "ui/index_build_window.h"

#include "ui/text_label.h"
#include "utils/constants.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QVBoxLayout>

namespace {

// Fine steps let the bar move within a single index: a fraction of 0.255 stands at 255 of 1000.
constexpr int kBarSteps = 1000;

} // namespace

// CustomizeWindowHint drops the default title bar buttons, so the window offers no close button
// while the build runs.
IndexBuildWindow::IndexBuildWindow(QWidget *parent) : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::CustomizeWindowHint)
{
    setWindowTitle(QStringLiteral("Tavolix"));
    setFixedWidth(440);
    setObjectName(QStringLiteral("IndexBuildWindow"));
    setStyleSheet(QStringLiteral("QWidget#IndexBuildWindow { background-color: %1; } QLabel { color: %2; }"
                                 " QProgressBar { border: 1px solid #CCC; border-radius: 5px; background-color: white;"
                                 " height: 16px; text-align: center; color: %2; }"
                                 " QProgressBar::chunk { background-color: %3; border-radius: 4px; }")
                      .arg(QString::fromLatin1(COLORS.main_bg), QString::fromLatin1(COLORS.text_dark),
                           QString::fromLatin1(COLORS.btn_primary)));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 20);
    layout->setSpacing(12);
    title_label = ::text_label(QStringLiteral("Preparing the database"), this);
    title_label->setFont(main_font(14, true));
    layout->addWidget(title_label);
    explanation_label = ::text_label(QStringLiteral("Building the indexes that keep the order history, the kitchen display and "
                                             "the reports quick on this store. This happens once, on the first start; "
                                             "on a store of many years it can take a minute."),
                              this);
    explanation_label->setWordWrap(true);
    layout->addWidget(explanation_label);
    progress_bar = new QProgressBar(this);
    progress_bar->setRange(0, kBarSteps);
    progress_bar->setValue(0);
    progress_bar->setAccessibleName(title_label->text());
    layout->addWidget(progress_bar);
}

IndexBuildAnnouncer::IndexBuildAnnouncer(std::function<void()> before_window, int delay_ms)
    : before_window_(std::move(before_window)), delay_ms_(delay_ms)
{
}

IndexBuildAnnouncer::~IndexBuildAnnouncer() = default;

void IndexBuildAnnouncer::report(const IndexBuildProgress &progress)
{
    // The delay counts from the first report, not from construction, so time spent before the
    // build starts does not bring the window up.
    if (!since_first_report_.isValid())
        since_first_report_.start();
    if (!window_) {
        // Checked only when a report arrives: with a delay of 400, one at 399 ms is dropped and
        // the next one at or after 400 ms opens the window.
        if (since_first_report_.elapsed() < delay_ms_)
            return;
        // Must come before the window is made, since no QWidget may exist without the application
        // object. It is not called again, as window_ stays set from here on.
        if (before_window_)
            before_window_();
        window_ = std::make_unique<IndexBuildWindow>();
    }
    window_->show_progress(progress);
}

void IndexBuildWindow::show_progress(const IndexBuildProgress &progress)
{
    // Adding 0.5 rounds to the nearest step where the cast alone would cut off: 0.3337 gives
    // 334.2, so 334.
    progress_bar->setValue(int(progress.fraction * kBarSteps + 0.5));
    progress_bar->setFormat(QStringLiteral("%1 of %2 indexes").arg(progress.built).arg(progress.total));
    // Sized and centred only while hidden, so later reports leave the window where the operator
    // has moved it. The size must be settled first, because the position is worked out from it.
    if (!isVisible()) {
        adjustSize();
        if (const QScreen *screen = QGuiApplication::primaryScreen())
            move(screen->availableGeometry().center() - rect().center());
        show();
    }
    // Painted now: the event loop does not run until the start is over. Input waits.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}
