// Entry point: fixes the paths, prepares and seeds the database, then starts the UI.

#include "config.h"
#include "database/db.h"
#include "database/seed.h"
#include "ui/splash_screen.h"
#include "utils/constants.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QIcon>

#include <cstdio>
#include <iostream>
#include <memory>
#include <stdexcept>

namespace {

[[noreturn]] void fail_start(const QString &message)
{
    std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
    std::fflush(stderr);
    std::exit(1);
}

} // namespace

void init_app()
{
    std::cout << "Initializing/Verifying database..." << std::endl;
    try {
        seed_database();
    } catch (const std::exception &e) {
        fail_start(QStringLiteral("%1: %2").arg(Config::DB_PATH(), QString::fromUtf8(e.what())));
    }
}

int main(int argc, char *argv[])
{
    // 1. Paths, data and media directories.
    try {
        Config::create_directories();
        // 2. The data store: its folder and engine (no file opened yet).
        make_directory(QFileInfo(Config::DB_PATH()).absolutePath());
    } catch (const std::exception &e) {
        fail_start(QString::fromUtf8(e.what()));
    }
    engine().setup(Config::DATABASE_URI());

    // 3. Tables and first-run content.
    init_app();

    // 4-6. The application object, its default font and window icon.
    QApplication app(argc, argv);
    QFont::insertSubstitution(QString::fromLatin1(FONTS.main), QString::fromLatin1(kFallbackFontFamily));
    app.setFont(QFont(QString::fromLatin1(FONTS.main), 10));
    const QString icon_path = QDir(Config::BASE_DIR()).filePath(QStringLiteral("assets/icon.png"));
    if (QFile::exists(icon_path))
        app.setWindowIcon(QIcon(icon_path));

    // 7. The splash window; it opens the main window when its progress has run out and
    // keeps it until the end of the run.
    std::unique_ptr<SplashScreen> splash;
    try {
        splash = std::make_unique<SplashScreen>();
    } catch (const std::exception &e) {
        fail_start(QString::fromUtf8(e.what()));
    }
    splash->show();

    // 8. The event loop.
    return app.exec();
}
