/*
 * Turns the words of the command line into a CommandLineRequest, without needing an application
 * object. arguments_of() decodes argv to text, keeping bytes that are not UTF-8 as lone low
 * surrogates, and parse_command_line() checks that text and records what is to be done; it carries
 * nothing out itself. argument_bytes() turns a decoded value back into its exact bytes.
 * QtArguments works from the raw argv instead and builds a second one, in which Qt's own options
 * have their values as separate words.
 */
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
// These take no value, so the word after one is read on its own, and QtArguments has nothing to
// split.
const char *const kQtFlagOptions[] = {"reverse", "widgetcount", "nograb", "dograb", "sync"};

QCommandLineOption hidden(QCommandLineOption option)
{
    option.setFlags(QCommandLineOption::HiddenFromHelp);
    return option;
}

// The options of the program and the help line of each.
struct Options
{
    // The same objects register the options and look up their values later, so each name is
    // spelled in one place.
    QCommandLineOption help{{QStringLiteral("h"), QStringLiteral("help")},
                            QStringLiteral("Shows this help and ends.")};
    QCommandLineOption version{{QStringLiteral("v"), QStringLiteral("version")},
                               QStringLiteral("Shows the version and ends.")};
    // The last argument names the value, and its presence is what makes the parser demand one.
    QCommandLineOption data_dir{{QStringLiteral("d"), QStringLiteral("data-dir")},
                                QStringLiteral("Keeps the data (database/pos.db, media/) in <directory> "
                                               "instead of $TAVOLIX_DATA_DIR or the default place."),
                                QStringLiteral("directory")};
    QCommandLineOption set_admin_password{QStringLiteral("set-admin-password"),
                                          QStringLiteral("Asks twice for a new administrator password (at least 8 characters, "
                                                         "at most 72 bytes), stores it and ends.")};
    QCommandLineOption backup_now{QStringLiteral("backup-now"),
                                  QStringLiteral("Writes a copy of the database to <file> and ends."),
                                  QStringLiteral("file")};
    QCommandLineOption restore{QStringLiteral("restore"),
                               QStringLiteral("Checks the copy <file> (plain or .zst) and puts it in place of the database, "
                                              "keeping the replaced one as database/pos.db.before-restore, and ends. "
                                              "Refused while the program runs on that data directory."),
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

    // Help lists the options in the order they are added here.
    void add_to(QCommandLineParser &parser) const
    {
        parser.addOption(help);
        parser.addOption(version);
        parser.addOption(data_dir);
        parser.addOption(set_admin_password);
        parser.addOption(backup_now);
        parser.addOption(restore);
        parser.addOption(database);
        parser.addOption(connect);
        parser.addOption(copy_store_to);
        // The value name matters although help hides these: without it, the "offscreen" of
        // "-platform offscreen" would count as a positional argument and be refused.
        for (const char *name : kQtValueOptions)
            parser.addOption(hidden(QCommandLineOption(QString::fromLatin1(name), QString(), QStringLiteral("value"))));
        for (const char *name : kQtFlagOptions)
            parser.addOption(hidden(QCommandLineOption(QString::fromLatin1(name), QString())));
    }
};

// ---- the kitchen's own window -----------------------------------------------------------
struct KitchenOptions
{
    QCommandLineOption kitchen{QStringLiteral("kitchen"),
                               QStringLiteral("Opens only the kitchen display, full screen, for a screen in the kitchen.")};
    QCommandLineOption screen{QStringLiteral("screen"),
                              QStringLiteral("With --kitchen: shows it on monitor <number>, counting from 1."),
                              QStringLiteral("number")};
    QCommandLineOption station{QStringLiteral("station"),
                               QStringLiteral("With --kitchen: shows only the orders and lines of station <name>."),
                               QStringLiteral("name")};
    QCommandLineOption mute{QStringLiteral("mute"), QStringLiteral("With --kitchen: no chime for a new order.")};

    void add_to(QCommandLineParser &parser) const
    {
        parser.addOption(kitchen);
        parser.addOption(screen);
        parser.addOption(station);
        parser.addOption(mute);
    }

