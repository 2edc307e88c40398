// Renders the splash window and the main window as they appear on a screen of the given
// size, into PNG files, on Qt's offscreen platform with a freshly seeded data directory
// of its own (the operator's data is never touched).
//
//   tavolix-screenshots <output dir> <width> <height>
// writes splash-<w>x<h>.png and main-window-<w>x<h>.png.

#include "config.h"
#include "database/db.h"
#include "database/seed.h"
#include "ui/main_window.h"
#include "ui/splash_screen.h"
#include "utils/constants.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QPixmap>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

namespace {

// The offscreen platform takes its one screen's size from a small JSON file.
bool write_screen_config(const QString &path, int width, int height)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    file.write(QStringLiteral("{ \"synchronousWindowSystemEvents\": true, \"windowFrameMargins\": false, "
                              "\"screens\": [ { \"name\": \"screen\", \"x\": 0, \"y\": 0, \"width\": %1, \"height\": %2, "
                              "\"logicalDpi\": 96, \"logicalBaseDpi\": 96, \"dpr\": 1 } ] }\n")
                   .arg(width)
                   .arg(height)
                   .toUtf8());
    return true;
}

void settle()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

bool save(const QPixmap &pixmap, const QDir &out, const QString &name)
{
    const QString path = out.filePath(name);
    if (!pixmap.save(path)) {
        std::fprintf(stderr, "%s: cannot write\n", qPrintable(path));
        return false;
    }
    std::printf("%s\n", qPrintable(path));
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: tavolix-screenshots <output dir> <width> <height>\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    const int width = QByteArray(argv[2]).toInt();
    const int height = QByteArray(argv[3]).toInt();
    if (width <= 0 || height <= 0 || !out.exists()) {
        std::fprintf(stderr, "need an existing output dir and a positive size\n");
        return 2;
    }

    QTemporaryDir work;
    const QString screen_config = QDir(work.path()).filePath(QStringLiteral("screen.json"));
    if (!work.isValid() || !write_screen_config(screen_config, width, height)) {
        std::fprintf(stderr, "cannot prepare a temporary directory\n");
        return 1;
    }
    qputenv("QT_QPA_PLATFORM", QByteArray("offscreen:configfile=") + QFile::encodeName(screen_config));
    qputenv("TAVOLIX_DATA_DIR", QFile::encodeName(QDir(work.path()).filePath(QStringLiteral("data"))));
    Config::reload();
    Config::create_directories();
    make_directory(QFileInfo(Config::DB_PATH()).absolutePath());
    engine().setup(Config::DATABASE_URI());
    seed_database();

    QApplication app(argc, argv);
    QFont::insertSubstitution(QString::fromLatin1(FONTS.main), QString::fromLatin1(kFallbackFontFamily));
    app.setFont(QFont(QString::fromLatin1(FONTS.main), 10));
    const QString suffix = QStringLiteral("-%1x%2.png").arg(width).arg(height);

    // The splash part-way through its progress, centred on a plain desktop.
    SplashScreen splash;
    splash.timer->stop();
    for (int tick = 0; tick < 70; ++tick)
        splash.progress();
    splash.show();
    settle();
    QPixmap screen(width, height);
    screen.fill(QColor(0xC9, 0xD1, 0xDB));
    {
        QPainter painter(&screen);
        const QPixmap card = splash.grab();
        painter.drawPixmap((width - card.width()) / 2, (height - card.height()) / 2, card);
    }
    if (!save(screen, out, QStringLiteral("splash") + suffix))
        return 1;

    // The main window as the splash opens it: maximised, the point-of-sale page shown.
    splash.open_main_window();
    MainWindow *window = splash.main_window();
    settle();
    if (window->size() != QSize(width, height)) {
        window->setWindowState(Qt::WindowNoState);
        window->resize(width, height);
        settle();
    }
    return save(window->grab(), out, QStringLiteral("main-window") + suffix) ? 0 : 1;
}
