// What each command line asks of the run, decided without starting anything.

#include "utils/command_line.h"

#include <QtTest>

// Hands argument lists to parse_command_line() and checks the CommandLineRequest that comes back:
// its action, exit code, directory, file names, kitchen settings and text. Most tests are tables
// whose rows leave out the program name; the test function puts it in front before parsing. Two
// tests start lower, from raw argv arrays, to check how QtArguments rewrites Qt's options and how
// arguments_of() and argument_bytes() carry bytes that are not valid text. The declaration here
// lets the action be a table column.
Q_DECLARE_METATYPE(CommandLineRequest::Action)

class TestCommandLine : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void requests_data();
    void requests();
    void help_lists_the_options();
    void commands_data();
    void commands();
    void kitchen_window_data();
    void kitchen_window();
    void qt_options_reach_qt_as_two_words_data();
    void qt_options_reach_qt_as_two_words();
    void arguments_keep_their_bytes_data();
    void arguments_keep_their_bytes();
};

void TestCommandLine::requests_data()
{
    using A = CommandLineRequest::Action;
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<A>("action");
    QTest::addColumn<int>("exit_code");
    QTest::addColumn<QString>("data_dir");
    QTest::addColumn<QString>("text"); // the whole text, or its first line for a refusal

    // An empty data_dir means that none was named on the command line; the request does not fill
    // in a default.
    QTest::newRow("nothing") << QStringList{} << A::Start << 0 << "" << "";
    QTest::newRow("data dir") << QStringList{"--data-dir", "/srv/shop"} << A::Start << 0 << "/srv/shop" << "";
    QTest::newRow("data dir with =") << QStringList{"--data-dir=shop data"} << A::Start << 0 << "shop data" << "";
    QTest::newRow("data dir short") << QStringList{"-d", "rel/dir"} << A::Start << 0 << "rel/dir" << "";
    QTest::newRow("last data dir wins") << QStringList{"-d", "/a", "--data-dir", "/b"} << A::Start << 0 << "/b" << "";
    // The parser has to know that -platform and -style take a value and -reverse does not.
    // Otherwise "offscreen" would be refused as a stray argument, like "receipt.pdf" in the last
    // row.
    QTest::newRow("Qt options pass") << QStringList{"-platform", "offscreen", "-style", "Fusion", "-reverse", "--data-dir", "/x"}
                                     << A::Start << 0 << "/x" << "";
    QTest::newRow("Qt option with =") << QStringList{"-qwindowgeometry=800x600+0+0"} << A::Start << 0 << "" << "";
    QTest::newRow("version") << QStringList{"--version"} << A::Print << 0 << "" << "tavolix " TAVOLIX_VERSION "\n";
    QTest::newRow("version short") << QStringList{"-v"} << A::Print << 0 << "" << "tavolix " TAVOLIX_VERSION "\n";
    // The expected directory is empty although one was given: a request that only prints does not
    // carry it.
    QTest::newRow("version beats data dir") << QStringList{"--data-dir", "/x", "--version"} << A::Print << 0 << ""
                                            << "tavolix " TAVOLIX_VERSION "\n";
    QTest::newRow("unknown long") << QStringList{"--frobnicate"} << A::Refuse << 2 << ""
                                  << "tavolix: Unknown option 'frobnicate'.";
    QTest::newRow("unknown single dash") << QStringList{"-x"} << A::Refuse << 2 << "" << "tavolix: Unknown option 'x'.";
    // A refusal wins wherever the bad option stands, so "--version" in front of it does not get
    // the version printed.
    QTest::newRow("unknown beats version") << QStringList{"--version", "--frobnicate"} << A::Refuse << 2 << ""
                                           << "tavolix: Unknown option 'frobnicate'.";
    QTest::newRow("unknown beats help") << QStringList{"--help", "--nope"} << A::Refuse << 2 << ""
                                        << "tavolix: Unknown option 'nope'.";
    QTest::newRow("missing value") << QStringList{"--data-dir"} << A::Refuse << 2 << ""
                                   << "tavolix: Missing value after '--data-dir'.";
    // A value that is present but empty gets its own message, apart from the row above where no
    // word follows the option.
    QTest::newRow("empty value") << QStringList{"--data-dir", ""} << A::Refuse << 2 << ""
                                 << "tavolix: The data directory must not be empty.";
    QTest::newRow("stray argument") << QStringList{"receipt.pdf"} << A::Refuse << 2 << ""
                                    << "tavolix: Unexpected argument 'receipt.pdf'.";
}