    // Fills the request's kitchen fields; the reason for a refusal, or empty.
    QString read(const QCommandLineParser &parser, CommandLineRequest &request) const
    {
        // Every return below leaves kitchen set as given, so a caller has to look at the returned
        // reason before using the request.
        request.kitchen = parser.isSet(kitchen);
        if (!request.kitchen) {
            // The first stray option in this order is the one named: "--mute --station bar"
            // without --kitchen gives "--station needs --kitchen."
            for (const QCommandLineOption *option : {&screen, &station, &mute})
                if (parser.isSet(*option))
                    return QStringLiteral("--%1 needs --kitchen.").arg(option->names().constFirst());
            return QString();
        }
        if (parser.isSet(screen)) {
            bool ok = false;
            // toInt() gives 0 and clears ok for "two", while "0" converts well and is caught by
            // the range test. No upper limit is checked here.
            request.kitchen_screen = parser.value(screen).toInt(&ok);
            if (!ok || request.kitchen_screen < 1)
                return QStringLiteral("The screen number must be a whole number from 1.");
        }
        if (parser.isSet(station)) {
            // Trimmed before the test, so a name of blanks alone is refused and " bar " becomes
            // "bar".
            request.kitchen_station = parser.value(station).trimmed();
            if (request.kitchen_station.isEmpty())
                return QStringLiteral("The station name must not be empty.");
        }
        request.kitchen_mute = parser.isSet(mute);
        return QString();
    }
};
// ------------------------------------------------------------------------------------------

CommandLineRequest refuse(const QString &reason)
{
    CommandLineRequest r;
    r.action = CommandLineRequest::Action::Refuse;
    r.exit_code = kUsageErrorExitCode;
    // Both values go into one arg() call, which fills the places in a single pass: a "%1" that the
    // user typed and the reason quotes stays as typed.
    r.text = QStringLiteral("%1: %2\nTry '%1 --help' for more information.\n").arg(kProgram, reason);
    return r;
}

// For requests that are answered by text alone; exit_code keeps its default.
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
    // Only the first line, the parser's usage line, is replaced. The newline found here is kept,
    // as mid() starts at it.
    const qsizetype end_of_usage = text.indexOf(QLatin1Char('\n'));
    // Each arg() applies only to the literal it follows, so a percent sign in the parser's own
    // text is left alone. The second one fills every %1 of the closing text.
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

// Expects the program name as the first element, as arguments_of() delivers it, because the parser
// skips that one. The checks run in order and the first that fails decides the message; a refusal
// returns a fresh request, so nothing half filled gets out.
CommandLineRequest parse_command_line(const QStringList &arguments)
{
    QCommandLineParser parser;
    // Qt's options are single-dash words (-platform); read every single-dash word whole.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.setApplicationDescription(QStringLiteral("Tavolix, a point-of-sale program for one restaurant counter."));
    const Options options;
    options.add_to(parser);
    const KitchenOptions kitchen_options;
    kitchen_options.add_to(parser);

    // parse() only records an error for errorText(). process() would print and end the program by
    // itself, and it needs the application object.
    if (!parser.parse(arguments))
        return refuse(parser.errorText());
    // No option takes loose words, so "tavolix backup" is refused rather than starting the program
    // as if nothing had been asked.
    if (!parser.positionalArguments().isEmpty())
        return refuse(QStringLiteral("Unexpected argument '%1'.").arg(parser.positionalArguments().constFirst()));
    // Help and version come before the values are checked: "--help --screen 0" prints the help. An
    // unknown option has already been refused above, even beside --help.
    if (parser.isSet(options.help))
        return print(help_text(parser));
    if (parser.isSet(options.version))
        return print(QStringLiteral("%1 %2\n").arg(kProgram, QStringLiteral(TAVOLIX_VERSION)));

    // The checks for --restore and --kitchen below rely on the action staying at Start until a
    // command sets it.
    CommandLineRequest request;
    // "--data-dir=" is set but empty, which differs from not being given at all.
    if (parser.isSet(options.data_dir)) {
        request.data_dir = parser.value(options.data_dir);
        if (request.data_dir.isEmpty())
            return refuse(QStringLiteral("The data directory must not be empty."));
    }
    // Counts the commands given, so that the blocks below cannot overwrite one another's action:
    // --connect with --backup-now makes 2 and is refused. --restore is left out of the sum and
    // checked against the action further down.
    const int commands = int(parser.isSet(options.set_admin_password)) + int(parser.isSet(options.backup_now))
                         + int(parser.isSet(options.connect)) + int(parser.isSet(options.copy_store_to));
    // Tested before the general count, so this pair gets its own message.
    if (parser.isSet(options.set_admin_password) && parser.isSet(options.backup_now))
        return refuse(QStringLiteral("--set-admin-password and --backup-now cannot be given together."));
    if (commands > 1)
        return refuse(QStringLiteral("Only one of --set-admin-password, --backup-now, --connect and --copy-store-to can be given."));
    // Not a command, so it may stand beside one. Unlike --connect, it does not accept "local".
    if (parser.isSet(options.database)) {
        request.database = parser.value(options.database);
        if (!is_server_url(request.database))
            return refuse(QStringLiteral("The database must be a URL postgresql://user@host:port/dbname."));
    }
    // store_target then holds either a server URL or the word "local", and whoever carries out the
    // action has to tell them apart.
    if (parser.isSet(options.connect)) {
        request.action = CommandLineRequest::Action::Connect;
        request.store_target = parser.value(options.connect);
        if (request.store_target != QLatin1String("local") && !is_server_url(request.store_target))
            return refuse(QStringLiteral("--connect takes a URL postgresql://user@host:port/dbname, or 'local'."));
    }
    // Shares store_target with Connect, which works because the count above lets only one of the
    // two through.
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
    if (parser.isSet(options.restore)) {
        // Has to follow the blocks above, since it learns from the action whether another command
        // was given: with --backup-now it is BackupNow by now, and the restore is refused.
        if (request.action != CommandLineRequest::Action::Start)
            return refuse(QStringLiteral("--restore cannot be given with another command."));
        request.action = CommandLineRequest::Action::Restore;
        request.restore_file = parser.value(options.restore);
        if (request.restore_file.isEmpty())
            return refuse(QStringLiteral("The file to restore must not be empty."));
    }
    // Called even without --kitchen, because read() is also what refuses --screen, --station and
    // --mute on their own.
    if (const QString refusal = kitchen_options.read(parser, request); !refusal.isEmpty())
        return refuse(refusal);
    // The action is final here. Anything but Start is refused, Connect, CopyStore and Restore
    // included.
    if (request.kitchen && request.action != CommandLineRequest::Action::Start)
        return refuse(QStringLiteral("--kitchen cannot be given with --set-admin-password or --backup-now."));
    return request;
}

namespace {

// The length of the valid UTF-8 sequence at `p` (of `n` bytes left), 0 when none starts
// there: no overlong forms, no surrogates, nothing above U+10FFFF.
int utf8_sequence(const unsigned char *p, qsizetype n)
{
    // Read before n is looked at, so the caller must have at least one byte left.
    const unsigned char c = p[0];
    int length = 0;
    // The smallest code point that needs this length. It exposes overlong forms: C0 AF decodes to
    // 0x2F, which is below 0x80.
    char32_t least = 0;
    if (c < 0x80)
        return 1;
    if ((c & 0xE0) == 0xC0) {
        length = 2;
        least = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
        length = 3;
        least = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
        length = 4;
        least = 0x10000;
    } else {
        // A continuation byte (80 to BF) or a byte from F8 up cannot begin a sequence.
        return 0;
    }
    // Cut off by the end of the argument; this also keeps the loop below from reading past it.
    if (n < length)
        return 0;
    // Drops the length marker from the first byte: the mask is 0x1F, 0x0F or 0x07 for 2, 3 or 4
    // bytes. C3 A9 gives 3, then (3 << 6) | 0x29 = 0xE9.
    char32_t code = c & (0x7F >> length);
    for (int i = 1; i < length; ++i) {
        if ((p[i] & 0xC0) != 0x80)
            return 0;
        code = (code << 6) | (p[i] & 0x3F);
    }
    // Refusing encoded surrogates keeps the escape unambiguous: ED B2 80 would otherwise decode to
    // U+DC80, the very mark that stands for a raw byte 80.
    if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    return length;
}

// A byte that is not part of valid UTF-8 is stored as this plus its value, so E9 becomes U+DCE9.
// Bytes below 80 are always valid alone, so the marks run from U+DC80 to U+DCFF; argument_bytes()
// relies on that range.
constexpr char16_t kEscapedByte = 0xDC00;

// Loses nothing: argument_bytes() gives back the same bytes, which matters for file names that are
// not UTF-8.
QString decode_argument(const QByteArray &bytes)
{
    QString text;
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.constData());
    qsizetype i = 0;
    while (i < bytes.size()) {
        const int length = utf8_sequence(p + i, bytes.size() - i);
        // Only one byte is passed over, and reading resumes at the next. In 63 61 66 E9 73 the E9
        // asks for three bytes with two left, so it is escaped and the 73 still reads as "s".
        if (length == 0) {
            text.append(QChar(char16_t(kEscapedByte + p[i])));
            ++i;
            continue;
        }
        text.append(QString::fromUtf8(bytes.constData() + i, length));
        i += length;
    }
    return text;
}

// Expects the name without dashes and compares it exactly, case included.
bool is_qt_value_option(const QByteArray &name)
{
    for (const char *known : kQtValueOptions)
        if (name == known)
            return true;
    return false;
}

} // namespace

