/*
 * Puts one kitchen page in a window of its own. The options are turned into a view before the page
 * is built, and they are kept because the same screen number later decides where the window is
 * shown. The page's header row gets one more button, and its signal for new orders drives the
 * chime. Closing always passes through the close event, which asks first, while Escape is stopped
 * before the base class sees it.
 */
#include "ui/kitchen_window.h"

#include "ui/kitchen_chime.h"
#include "utils/constants.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>

namespace {

constexpr int kTouchCardPitch = 350; // a touch card and the grid's spacing

// Counts from 1, so 0 and numbers beyond the connected monitors fall back to the primary screen.
// With no screen at all the result is null, which is why both callers test it.
QScreen *chosen_screen(int number)
{
    const QList<QScreen *> screens = QGuiApplication::screens();
    if (number >= 1 && number <= screens.size())
        return screens.at(number - 1);
    return QGuiApplication::primaryScreen();
}

KitchenView view_for(const KitchenWindowOptions &options)
{
    KitchenView view;
    view.station = options.station;
    view.touch = true;
    // The division rounds down after 40 pixels are taken off: 1920 wide gives 1880 / 350 = 5
    // cards, 1366 gives 1326 / 350 = 3. A very narrow screen still gets one, and without a screen
    // the view's default of 4 stands.
    if (QScreen *screen = chosen_screen(options.screen))
        view.cards_per_row = std::max(1, (screen->geometry().width() - 40) / kTouchCardPitch);
    return view;
}

} // namespace

KitchenWindow::KitchenWindow(const KitchenWindowOptions &options, QWidget *parent) : QMainWindow(parent), options_(options)
{
    setWindowTitle(options.station.isEmpty() ? QStringLiteral("Tavolix Kitchen")
                                             : QStringLiteral("Tavolix Kitchen: %1").arg(options.station));
    setObjectName(QStringLiteral("KitchenWindow"));
    // The page's background and text colour, as the main window's page stack gives them.
    setStyleSheet(QStringLiteral("background-color: %1; color: %2;")
                      .arg(QString::fromLatin1(COLORS.main_bg), QString::fromLatin1(COLORS.text_dark)));
    // A main window, so that the desktop and screen readers meet it as an application's frame.
    screen_ = new KitchenScreen(this, view_for(options));
    setCentralWidget(screen_);

    auto *exit = new QPushButton(QStringLiteral("Exit"), this);
    exit->setFixedSize(120, 56);
    exit->setCursor(Qt::PointingHandCursor);
    exit->setStyleSheet(looks::gradient_button(looks::Tone::Grey, looks::Place::Header));
    connect(exit, &QPushButton::clicked, this, &QWidget::close);
    screen_->header()->addWidget(exit);

    chime_ = new KitchenChime(options.mute, this);
    connect(screen_, &KitchenScreen::orders_arrived, chime_, &KitchenChime::play);
}

void KitchenWindow::show_full_screen()
{
    if (QScreen *screen = chosen_screen(options_.screen)) {
        // The window is moved to its monitor first, since going full screen fills the monitor the
        // window is on.
        setScreen(screen);
        setGeometry(screen->geometry());
    }
    showFullScreen();
}

void KitchenWindow::keyPressEvent(QKeyEvent *event)
{
    // A cook's elbow on a keyboard must not close the kitchen's screen.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QMainWindow::keyPressEvent(event);
}

void KitchenWindow::closeEvent(QCloseEvent *event)
{
    QMessageBox box(QMessageBox::Question, QStringLiteral("Confirm Exit"), QStringLiteral("Close the kitchen display?"),
                    QMessageBox::Yes | QMessageBox::No, this);
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(QMessageBox::No);
    box.setStyleSheet(QStringLiteral("QPushButton { min-height: 56px; min-width: 120px; font-size: 16px; }"));
    // Anything but Yes ignores the event and the window stays open; No is also the default button,
    // so a stray Enter keeps it open.
    if (box.exec() == QMessageBox::Yes)
        event->accept();
    else
        event->ignore();
}
