// The main window maximised on the screens counters use: 1024x768 and 1366x768 touch
// monitors, with and without a taskbar, and full HD, where the layout stays the one the
// program always had.

#include "database/db.h"
#include "support/test_env.h"
#include "ui/main_window.h"
#include "ui/pos_screen.h"
#include "ui/program_fonts.h"
#include "ui/widgets/product_card.h"

#include <QApplication>
#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QWindow>
#include <QtTest>

#include <memory>

namespace {

struct CounterScreen
{
    const char *name;
    QRect geometry;
    int taskbar; // px the desktop keeps at the bottom
};

// Side by side on one virtual desktop of Qt's offscreen platform.
const CounterScreen kScreens[] = {
    {"1024x768", QRect(0, 0, 1024, 768), 0},
    {"1024x768 with a taskbar", QRect(1024, 0, 1024, 768), 40},
    {"1366x768", QRect(2048, 0, 1366, 768), 0},
    {"1366x768 with a taskbar", QRect(3414, 0, 1366, 768), 40},
    {"1920x1080", QRect(4780, 0, 1920, 1080), 0},
};

// The offscreen platform reads its screens from a JSON file; a screen's available area
// is all of it, so the taskbar is left out of the screen given to the window.
QByteArray screens_config()
{
    QStringList screens;
    for (const CounterScreen &s : kScreens)
        screens << QStringLiteral("{ \"name\": \"%1\", \"x\": %2, \"y\": %3, \"width\": %4, \"height\": %5, "
                                  "\"logicalDpi\": 96, \"logicalBaseDpi\": 96, \"dpr\": 1 }")
                       .arg(QString::fromLatin1(s.name))
                       .arg(s.geometry.x())
                       .arg(s.geometry.y())
                       .arg(s.geometry.width())
                       .arg(s.geometry.height() - s.taskbar);
    return QStringLiteral("{ \"synchronousWindowSystemEvents\": true, \"windowFrameMargins\": false, \"screens\": [ %1 ] }\n")
        .arg(screens.join(QStringLiteral(", ")))
        .toUtf8();
}

QScreen *screen_named(const QString &name)
{
    for (QScreen *screen : QGuiApplication::screens())
        if (screen->name() == name)
            return screen;
    return nullptr;
}

// Shows the window maximised on that screen, as the splash window opens it there.
bool maximise_on(MainWindow &w, QScreen *target)
{
    w.hide();
    w.setScreen(target);
    w.move(target->availableGeometry().topLeft());
    w.showMaximized();
    if (!QTest::qWaitForWindowExposed(&w))
        return false;
    QCoreApplication::processEvents();
    return true;
}

// The widget's rectangle in the window's coordinates.
QRect in_window(QWidget *window, QWidget *widget) { return QRect(widget->mapTo(window, QPoint(0, 0)), widget->size()); }

} // namespace

class TestCounterScreens : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestDataDir> data_;