void TestCommandLine::requests()
{
    QFETCH(QStringList, args);
    QFETCH(CommandLineRequest::Action, action);
    QFETCH(int, exit_code);
    QFETCH(QString, data_dir);
    QFETCH(QString, text);

    // The first word is taken as the program's name, not as an argument. A full path is used here
    // while the expected texts say plain "tavolix", so the path must not show up in messages.
    args.prepend("/usr/bin/tavolix");
    const CommandLineRequest r = parse_command_line(args);
    QCOMPARE(r.action, action);
    QCOMPARE(r.exit_code, exit_code);
    QCOMPARE(r.data_dir, data_dir);
    // The hint is the same for each refusal, so the table holds only the reason and the hint is
    // checked here. Other texts are compared whole.
    if (action == CommandLineRequest::Action::Refuse) {
        const QStringList lines = r.text.split('\n');
        QCOMPARE(lines.size(), 3); // reason, hint, and the empty rest after the last newline
        QCOMPARE(lines[0], text);
        QCOMPARE(lines[1], QString("Try 'tavolix --help' for more information."));
    } else {
        QCOMPARE(r.text, text);
    }
}

void TestCommandLine::help_lists_the_options()
{
    for (const QString &flag : {QString("--help"), QString("-h")}) {
        const CommandLineRequest r = parse_command_line({"./build/tavolix", flag});
        QCOMPARE(r.action, CommandLineRequest::Action::Print);
        QCOMPARE(r.exit_code, 0);
        QVERIFY2(r.text.startsWith("Usage: tavolix [options]\n"), qPrintable(r.text));
        QVERIFY(r.text.endsWith('\n'));
        for (const char *listed : {"-h, --help", "-v, --version", "-d, --data-dir <directory>"})
            QVERIFY2(r.text.contains(QLatin1String(listed)), listed);
        // Qt's own options are accepted, not advertised.
        QVERIFY(!r.text.contains("platform"));
        // Qt's addHelpOption() brings a --help-all option along with --help; the text must not
        // offer it.
        QVERIFY(!r.text.contains("help-all"));
    }
}

