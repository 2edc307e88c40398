#include "utils/command_line.h"

#include <QCommandLineOption>
#include <QCommandLineParser>

namespace {

const QString kProgram = QStringLiteral("tavolix");

// Qt's own command-line options, which the application object reads itself. They are
// known here only so that they are not refused as unknown; help does not list them.
const char *const kQtValueOptions[] = {
    "platform", "platformpluginpath", "platformtheme", "plugin", "qmljsdebugger",
    "qwindowgeometry", "qwindowicon", "qwindowtitle", "session", "display", "geometry",
    "style", "stylesheet",
};
const char *const kQtFlagOptions[] = {"reverse", "widgetcount", "nograb", "dograb", "sync"};

QCommandLineOption hidden(QCommandLineOption option)
{
    option.setFlags(QCommandLineOption::HiddenFromHelp);
    return option;
}

// The options of the program and the help line of each.
struct Options
{
    QCommandLineOption help{{QStringLiteral("h"), QStringLiteral("help")},
                            QStringLiteral("Shows this help and ends.")};
    QCommandLineOption version{{QStringLiteral("v"), QStringLiteral("version")},
                               QStringLiteral("Shows the version and ends.")};
    QCommandLineOption data_dir{{QStringLiteral("d"), QStringLiteral("data-dir")},
                                QStringLiteral("Keeps the data (database/pos.db, media/) in <directory> "
                                               "instead of $TAVOLIX_DATA_DIR or the default place."),
                                QStringLiteral("directory")};
    QCommandLineOption set_admin_password{QStringLiteral("set-admin-password"),
                                          QStringLiteral("Asks twice for a new administrator password, stores it and ends.")};
    QCommandLineOption backup_now{QStringLiteral("backup-now"),
                                  QStringLiteral("Writes a copy of the database to <file> and ends."),
                                  QStringLiteral("file")};

    QCommandLineOption database{QStringLiteral("database"),
                                QStringLiteral("Uses the store <url> for this run: a PostgreSQL database "
                                               "postgresql://user@host:port/dbname, instead of "
                                               "$TAVOLIX_DATABASE_URL, store.conf or the local file."),
                                QStringLiteral("url")};
    QCommandLineOption connect{QStringLiteral("connect"),
                               QStringLiteral("Checks that the server of <url> answers, creates the missing "
                                              "tables, stores the first-run content in an empty store, "
                                              "makes it the store of every later run (store.conf in the data "
                                              "directory) and ends. 'local' goes back to the local file."),
                               QStringLiteral("url")};
    QCommandLineOption copy_store_to{QStringLiteral("copy-store-to"),
                                     QStringLiteral("Copies every row of the local file into the empty "
                                                    "PostgreSQL store <url>, keys kept, and ends."),
                                     QStringLiteral("url")};

    void add_to(QCommandLineParser &parser) const
    {
        parser.addOption(help);
        parser.addOption(version);
        parser.addOption(data_dir);
        parser.addOption(set_admin_password);
        parser.addOption(backup_now);
        parser.addOption(database);
        parser.addOption(connect);
        parser.addOption(copy_store_to);
        for (const char *name : kQtValueOptions)
            parser.addOption(hidden(QCommandLineOption(QString::fromLatin1(name), QString(), QStringLiteral("value"))));
        for (const char *name : kQtFlagOptions)
            parser.addOption(hidden(QCommandLineOption(QString::fromLatin1(name), QString())));
    }
};

CommandLineRequest refuse(const QString &reason)
{
    CommandLineRequest r;
    r.action = CommandLineRequest::Action::Refuse;
    r.exit_code = kUsageErrorExitCode;
    r.text = QStringLiteral("%1: %2\nTry '%1 --help' for more information.\n").arg(kProgram, reason);
    return r;
}

CommandLineRequest print(const QString &text)
{
    CommandLineRequest r;
    r.action = CommandLineRequest::Action::Print;
    r.text = text;
    return r;
}

// The parser names the program after the running application object, which does not
// exist yet at this point; the help names the installed command instead.
QString help_text(const QCommandLineParser &parser)
{
    QString text = parser.helpText();
    const qsizetype end_of_usage = text.indexOf(QLatin1Char('\n'));
    return QStringLiteral("Usage: %1 [options]").arg(kProgram) + text.mid(end_of_usage) + QStringLiteral(
        "\nSeveral tills on one shop share a PostgreSQL server:\n"
        "  1. On the server machine: apt install postgresql; then\n"
        "     sudo -u postgres createuser --pwprompt tavolix\n"
        "     sudo -u postgres createdb --owner=tavolix tavolix\n"
        "  2. Let the tills in: listen_addresses = '*' in postgresql.conf, and in pg_hba.conf\n"
        "     host  tavolix  tavolix  192.168.1.0/24  scram-sha-256\n"
        "     (your shop's network), then restart PostgreSQL.\n"
        "  3. On each till, once (the password in ~/.pgpass, PGPASSWORD or the URL):\n"
        "     %1 --connect postgresql://tavolix@192.168.1.10:5432/tavolix\n"
        "  A shop that already sells on one till moves its data first:\n"
        "     %1 --copy-store-to postgresql://tavolix@192.168.1.10:5432/tavolix\n"
        "  %1 --connect local goes back to the local file.\n").arg(kProgram);
}

bool is_server_url(const QString &url)
{
    return url.startsWith(QLatin1String("postgresql://")) || url.startsWith(QLatin1String("postgres://"));
}

} // namespace

