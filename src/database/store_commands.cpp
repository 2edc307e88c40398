#include "database/store_commands.h"

#include "config.h"
#include "database/db.h"
#include "database/seed.h"
#include "database/store_copy.h"
#include "database/store_locator.h"

#include <QDir>

#include <ostream>

int run_connect(const QString &target, std::ostream &out, std::ostream &err)
{
    try {
        if (target == QLatin1String("local")) {
            remove_store_conf();
            out << "Tavolix uses the local database file " << QDir::toNativeSeparators(Config::DB_PATH()).toStdString()
                << " again." << std::endl;
            return 0;
        }
        engine().setup(target);
        const bool seeded = seed_store();
        Config::create_directories();
        write_store_conf(target);
        const ServerPlace place = server_place(target);
        out << "Tavolix now uses the database " << place.database.toStdString() << " on " << place.host.toStdString()
            << ":" << place.port.toStdString() << (seeded ? ", with the first-run content stored" : "")
            << " (written to " << QDir::toNativeSeparators(store_conf_path()).toStdString() << ")." << std::endl;
        return 0;
    } catch (const std::exception &e) {
        err << redacted_locator(QString::fromUtf8(e.what())).toStdString() << std::endl;
        return 1;
    }
}

int run_copy_store(const QString &target, std::ostream &out, std::ostream &err)
{
    try {
        const std::vector<TableRowCount> counts = copy_store(Config::DB_PATH(), target);
        out << "Copied " << QDir::toNativeSeparators(Config::DB_PATH()).toStdString() << " to "
            << redacted_locator(target).toStdString() << ":" << std::endl;
        for (const TableRowCount &c : counts)
            out << "  " << c.table.toStdString() << ": " << c.rows << " rows" << std::endl;
        return 0;
    } catch (const std::exception &e) {
        err << redacted_locator(QString::fromUtf8(e.what())).toStdString() << std::endl;
        return 1;
    }
}