void TestCommandLine::commands_data()
{
    using A = CommandLineRequest::Action;
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<A>("action");
    QTest::addColumn<QString>("data_dir");
    // For a Restore row this column holds the file to restore; commands() picks the field to
    // compare by the action.
    QTest::addColumn<QString>("backup_file");
    QTest::addColumn<QString>("refusal"); // the first line of a refusal

    QTest::newRow("set password") << QStringList{"--set-admin-password"} << A::SetAdminPassword << "" << "" << "";
    QTest::newRow("set password, data dir") << QStringList{"-d", "/srv/shop", "--set-admin-password"} << A::SetAdminPassword
                                            << "/srv/shop" << "" << "";
    QTest::newRow("backup") << QStringList{"--backup-now", "copy.db"} << A::BackupNow << "" << "copy.db" << "";
    // The value reaches the request as one piece, with its space, and the order of command and
    // data directory does not matter.
    QTest::newRow("backup with =, data dir") << QStringList{"--backup-now=/mnt/usb/pos copy.db", "--data-dir", "/x"}
                                             << A::BackupNow << "/x" << "/mnt/usb/pos copy.db" << "";
    QTest::newRow("backup without a file") << QStringList{"--backup-now"} << A::Refuse << "" << ""
                                           << "tavolix: Missing value after '--backup-now'.";
    QTest::newRow("backup to an empty name") << QStringList{"--backup-now", ""} << A::Refuse << "" << ""
                                             << "tavolix: The backup file name must not be empty.";
    // A file is named here, yet the expected backup_file is empty: a refused request carries no
    // leftovers that a caller could act on.
    QTest::newRow("both commands") << QStringList{"--set-admin-password", "--backup-now", "c.db"} << A::Refuse << "" << ""
                                   << "tavolix: --set-admin-password and --backup-now cannot be given together.";
    // The option is a plain switch. A word after it is not taken as the password but refused as a
    // stray argument.
    QTest::newRow("password takes no value") << QStringList{"--set-admin-password", "secret"} << A::Refuse << "" << ""
                                             << "tavolix: Unexpected argument 'secret'.";
    // The relative path is passed on as typed; parsing does not resolve it against the data
    // directory or the working directory.
    QTest::newRow("restore") << QStringList{"--restore", "backups/pos-2026-12-20.db.zst", "-d", "/x"} << A::Restore << "/x"
                             << "backups/pos-2026-12-20.db.zst" << "";
    QTest::newRow("restore without a file") << QStringList{"--restore"} << A::Refuse << "" << ""
                                            << "tavolix: Missing value after '--restore'.";
    // The "=" makes this a given but empty value, so the message differs from the row above, where
    // the value is missing.
    QTest::newRow("restore an empty name") << QStringList{"--restore="} << A::Refuse << "" << ""
                                           << "tavolix: The file to restore must not be empty.";
    // The restore message is used whichever command comes first; this row and the password row
    // below put --restore in second and first place.
    QTest::newRow("restore and backup") << QStringList{"--backup-now", "c.db", "--restore", "c.db"} << A::Refuse << "" << ""
                                        << "tavolix: --restore cannot be given with another command.";
    QTest::newRow("restore and password") << QStringList{"--restore", "c.db", "--set-admin-password"} << A::Refuse << ""
                                          << "" << "tavolix: --restore cannot be given with another command.";
}

void TestCommandLine::commands()
{
    QFETCH(QStringList, args);
    QFETCH(CommandLineRequest::Action, action);
    QFETCH(QString, data_dir);
    QFETCH(QString, backup_file);
    QFETCH(QString, refusal);

    args.prepend("tavolix");
    const CommandLineRequest r = parse_command_line(args);
    QCOMPARE(r.action, action);
    QCOMPARE(r.data_dir, data_dir);
    // For an action other than Restore this compares backup_file, which also shows that it stays
    // empty when no backup was asked for.
    QCOMPARE(action == CommandLineRequest::Action::Restore ? r.restore_file : r.backup_file, backup_file);
    if (action == CommandLineRequest::Action::Refuse) {
        // The table for requests() expects a literal 2 for its refusals, so both tests pass only
        // while this constant is 2.
        QCOMPARE(r.exit_code, kUsageErrorExitCode);
        QCOMPARE(r.text.section('\n', 0, 0), refusal);
    }
    // This part does not depend on the row; it ties the help text to the three commands, so a
    // command cannot drop out of the help unnoticed.
    const CommandLineRequest help = parse_command_line({"tavolix", "--help"});
    QVERIFY(help.text.contains("--set-admin-password"));
    QVERIFY(help.text.contains("--backup-now <file>"));
    QVERIFY(help.text.contains("--restore <file>"));
}

