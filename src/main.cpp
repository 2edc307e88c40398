// Entry point: reads the command line, fixes the paths, prepares and seeds the database,
// then starts the UI.

#include "config.h"
#include "database/db.h"
#include "database/seed.h"
#include "database/store_lock.h"
#include "services/admin_password.h"
#include "database/store_commands.h"
#include "database/store_locator.h"
#include "services/backup_service.h"
#include "ui/index_build_window.h"
#include "ui/kitchen_window.h"
#include "ui/splash_screen.h"
#include "ui/program_fonts.h"
#include "utils/command_line.h"
#include "utils/constants.h"
#include "utils/data_dir_bytes.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QIcon>
#include <QMessageBox>

#include <cerrno>
#include <cstdio>
#include <cstring>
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

// A server store that does not answer at start: one line on the standard error and a
// box that names the server and libpq's reason; nothing else is made or touched.
[[noreturn]] void fail_server_start(const QString &message, int argc, char *argv[])
{
    std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
    std::fflush(stderr);
    QApplication app(argc, argv);
    QMessageBox::critical(nullptr, QStringLiteral("Database Error"), message);
    std::exit(1);
}

// The store of this run, as the failure messages name it.
QString store_name()
{
    return engine().is_server() ? redacted_locator(engine().path()) : Config::DB_PATH();
}

// Steps 1 and 2 of the start: the data, media and database directories and the engine.
// Throws std::runtime_error naming the path that cannot be made.
void prepare_store(const QString &locator)
{
    Config::create_directories();
    if (!is_server_locator(locator)) {
        make_directory(QFileInfo(Config::DB_PATH()).absolutePath());
        hold_store_lock_for_the_run(Config::DB_PATH()); // a restore waits for the end of the run
    }
    engine().setup(locator);
}

} // namespace

void init_app(const IndexBuildObserver &observer = {})
{
    std::cout << "Initializing/Verifying database..." << std::endl;
    try {
        seed_database(observer);
    } catch (const std::exception &e) {
        fail_start(QStringLiteral("%1: %2").arg(store_name(), redacted_locator(QString::fromUtf8(e.what()))));
    }
}

int main(int argc, char *argv[])
{
    // Before anything else, so that nothing this run starts inherits the password.
    take_initial_admin_password();

    // 0. The command line: --help and --version print and end, a wrong one ends with the
    // usage error code, all before any directory is made.
    const CommandLineRequest request = parse_command_line(arguments_of(argc, argv));
    switch (request.action) {
    case CommandLineRequest::Action::Print:
        // Output that cannot be written (a full disk, a closed pipe) is a failure.
        if (std::fputs(request.text.toLocal8Bit().constData(), stdout) < 0 || std::fflush(stdout) != 0) {
            std::fprintf(stderr, "tavolix: the output cannot be written: %s\n", std::strerror(errno));
            return 1;
        }
        return 0;
    case CommandLineRequest::Action::Refuse:
        std::fputs(request.text.toLocal8Bit().constData(), stderr);
        return request.exit_code;
    case CommandLineRequest::Action::Start:
    case CommandLineRequest::Action::SetAdminPassword:
    case CommandLineRequest::Action::BackupNow:
    case CommandLineRequest::Action::Restore:
    case CommandLineRequest::Action::Connect:
    case CommandLineRequest::Action::CopyStore:
        break;
    }
    // The paths read the data directory from the environment; the option takes its place
    // there, before they are computed.
    if (!request.data_dir.isEmpty()) {
        try {
            qputenv("TAVOLIX_DATA_DIR", data_dir_for_environment(argument_bytes(request.data_dir)));
        } catch (const std::exception &e) {
            fail_start(QString::fromUtf8(e.what()));
        }
    }

    // The store commands of whoever sets up a shop; no window.
    if (request.action == CommandLineRequest::Action::Connect)
        return run_connect(request.store_target, std::cout, std::cerr);
    if (request.action == CommandLineRequest::Action::CopyStore)
        return run_copy_store(request.store_target, std::cout, std::cerr);
    const QString locator = resolve_store_locator(request.database);

    // The commands of whoever installs and looks after the program; neither opens a
    // window. The password is read first, so that a refused one makes nothing at all.
    if (request.action == CommandLineRequest::Action::SetAdminPassword) {
        return admin_password::run_set_command({std::cin, std::cout, std::cerr, admin_password::standard_input_is_terminal()},
                                               [&locator] { prepare_store(locator); });
    }
    if (request.action == CommandLineRequest::Action::BackupNow) {
        engine().setup(locator);
        return BackupService::run_backup_now(Config::DB_PATH(), request.backup_file, std::cout, std::cerr);
    }
    if (request.action == CommandLineRequest::Action::Restore) {
        if (is_server_locator(locator)) {
            std::cerr << "--restore puts a copy of the local database file in place; a shop on a database server "
                         "restores with pg_restore on the server."
                      << std::endl;
            return 1;
        }
        return BackupService::run_restore(Config::DB_PATH(), request.restore_file, std::cout, std::cerr);
    }

    // 1. Paths, data and media directories. 2. The data store: its folder and engine (no
    // file opened yet).
    if (is_server_locator(locator)) {
        engine().setup(locator);
        try {
            Session probe = SessionLocal();
        } catch (const std::exception &e) {
            fail_server_start(QString::fromUtf8(e.what()), argc, argv);
        }
    }
    try {
        prepare_store(locator);
    } catch (const std::exception &e) {
        fail_start(QString::fromUtf8(e.what()));
    }

    // 4-6. The application object, its default font and window icon: made after the
    // seeding, unless the seeding has to show its one-time index window first.
    // Qt's own options in the form Qt reads ("--platform=x" split in two).
    QtArguments qt_arguments(argc, argv);
    std::unique_ptr<QApplication> app;
    const auto make_application = [&app, &qt_arguments] {
        if (app)
            return;
        app = std::make_unique<QApplication>(qt_arguments.argc(), qt_arguments.argv());
        QApplication::setApplicationVersion(QStringLiteral(TAVOLIX_VERSION));
        // Links the windows to the installed desktop entry, whose icon the desktop then shows.
        QGuiApplication::setDesktopFileName(QStringLiteral(TAVOLIX_APP_ID));
        apply_program_fonts();
        const QString icon_path = QDir(Config::BASE_DIR()).filePath(QStringLiteral("assets/icon.png"));
        if (QFile::exists(icon_path))
            QApplication::setWindowIcon(QIcon(icon_path));
    };

    // 3. Tables and first-run content; a store that lacks the read indexes builds them
    // once, with a window that says so when it takes a while.
    {
        IndexBuildAnnouncer announcer(make_application);
        init_app([&announcer](const IndexBuildProgress &progress) { announcer.report(progress); });
    }
    make_application();

    // The kitchen's own screen: only the kitchen display, no splash, no main window.
    if (request.kitchen) {
        KitchenWindow kitchen({request.kitchen_station, request.kitchen_screen, request.kitchen_mute});
        kitchen.show_full_screen();
        return QApplication::exec();
    }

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
    return QApplication::exec();
}
