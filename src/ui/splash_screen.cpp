/*
 * Shows a start-up card with a progress bar and then hands over to the main window. The bar
 * measures timer ticks, not work: progress changes the text at fixed counts, and the store is
 * queried only when open_main_window runs after the last tick. That method looks up an
 * administrator, builds the window, shows it and closes the splash.
 */
#include "ui/splash_screen.h"
#include "ui/text_label.h"

#include "ui/drop_shadow.h"
#include "database/db.h"
#include "database/models.h"
#include "ui/database_error_box.h"
#include "ui/main_window.h"
#include "utils/constants.h"
#include "utils/settings_manager.h"

#include <QCoreApplication>
#include <QFrame>
#include <QLabel>
#include <QProgressBar>
#include <QTimer>
#include <QVBoxLayout>

namespace {

QLabel *make_label(const QString &text, int points, bool bold, const char *text_color, QWidget *parent)
{
    auto *label = text_label(text, parent); // the shop name is stored text, not markup
    label->setFont(main_font(points, bold));
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(looks::colour(text_color)));
    return label;
}

} // namespace

SplashScreen::SplashScreen(QWidget *parent) : QWidget(parent)
{
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    // Lets the desktop show through around the card's rounded corners, which would otherwise sit
    // on a filled rectangle.
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedSize(600, 400);
    build_card();

    timer = new QTimer(this);
    // With 25 ms a tick, the 30 counts from one status text to the next take about 750 ms.
    timer->setInterval(25);
    connect(timer, &QTimer::timeout, this, &SplashScreen::progress);
    timer->start();
}

SplashScreen::~SplashScreen() = default;

void SplashScreen::build_card()
{
    auto *outer = new QVBoxLayout(this);
    auto *card = new QFrame(this);
    card->setObjectName(QStringLiteral("card"));
    // The card is selected by its object name because QLabel is itself a QFrame, and a bare QFrame
    // rule would round the labels too.
    card->setStyleSheet(QStringLiteral("QFrame#card { background-color: %1; border-radius: 20px; }"
                                       " QLabel { background-color: %1; }")
                            .arg(looks::colour(COLORS.sidebar_bg)));
    add_drop_shadow(card, 30, 150, 5);
    outer->addWidget(card);

    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(50, 50, 50, 50);
    const QString shop_name = settings::read(QStringLiteral("restaurant_name"), QStringLiteral("Tavolix"));
    layout->addStretch();
    layout->addWidget(make_label(shop_name, 36, true, COLORS.btn_primary, card));
    layout->addWidget(make_label(QStringLiteral("Point of Sale System"), 14, false, COLORS.sidebar_active_text, card));
    layout->addStretch();
    progress_label = make_label(QStringLiteral("Initializing modules..."), 10, false, COLORS.sidebar_text, card);
    layout->addWidget(progress_label);

    progress_bar = new QProgressBar(card);
    progress_bar->setRange(0, 100);
    progress_bar->setValue(0);
    progress_bar->setTextVisible(false);
    progress_bar->setFixedHeight(8);
    progress_bar->setStyleSheet(QStringLiteral("QProgressBar { background-color: #2C3E50; border: none; border-radius: 4px; }"
                                               " QProgressBar::chunk { background-color: %1; border-radius: 4px; }")
                                    .arg(looks::colour(COLORS.btn_primary)));
    layout->addWidget(progress_bar);
}

void SplashScreen::progress()
{
    // Values past the range are ignored by the bar, so it stays full after 100.
    progress_bar->setValue(counter);
    // Tests for equality work because the counter rises by one a tick, so no value is skipped and
    // each text is set once.
    if (counter == 30)
        progress_label->setText(QStringLiteral("Connecting to Database..."));
    else if (counter == 60)
        progress_label->setText(QStringLiteral("Loading User Interface..."));
    else if (counter == 90)
        progress_label->setText(QStringLiteral("Ready."));
    // At exactly 100 the bar is only filled; the window is opened one tick later.
    if (counter > 100) {
        // Stopped first, so that the main window opens once and not at every later tick.
        timer->stop();
        open_main_window();
    }
    ++counter;
}

void SplashScreen::open_main_window()
{
    if (main_window_)
        return;
    // Stays empty both when no user has the role and when the query fails, so MainWindow has to
    // accept an empty account.
    std::optional<User> admin;
    try {
        Session session = SessionLocal();
        admin = session.query<User>().where(QStringLiteral("role"), vocab::kAdministrator).first();
        session.close();
    } catch (const DatabaseError &error) {
        // The shop must still open: the window then shows no account.
        show_database_error(this, error);
    }
    try {
        // The window is held by a member, so this splash object has to outlive it even after being
        // closed. If the constructor throws, the member stays null.
        main_window_ = std::make_unique<MainWindow>(std::move(admin));
    } catch (const DatabaseError &error) {
        // A screen that cannot reach the store at all leaves no window to open: the run
        // ends here, reported, instead of the failure leaving the timer's handler.
        show_database_error(this, error);
        close();
        // exit only asks the event loop to end, so the return is needed to keep the code below
        // from using a null window.
        QCoreApplication::exit(1);
        return;
    }
    // Shown before the splash closes, since Qt by default quits when the last visible window is
    // closed.
    main_window_->show();
    main_window_->start_daily_backup();
    close();
}