void TestCommandLine::qt_options_reach_qt_as_two_words_data()
{
    QTest::addColumn<QList<QByteArray>>("given");
    QTest::addColumn<QList<QByteArray>>("to_qt");
    using L = QList<QByteArray>;
    QTest::newRow("two words") << L{"tavolix", "-platform", "offscreen"} << L{"tavolix", "-platform", "offscreen"};
    // Two changes at once: the double dash becomes a single one, and the word is split at "=". Two
    // words come in and three go out, so the rewritten argument count can be larger than the given
    // one.
    QTest::newRow("--name=value") << L{"tavolix", "--platform=offscreen"} << L{"tavolix", "-platform", "offscreen"};
    QTest::newRow("-name=value") << L{"tavolix", "-style=Fusion"} << L{"tavolix", "-style", "Fusion"};
    // Only the first "=" splits the word; the later one belongs to the value.
    QTest::newRow("value with =") << L{"tavolix", "-platform=offscreen:fontengine=freetype"}
                                  << L{"tavolix", "-platform", "offscreen:fontengine=freetype"};
    // The empty value becomes an empty word of its own. Were it dropped, Qt would take the next
    // argument as the style.
    QTest::newRow("empty value") << L{"tavolix", "--style="} << L{"tavolix", "-style", ""};
    // The program's own options are left as they are, double dash and "=" included. Only options
    // meant for Qt are rewritten.
    QTest::newRow("own options stay") << L{"tavolix", "--data-dir=/srv/a=b", "-reverse"}
                                      << L{"tavolix", "--data-dir=/srv/a=b", "-reverse"};
    // 0xE9 and 0xFF are not valid UTF-8 here, so a plain detour through QString would replace
    // them. The rewriting has to work on bytes.
    QTest::newRow("bytes stay") << L{"tavolix", "-d", "caf\xe9", "--qwindowtitle=\xff"}
                                << L{"tavolix", "-d", "caf\xe9", "-qwindowtitle", "\xff"};
}

void TestCommandLine::qt_options_reach_qt_as_two_words()
{
    QFETCH(QList<QByteArray>, given);
    QFETCH(QList<QByteArray>, to_qt);

    std::vector<char *> argv;
    // The loop takes each word by reference: data() must point into the arrays held by given,
    // which outlive qt. With a copy, the pointer would dangle as soon as the loop moved on.
    for (QByteArray &word : given)
        argv.push_back(word.data());
    // By C convention argv ends with a null pointer that argc does not count, so the count passed
    // below is given.size(), not argv.size().
    argv.push_back(nullptr);
    QtArguments qt(int(given.size()), argv.data());
    QCOMPARE(qt.list(), to_qt);
    QCOMPARE(qt.argc(), int(to_qt.size()));
    for (int i = 0; i < qt.argc(); ++i)
        QCOMPARE(QByteArray(qt.argv()[i]), to_qt[i]);
    // The rewritten array must keep the closing null pointer too, even when splitting has made it
    // longer.
    QCOMPARE(qt.argv()[qt.argc()], nullptr);
    // Both forms mean the same to the program's own parser.
    QCOMPARE(parse_command_line(arguments_of(int(given.size()), argv.data())).action, CommandLineRequest::Action::Start);
}

void TestCommandLine::arguments_keep_their_bytes_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // An empty text marks a row whose bytes are not valid UTF-8; only the round trip back to bytes
    // is checked for it.
    QTest::addColumn<QString>("text"); // what the parser sees, when it is valid text
    QTest::newRow("ASCII") << QByteArray("/srv/shop") << "/srv/shop";
    QTest::newRow("UTF-8") << QByteArray("/srv/caf\xc3\xa9 \xf0\x9f\x8d\x95") << QString::fromUtf8("/srv/caf\u00e9 \U0001F355");
    // In UTF-8, 0xE9 opens a three-byte sequence, but nothing follows it here.
    QTest::newRow("Latin-1 byte") << QByteArray("/srv/caf\xe9") << "";
    QTest::newRow("lone 0xFF") << QByteArray("\xff") << "";
    QTest::newRow("cut-off sequence") << QByteArray("a\xe2\x82") << "";
    // A lenient decoder would read these two bytes as "/" and write back the single byte 0x2F,
    // naming a different path. They have to come back as the same two bytes.
    QTest::newRow("overlong slash") << QByteArray("\xc0\xaf") << "";
    QTest::newRow("encoded surrogate") << QByteArray("\xed\xa0\x80") << "";
    // The first four bytes form one valid character and the last 0x80 stands alone, so the
    // boundary between decoded text and a kept byte falls right behind a character.
    QTest::newRow("character beside a byte") << QByteArray("\xf0\x90\x82\x80\x80") << "";
}

