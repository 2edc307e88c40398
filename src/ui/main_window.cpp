/*
 * Builds the whole main window in its constructor: a sidebar, a header with search box and clock,
 * and a stack of pages, with one table supplying both the buttons and the pages. A click and a
 * keyboard shortcut lead to the same handler, which finds the page by its key and restyles the
 * buttons. Search text is passed on only while the POS page is showing. The daily backup stands
 * apart: it begins when start_daily_backup is called, and its results go to the notice between the
 * header and the pages.
 */
#include "ui/main_window.h"
#include "ui/text_label.h"

#include "database/db.h"
#include "services/backup_service.h"
#include "ui/backup_notice.h"
#include "ui/clock_label.h"
#include "ui/database_error_box.h"
#include "ui/field_names.h"
#include "ui/customers_screen.h"
#include "ui/inventory_screen.h"
#include "ui/kitchen_screen.h"
#include "ui/menu_management.h"
#include "ui/orders_screen.h"
#include "ui/pos_screen.h"
#include "ui/reports_screen.h"
#include "ui/settings_screen.h"
#include "utils/clock.h"
#include "utils/constants.h"
#include "utils/settings_manager.h"

#include <QCoreApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QWindow>
#include <QShortcut>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <cstdio>
#include <memory>

namespace {

// Built without arguments; the stack takes ownership once the page is added.
template <class Screen>
QWidget *add_screen(QStackedWidget *stack)
{
    // The pointer owns the page until the stack has become its parent; releasing it afterwards
    // keeps the page from being deleted twice.
    auto screen = std::make_unique<Screen>();
    stack->addWidget(screen.get());
    return screen.release();
}

// One page of the application. The key ties the button to its page, and the function pointer lets
// the table name a page's class without building it yet.
struct NavEntry
{
    const char *text;
    const char *key;
    const char *shortcut;
    QWidget *(*make)(QStackedWidget *);
};

// The order here is the order of the buttons and of the pages, and the first entry is the one
// opened at the start. Each shortcut is written twice, in the label and in its own field, so a
// change has to be made in both.
const NavEntry kNavEntries[] = {
    {"POS (Alt+P)", "pos", "Alt+P", &add_screen<POSScreen>},
    {"Orders (Alt+O)", "orders", "Alt+O", &add_screen<OrdersScreen>},
    {"Kitchen Display (Alt+K)", "kitchen", "Alt+K", &add_screen<KitchenScreen>},
    {"Menu Items (Alt+M)", "menu", "Alt+M", &add_screen<MenuManagementScreen>},
    {"Inventory (Alt+I)", "inventory", "Alt+I", &add_screen<InventoryScreen>},
    {"Reports (Alt+R)", "reports", "Alt+R", &add_screen<ReportsScreen>},
    {"Customers (Alt+C)", "customers", "Alt+C", &add_screen<CustomersScreen>},
    {"Settings (Alt+S)", "settings", "Alt+S", &add_screen<SettingsScreen>},
};

// Has to equal the key of the POS entry in the table, or the search finds no page to pass its text
// to.
const QString kPosKey = QStringLiteral("pos");
const QSize kMinimumSize(1024, 768);

// The sidebar's dark gradient, top to bottom; every widget inside it that sets no
// background of its own paints it again over its own height.
QString sidebar_style()
{
    return QStringLiteral("background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #1E293B, stop:1 #0F172A); color: %1;")
        .arg(looks::colour(COLORS.sidebar_text));
}

QString exit_button_style()
{
    return QStringLiteral(
               "QPushButton { background-color: transparent; color: %1; text-align: left; padding-left: 20px; border: none; }"
               " QPushButton:hover { background-color: #34495E; color: %2; }")
        .arg(looks::colour(COLORS.sidebar_text), looks::colour(COLORS.sidebar_active_text));
}

// The clock label is see-through, so that neither the window's light background nor
// a background of its own covers the header's bottom line.
QString header_style()
{
    // The frame is picked by its object name because a QLabel is a QFrame too: a plain QFrame rule
    // would draw the bottom border under the labels in the header as well.
    return QStringLiteral("QFrame#header { background-color: #1E293B; color: white; border-bottom: 1px solid #334155; }"
                          " QLabel { background-color: transparent; color: white; }");
}

QString search_style()
{
    return QStringLiteral("QLineEdit { background-color: #334155; color: white; font-size: 14px; padding: 10px 20px; "
                          "border-radius: 20px; border: 1px solid #475569; }");
}

} // namespace