// Keeps argv[0], which parse_command_line() needs in first place.
QStringList arguments_of(int argc, char *argv[])
{
    QStringList list;
    list.reserve(argc);
    for (int i = 0; i < argc; ++i)
        list.append(decode_argument(QByteArray(argv[i])));
    return list;
}

// The reverse of decode_argument(). Ordinary characters are collected from "from" up to the next
// escaped byte and converted as one run, because the halves of a surrogate pair must be converted
// together.
QByteArray argument_bytes(const QString &argument)
{
    QByteArray bytes;
    qsizetype from = 0;
    // Runs one step past the last character so that the final run is written too.
    for (qsizetype i = 0; i <= argument.size(); ++i) {
        // A low surrogate after a high one is half of a real character, not a byte.
        const bool escaped = i < argument.size() && argument.at(i).unicode() >= kEscapedByte + 0x80
                             && argument.at(i).unicode() <= kEscapedByte + 0xFF
                             && !(i > 0 && argument.at(i - 1).isHighSurrogate());
        if (i < argument.size() && !escaped)
            continue;
        // Empty when two escaped bytes stand side by side. For "caf", U+DCE9, "s" the steps add
        // "caf", then E9, and at the end "s".
        bytes += argument.mid(from, i - from).toUtf8();
        if (escaped)
            bytes += char(argument.at(i).unicode() - kEscapedByte);
        from = i + 1;
    }
    return bytes;
}