void TestCommandLine::arguments_keep_their_bytes()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);

    // argv holds writable pointers, so the words live in named arrays that last until the request
    // has been checked.
    QByteArray program("tavolix");
    QByteArray option("--data-dir");
    char *argv[] = {program.data(), option.data(), bytes.data(), nullptr};
    const CommandLineRequest r = parse_command_line(arguments_of(3, argv));
    QCOMPARE(r.action, CommandLineRequest::Action::Start);
    // argument_bytes() has to undo what arguments_of() did, with the parser in between: the bytes
    // that come out equal those that went in, valid text or not.
    QCOMPARE(argument_bytes(r.data_dir), bytes);
    if (!text.isEmpty())
        QCOMPARE(r.data_dir, text);
}

void TestCommandLine::kitchen_window_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<bool>("kitchen");
    QTest::addColumn<int>("screen");
    QTest::addColumn<QString>("station");
    QTest::addColumn<bool>("mute");
    QTest::addColumn<QString>("refusal"); // empty: started
    QTest::newRow("till") << QStringList{} << false << 0 << "" << false << "";
    QTest::newRow("whole kitchen") << QStringList{"--kitchen"} << true << 0 << "" << false << "";
    // The spaces around " Bar " are trimmed, and kitchen options mix freely with the data
    // directory.
    QTest::newRow("bar on the second monitor, muted")
        << QStringList{"--kitchen", "--screen", "2", "--station", " Bar ", "--mute", "-d", "/srv/shop"} << true << 2 << "Bar" << true
        << "";
    // An option that only matters to the kitchen window is refused without --kitchen rather than
    // silently ignored.
    QTest::newRow("station without --kitchen") << QStringList{"--station", "Bar"} << false << 0 << "" << false
                                               << "tavolix: --station needs --kitchen.";
    QTest::newRow("mute without --kitchen") << QStringList{"--mute"} << false << 0 << "" << false
                                            << "tavolix: --mute needs --kitchen.";
    QTest::newRow("screen not a number") << QStringList{"--kitchen", "--screen", "left"} << true << 0 << "" << false
                                         << "tavolix: The screen number must be a whole number from 1.";
    // Screens are counted from 1. Zero is what the request holds when no --screen was given, as in
    // the "whole kitchen" row, so it is not accepted as a typed number.
    QTest::newRow("screen 0") << QStringList{"--kitchen", "--screen", "0"} << true << 0 << "" << false
                              << "tavolix: The screen number must be a whole number from 1.";
    // Trimming comes before the check for emptiness, so a name made only of spaces is refused like
    // an empty one.
    QTest::newRow("blank station") << QStringList{"--kitchen", "--station", "  "} << true << 0 << "" << false
                                   << "tavolix: The station name must not be empty.";
    QTest::newRow("kitchen with a command") << QStringList{"--kitchen", "--backup-now", "c.db"} << true << 0 << "" << false
                                            << "tavolix: --kitchen cannot be given with --set-admin-password or --backup-now.";
}

void TestCommandLine::kitchen_window()
{
    QFETCH(QStringList, args);
    QFETCH(bool, kitchen);
    QFETCH(int, screen);
    QFETCH(QString, station);
    QFETCH(bool, mute);
    QFETCH(QString, refusal);
    args.prepend("tavolix");
    const CommandLineRequest r = parse_command_line(args);
    // A refused row ends here. Its kitchen, screen, station and mute columns are not compared, so
    // their values in the table prove nothing.
    if (!refusal.isEmpty()) {
        QCOMPARE(r.action, CommandLineRequest::Action::Refuse);
        QCOMPARE(r.text.section('\n', 0, 0), refusal);
        return;
    }
    QCOMPARE(r.action, CommandLineRequest::Action::Start);
    QCOMPARE(r.kitchen, kitchen);
    QCOMPARE(r.kitchen_screen, screen);
    QCOMPARE(r.kitchen_station, station);
    QCOMPARE(r.kitchen_mute, mute);
    const QString help = parse_command_line({"tavolix", "--help"}).text;
    for (const char *listed : {"--kitchen", "--screen <number>", "--station <name>", "--mute"})
        QVERIFY2(help.contains(QLatin1String(listed)), listed);
}

// Parsing needs no window system: this main function creates a QCoreApplication only, so the tests
// run without a display.
QTEST_GUILESS_MAIN(TestCommandLine)
#include "test_command_line.moc"