private Q_SLOTS:
    void initTestCase()
    {
        apply_program_fonts();
        QCOMPARE(QGuiApplication::screens().size(), int(std::size(kScreens)));
        data_ = std::make_unique<TestDataDir>();
        data_->seed();
    }
    void cleanupTestCase() { data_.reset(); }

    void maximised_nothing_cut_data()
    {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<int>("columns");
        for (const CounterScreen &s : kScreens)
            QTest::newRow(s.name) << QString::fromLatin1(s.name) << (s.geometry.width() == 1024 ? 2 : 4);
    }
    void maximised_nothing_cut()
    {
        QFETCH(QString, screen);
        QFETCH(int, columns);
        QScreen *target = screen_named(screen);
        QVERIFY(target);
        MainWindow w(std::nullopt);
        QVERIFY(maximise_on(w, target));

        // The window is the screen's free area, and its minimum size asks for no more: a
        // desktop would otherwise hold it larger and push "Exit App" below the taskbar.
        QCOMPARE(w.frameGeometry(), target->availableGeometry());
        QVERIFY(QRect(w.frameGeometry().topLeft(), w.minimumSize()).height() <= target->availableGeometry().height());
        QVERIFY(w.minimumSize().width() <= target->availableGeometry().width());
        auto *exit = w.findChild<QPushButton *>(QStringLiteral("exit_button"));
        QVERIFY(w.rect().contains(in_window(&w, exit)));
        QCOMPARE(exit->height(), 50);

        // No page is squeezed below the size its contents need.
        for (QWidget *page : w.screens)
            QVERIFY2(page->minimumSizeHint().width() <= w.stacked_widget->width()
                         && page->minimumSizeHint().height() <= w.stacked_widget->height(),
                     page->metaObject()->className());

        // The product grid: as many columns as fit beside the cart, no sideways scroll.
        auto *pos = qobject_cast<POSScreen *>(w.screens.value(QStringLiteral("pos")));
        QScrollArea *products = nullptr;
        for (QScrollArea *area : pos->findChildren<QScrollArea *>())
            if (area->accessibleName() == QLatin1String("Products"))
                products = area;
        QVERIFY(!products->horizontalScrollBar()->isVisible());
        const QList<ProductCard *> cards = pos->product_cards();
        QCOMPARE(cards.size(), 20);
        for (int i = 0; i < cards.size(); ++i) {
            const int index = pos->product_grid->indexOf(cards[i]);
            int row = 0, column = 0, row_span = 0, column_span = 0;
            pos->product_grid->getItemPosition(index, &row, &column, &row_span, &column_span);
            QCOMPARE(row * columns + column, i);
        }
        QVERIFY(products->viewport()->rect().contains(QRect(cards[columns - 1]->mapTo(products->viewport(), QPoint(0, 0)),
                                                            cards[columns - 1]->size())));
        auto *checkout = pos->checkout_btn;
        QVERIFY(w.rect().contains(in_window(&w, checkout)));
    }

    // At full HD the layout is as it always was: fixed sidebar, cart and search widths,
    // four columns of 160 px cards 15 px apart.
    void full_hd_keeps_its_layout()
    {
        MainWindow w(std::nullopt);
        QVERIFY(maximise_on(w, screen_named(QStringLiteral("1920x1080"))));
        QCOMPARE(w.minimumSize(), QSize(1024, 768));
        QCOMPARE(w.findChild<QWidget *>(QStringLiteral("sidebar"))->width(), 250);
        auto *pos = qobject_cast<POSScreen *>(w.screens.value(QStringLiteral("pos")));
        QCOMPARE(pos->findChild<QWidget *>(QStringLiteral("CartArea"))->width(), 380);
        const QList<ProductCard *> cards = pos->product_cards();
        QCOMPARE(cards[1]->x() - cards[0]->x(), 160 + 15);
        QCOMPARE(cards[4]->y() - cards[0]->y(), 220 + 15);
        QCOMPARE(cards[4]->x(), cards[0]->x());
        for (const char *page : {"inventory", "customers"}) {
            w.on_nav_clicked(QString::fromLatin1(page), w.nav_buttons.first().second);
            QCoreApplication::processEvents();
            QCOMPARE(w.screens.value(QString::fromLatin1(page))->findChild<QLineEdit *>(QStringLiteral("search_input"))->width(),
                     300);
        }
    }

    void render_screenshots()
    {
        const QString dir = qEnvironmentVariable("TAVOLIX_SCREENSHOT_DIR");
        if (dir.isEmpty())
            QSKIP("set TAVOLIX_SCREENSHOT_DIR to render the main window on each counter screen");
        for (const CounterScreen &s : kScreens) {
            MainWindow w(std::nullopt);
            QVERIFY(maximise_on(w, screen_named(QString::fromLatin1(s.name))));
            for (const auto &[key, button] : w.nav_buttons) {
                w.on_nav_clicked(key, button);
                QCoreApplication::processEvents();
                const QString stem =
                    QStringLiteral("counter-%1-%2").arg(QString::fromLatin1(s.name).replace(QLatin1Char(' '), QLatin1Char('-')), key);
                QVERIFY(w.grab().save(QDir(dir).filePath(stem + QStringLiteral(".png"))));
                // The settings page scrolls: its content whole, every group in it.
                if (QWidget *content = w.screens.value(key)->findChild<QWidget *>(QStringLiteral("settings_content")))
                    QVERIFY(content->grab().save(QDir(dir).filePath(stem + QStringLiteral("-whole.png"))));
            }
        }
    }
};

int main(int argc, char *argv[])
{
    QTemporaryDir config_dir;
    const QString config = config_dir.filePath(QStringLiteral("screens.json"));
    QFile file(config);
    if (!config_dir.isValid() || !file.open(QIODevice::WriteOnly) || file.write(screens_config()) < 0)
        return 1;
    file.close();
    qputenv("QT_QPA_PLATFORM", QByteArray("offscreen:configfile=") + QFile::encodeName(config));
    QApplication app(argc, argv);
    TestCounterScreens test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_counter_screens.moc"