MainWindow::MainWindow(std::optional<User> account, QWidget *parent) : QMainWindow(parent), user(std::move(account))
{
    setWindowTitle(QStringLiteral("Tavolix"));
    fit_minimum_to_screen();
    setStyleSheet(QStringLiteral("background-color: %1;").arg(looks::colour(COLORS.main_bg)));

    auto *central = new QWidget(this);
    auto *row = new QHBoxLayout(central);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(build_sidebar());
    row->addWidget(build_right_area(), 1);
    setCentralWidget(central);

    // Needs the sidebar's buttons and the stack's pages, so it follows both builds. The stack
    // already shows the page added first; this call is what gives its button the active look.
    on_nav_clicked(nav_buttons.first().first, nav_buttons.first().second);
    showMaximized();
}

QWidget *MainWindow::build_sidebar()
{
    auto *sidebar = new QFrame(this);
    sidebar->setObjectName(QStringLiteral("sidebar"));
    sidebar->setFixedWidth(250);
    sidebar->setStyleSheet(sidebar_style());
    auto *layout = new QVBoxLayout(sidebar);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *logo_area = new QFrame(sidebar);
    logo_area->setFixedHeight(120);
    auto *logo_layout = new QVBoxLayout(logo_area);
    logo_layout->setContentsMargins(0, 0, 0, 0);
    QString shop_name = QStringLiteral("Tavolix");
    // When the name can't be read, the error is shown and the assignment never happens, so the
    // default name stays and the window still opens.
    try {
        shop_name = settings::read(QStringLiteral("restaurant_name"), shop_name);
    } catch (const DatabaseError &error) {
        show_database_error(this, error);
    }
    shop_title = text_label(shop_name, logo_area); // stored text, never read as markup
    shop_title->setFont(main_font(20, true));
    shop_title->setWordWrap(true);
    shop_title->setStyleSheet(QStringLiteral("color: %1; padding: 20px 10px 0px 20px;").arg(looks::colour(COLORS.btn_primary)));
    logo_layout->addWidget(shop_title);
    layout->addWidget(logo_area);

    // One pass makes an entry's button and its shortcut. The pairs are kept in table order, which
    // the constructor relies on when it opens the first.
    for (const NavEntry &entry : kNavEntries) {
        const QString text = QString::fromLatin1(entry.text);
        const QString key = QString::fromLatin1(entry.key);
        nav_items.append({text, key});
        auto *button = new QPushButton(text, sidebar);
        button->setFixedHeight(50);
        button->setFont(main_font(12));
        button->setCursor(Qt::PointingHandCursor);
        button->setStyleSheet(get_nav_btn_style(false));
        // Key and button are captured by value, since the loop's own variables are gone by the
        // time of a click.
        connect(button, &QPushButton::clicked, this, [this, key, button]() { on_nav_clicked(key, button); });
        // Window-wide: inactive while a dialog (another window) is the active one.
        auto *shortcut = new QShortcut(QKeySequence(QString::fromLatin1(entry.shortcut)), this);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, [this, key, button]() { on_nav_clicked(key, button); });
        nav_buttons.append({key, button});
        layout->addWidget(button);
    }
    // Takes up the spare height, so that the account and the exit button sit at the bottom.
    layout->addStretch();

    QString account_text;
    // Without an account the label is still added, only empty; a missing name or role leaves its
    // own line blank.
    if (user)
        account_text = user->username.value_or(QString()) + QLatin1Char('\n') + user->role.value_or(QString());
    auto *account_label = text_label(account_text, sidebar);
    account_label->setObjectName(QStringLiteral("account_label"));
    account_label->setFont(main_font(10));
    account_label->setAlignment(Qt::AlignCenter);
    account_label->setStyleSheet(QStringLiteral("padding: 10px;"));
    layout->addWidget(account_label);

    auto *exit_button = new QPushButton(QStringLiteral("Exit App"), sidebar);
    exit_button->setObjectName(QStringLiteral("exit_button"));
    exit_button->setFixedHeight(50);
    exit_button->setFont(main_font(12));
    exit_button->setStyleSheet(exit_button_style());
    connect(exit_button, &QPushButton::clicked, this, &MainWindow::exit_app);
    layout->addWidget(exit_button);
    return sidebar;
}

