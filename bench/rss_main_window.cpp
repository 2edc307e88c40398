// The resident memory of the program after every page of the main window was shown.

#include "bench_screens.h"

#include "database/db.h"
#include "trade_generator.h"
#include "ui/main_window.h"

#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QPushButton>

#include <cstdio>

namespace {

// The kernel gives the VmRSS line in kB, so "VmRSS: 204800 kB" comes out as 200.0. The result is
// -1 when the status file cannot be opened or holds no such line.
double resident_mb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return -1;
}

// processEvents() alone does not deliver deferred deletions, so they are sent explicitly first.
// Further rounds pick up what an earlier round posted.
void settle()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}

} // namespace

int print_rss_after_every_page(const char *data_dir)
{
    use_data_dir(QFile::decodeName(data_dir));
    // The session closes with this block, before the window is built; the record is a value and
    // outlives it.
    std::optional<User> admin;
    {
        Session s = SessionLocal();
        admin = s.query<User>().where(QStringLiteral("role"), vocab::kAdministrator).order_by(QStringLiteral("id")).first();
    }
    MainWindow window(admin);
    settle();
    for (const auto &[key, button] : window.nav_buttons) {
        window.on_nav_clicked(key, button);
        settle();
    }
    std::printf("%.1f\n", resident_mb());
    return 0;
}