// The parser accepts "--platform=offscreen" as one word, but Qt takes the value from the word that
// follows, so this becomes "-platform" and "offscreen". Other words, "--data-dir=/x" among them,
// pass unchanged.
QtArguments::QtArguments(int argc, char *argv[])
{
    for (int i = 0; i < argc; ++i) {
        const QByteArray word(argv[i]);
        const qsizetype equals = word.indexOf('=');
        // The program name is exempt, as a path may hold an equals sign. Only the first "="
        // divides, so "--stylesheet=a=b" keeps "a=b" as its value.
        if (i > 0 && word.startsWith('-') && equals > 0) {
            // Takes what lies between the dashes and the "=": in "--platform=x" that sign is at
            // 10, so 10 - 2 = 8 characters are read.
            const QByteArray name = word.mid(word.startsWith("--") ? 2 : 1, equals - (word.startsWith("--") ? 2 : 1));
            if (is_qt_value_option(name)) {
                words_ << "-" + name << word.mid(equals + 1);
                continue;
            }
        }
        words_ << word;
    }
    // Done only when words_ is complete. data() gives each word a writable buffer of its own, and
    // the pointers hold only as long as words_ is not changed afterwards.
    for (QByteArray &word : words_)
        pointers_.push_back(word.data());
    // argv ends with a null pointer by convention; argc does not count it.
    pointers_.push_back(nullptr);
    // Counted after the splitting, so it can exceed the argc passed in: "tavolix
    // --platform=offscreen" comes in as 2 and leaves as 3.
    argc_ = int(words_.size());
}