QWidget *MainWindow::build_header()
{
    auto *header = new QFrame(this);
    header->setObjectName(QStringLiteral("header"));
    header->setFixedHeight(60);
    header->setStyleSheet(header_style());
    auto *layout = new QHBoxLayout(header);
    layout->setContentsMargins(20, 0, 20, 0);

    search_input = new QLineEdit(header);
    search_input->setPlaceholderText(QStringLiteral("Search food items..."));
    name_after_placeholder(search_input);
    search_input->setFixedWidth(400);
    search_input->setStyleSheet(search_style());
    // Runs at every change of the text, clearing included, so an emptied box passes an empty
    // string on.
    connect(search_input, &QLineEdit::textChanged, this, &MainWindow::on_search);
    layout->addWidget(search_input);
    layout->addStretch();

    clock_label = new ClockLabel(header);
    layout->addWidget(clock_label);
    return header;
}

QWidget *MainWindow::build_right_area()
{
    auto *area = new QWidget(this);
    auto *layout = new QVBoxLayout(area);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(build_header());
    // Made here so that it exists before start_daily_backup connects the backup's results to it.
    backup_notice = new BackupNotice(area);
    layout->addWidget(backup_notice);

    stacked_widget = new QStackedWidget(area);
    stacked_widget->setStyleSheet(
        QStringLiteral("background-color: %1; color: %2;").arg(looks::colour(COLORS.main_bg), looks::colour(COLORS.text_dark)));
    fill_stack();
    layout->addWidget(stacked_widget, 1);
    return area;
}

void MainWindow::fill_stack()
{
    // Every page is constructed here, before the window is first shown; navigation later only
    // changes which one is visible.
    for (const NavEntry &entry : kNavEntries)
        screens.insert(QString::fromLatin1(entry.key), entry.make(stacked_widget));
}

QString MainWindow::get_nav_btn_style(bool is_active)
{
    const QString shape = QStringLiteral("text-align: left; padding-left: 30px; font-weight: bold; border: none; margin: 5px 15px;");
    // The call to arg applies to the second string alone, so the gradient's own text is not
    // searched for place markers. Where both parts set the same property under equal selectors,
    // the later rule wins, which is why the rounding comes last.
    if (is_active)
        return looks::gradient_button(looks::Tone::Orange, looks::Place::Plain, false)
               + QStringLiteral(" QPushButton { border-radius: 12px; %1 }").arg(shape);
    // The percent sign in "10%" is followed by a bracket and not a digit, so arg leaves it as it
    // is.
    return QStringLiteral("QPushButton { background-color: transparent; color: %1; %2 }"
                          " QPushButton:hover { color: white; background-color: rgba(255, 255, 255, 10%); border-radius: 12px; }")
        .arg(looks::colour(COLORS.sidebar_text), shape);
}