CommandLineRequest parse_command_line(const QStringList &arguments)
{
    QCommandLineParser parser;
    // Qt's options are single-dash words (-platform); read every single-dash word whole.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.setApplicationDescription(QStringLiteral("Tavolix, a point-of-sale program for one restaurant counter."));
    const Options options;
    options.add_to(parser);

    if (!parser.parse(arguments))
        return refuse(parser.errorText());
    if (!parser.positionalArguments().isEmpty())
        return refuse(QStringLiteral("Unexpected argument '%1'.").arg(parser.positionalArguments().constFirst()));
    if (parser.isSet(options.help))
        return print(help_text(parser));
    if (parser.isSet(options.version))
        return print(QStringLiteral("%1 %2\n").arg(kProgram, QStringLiteral(TAVOLIX_VERSION)));

    CommandLineRequest request;
    if (parser.isSet(options.data_dir)) {
        request.data_dir = parser.value(options.data_dir);
        if (request.data_dir.isEmpty())
            return refuse(QStringLiteral("The data directory must not be empty."));
    }
    const int commands = int(parser.isSet(options.set_admin_password)) + int(parser.isSet(options.backup_now))
                         + int(parser.isSet(options.connect)) + int(parser.isSet(options.copy_store_to));
    if (parser.isSet(options.set_admin_password) && parser.isSet(options.backup_now))
        return refuse(QStringLiteral("--set-admin-password and --backup-now cannot be given together."));
    if (commands > 1)
        return refuse(QStringLiteral("Only one of --set-admin-password, --backup-now, --connect and --copy-store-to can be given."));
    if (parser.isSet(options.database)) {
        request.database = parser.value(options.database);
        if (!is_server_url(request.database))
            return refuse(QStringLiteral("The database must be a URL postgresql://user@host:port/dbname."));
    }
    if (parser.isSet(options.connect)) {
        request.action = CommandLineRequest::Action::Connect;
        request.store_target = parser.value(options.connect);
        if (request.store_target != QLatin1String("local") && !is_server_url(request.store_target))
            return refuse(QStringLiteral("--connect takes a URL postgresql://user@host:port/dbname, or 'local'."));
    }
    if (parser.isSet(options.copy_store_to)) {
        request.action = CommandLineRequest::Action::CopyStore;
        request.store_target = parser.value(options.copy_store_to);
        if (!is_server_url(request.store_target))
            return refuse(QStringLiteral("--copy-store-to takes a URL postgresql://user@host:port/dbname."));
    }
    if (parser.isSet(options.set_admin_password))
        request.action = CommandLineRequest::Action::SetAdminPassword;
    if (parser.isSet(options.backup_now)) {
        request.action = CommandLineRequest::Action::BackupNow;
        request.backup_file = parser.value(options.backup_now);
        if (request.backup_file.isEmpty())
            return refuse(QStringLiteral("The backup file name must not be empty."));
    }
    return request;
}

QStringList arguments_of(int argc, char *argv[])
{
    QStringList list;
    list.reserve(argc);
    for (int i = 0; i < argc; ++i)
        list.append(QString::fromLocal8Bit(argv[i]));
    return list;
}
