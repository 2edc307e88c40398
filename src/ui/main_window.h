#pragma once

#include "database/models.h"

#include <QMainWindow>
#include <QMap>
#include <QPair>
#include <QString>
#include <QVector>

#include <optional>

class BackupNotice;
class ClockLabel;
class DailyBackup;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QTimer;

// The program's one main window: the sidebar with the shop name, the eight navigation
// entries (with their Alt shortcuts), the account and "Exit App"; the header with the
// product search and the clock; and the stack that holds every screen for the whole run.
class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    // Builds the window for the account (none: the account label stays empty), shows it
    // maximised and selects the first entry.
    explicit MainWindow(std::optional<User> user, QWidget *parent = nullptr);

    // Gives `button` the active look and every other entry the inactive one, then shows
    // the entry's screen. Choosing the screen already shown reloads nothing.
    void on_nav_clicked(const QString &key, QPushButton *button);
    // Passes the header's search text to the point-of-sale screen, only while it is shown.
    void on_search(const QString &text);
    // Ends the event loop at once, with exit code 0.
    void exit_app();
    // Replaces the shop name in the sidebar (after a save on the settings screen).
    void update_shop_name(const QString &name);
    // Starts today's copy of the store on its worker, once the window has been drawn, and
    // checks every minute whether the local date has changed since the last copy. A
    // failure is written to the standard error and shown on the notice line.
    void start_daily_backup();

    static QString get_nav_btn_style(bool is_active);

    std::optional<User> user;
    // (button text, navigation key), in navigation order.
    QVector<QPair<QString, QString>> nav_items;
    // (navigation key, button), in the same order.
    QVector<QPair<QString, QPushButton *>> nav_buttons;
    QMap<QString, QWidget *> screens;
    QLabel *shop_title = nullptr;
    QLineEdit *search_input = nullptr;
    ClockLabel *clock_label = nullptr;
    QStackedWidget *stacked_widget = nullptr;
    DailyBackup *daily_backup = nullptr;
    QTimer *backup_timer = nullptr;
    BackupNotice *backup_notice = nullptr;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void fit_minimum_to_screen();
    bool screen_watched_ = false;
    QWidget *build_sidebar();
    QWidget *build_header();
    QWidget *build_right_area();
    void fill_stack();
};