void MainWindow::on_nav_clicked(const QString &key, QPushButton *button)
{
    // All the buttons are restyled at each call, so the one left behind loses its active look
    // without anything having to remember it. This happens even for a key without a page, where
    // the stack stays as it was.
    for (const auto &[entry_key, entry_button] : nav_buttons)
        entry_button->setStyleSheet(get_nav_btn_style(entry_button == button));
    // Showing the page already shown sends no show event, so it reloads nothing.
    if (QWidget *screen = screens.value(key))
        stacked_widget->setCurrentWidget(screen);
}

void MainWindow::on_search(const QString &text)
{
    // Text typed while another page is showing is dropped, not kept for later: switching to the
    // POS page does not apply it, only the next change of the text does.
    auto *pos = qobject_cast<POSScreen *>(screens.value(kPosKey));
    if (pos && stacked_widget->currentWidget() == pos)
        pos->search_products(text);
}

void MainWindow::fit_minimum_to_screen()
{
    // 1024 x 768, but never more than the screen leaves free for the window (a taskbar,
    // the title bar): a window held larger than that has its bottom, "Exit App", cut off.
    QSize room(kMinimumSize);
    // The frame's size less the inner size is what the title bar and borders take. On a 1366 x 768
    // screen with a taskbar 40 high and a title bar of 30, 698 remain, so the minimum becomes 1024
    // x 698; on 1920 x 1080 it stays 1024 x 768.
    if (const QScreen *shown_on = screen())
        room = shown_on->availableGeometry().size() - (frameGeometry().size() - geometry().size());
    setMinimumSize(kMinimumSize.boundedTo(room));
}

void MainWindow::showEvent(QShowEvent *event)
{
    fit_minimum_to_screen(); // the frame is known once the window is shown
    // The native window's handle can be null until the window is shown, so the connection can't be
    // made in the constructor. The flag keeps later show events from connecting again; moving to
    // another screen then fits the minimum anew.
    if (!screen_watched_ && windowHandle()) {
        screen_watched_ = true;
        connect(windowHandle(), &QWindow::screenChanged, this, &MainWindow::fit_minimum_to_screen);
    }
    QMainWindow::showEvent(event);
}

// Stops the event loop with code 0; the window itself is not asked to close.
void MainWindow::exit_app() { QCoreApplication::exit(0); }

// Changes the label only; the stored setting is not written here.
void MainWindow::update_shop_name(const QString &name) { shop_title->setText(name); }

void MainWindow::start_daily_backup()
{
    // The object doubles as the mark that the backup was set up: a second call would otherwise
    // connect everything twice and run a second timer.
    if (daily_backup)
        return;
    daily_backup = new DailyBackup(engine().path(), BackupService::backups_dir(), this);
    connect(daily_backup, &DailyBackup::finished, backup_notice, &BackupNotice::show_result);
    // Failures go to the error stream as well as to the notice, in the local encoding. The text
    // alone decides: an empty one prints nothing, and the flag is not looked at.
    connect(daily_backup, &DailyBackup::finished, this, [](bool, const QString &failure) {
        if (!failure.isEmpty()) {
            std::fprintf(stderr, "Backup failed: %s\n", failure.toLocal8Bit().constData());
            std::fflush(stderr);
        }
    });
    // From the event loop, after the window's first paint, so that the start is not slowed.
    QTimer::singleShot(0, daily_backup, [backup = daily_backup]() { backup->start(Clock::now_utc()); });
    // A till left on for days: a copy whenever the local date has changed since the last.
    backup_timer = new QTimer(this);
    // Once a minute, so a new date is met at most about a minute after midnight while the event
    // loop is running.
    backup_timer->setInterval(60 * 1000);
    // The backup is also the connection's context, so the call ends with it and the captured
    // pointer is not used after its deletion.
    connect(backup_timer, &QTimer::timeout, daily_backup, [backup = daily_backup]() { backup->start(Clock::now_utc()); });
    backup_timer->start();
}
