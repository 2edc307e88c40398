// The PostgreSQL store itself: its schema against the record schema, keys and their
// sequences, change notices, a server lost and back during a checkout, moving a local
// store onto it, and the store commands of the program.
#include "support/test_env.h"

#include "config.h"
#include "database/connection_pool.h"
#include "database/db.h"
#include "database/postgres/pg_change_watcher.h"
#include "database/seed.h"
#include "database/store_copy.h"
#include "database/store_locator.h"
#include "services/order_service.h"
#include "services/sales_report.h"
#include "trade_generator.h"

#include <QProcess>
#include <QtTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// A PostgreSQL cluster of the test's own, which the test may stop and start: the run's
// shared server must stay up for the other tests.
class PrivateCluster
{
public:
    PrivateCluster()
    {
        port_ = QString::number(free_port());
        const QString data = dir_.filePath(QStringLiteral("data"));
        QDir().mkpath(data);
        if (::geteuid() == 0) // PostgreSQL refuses to run as root
            run({QStringLiteral("chown"), QStringLiteral("-R"), QStringLiteral("postgres:postgres"), dir_.path()});
        ok_ = run(pg(QStringLiteral("initdb")) << QStringLiteral("-D") << data << QStringLiteral("-A") << QStringLiteral("trust")
                                              << QStringLiteral("-U") << QStringLiteral("tavolix") << QStringLiteral("--no-sync"))
              && start();
    }
    ~PrivateCluster() { stop(); }

    bool ok() const { return ok_; }
    QString url(const QString &db = QStringLiteral("postgres")) const
    {
        return QStringLiteral("postgresql://tavolix@127.0.0.1:%1/%2").arg(port_, db);
    }
    bool start()
    {
        return run(pg(QStringLiteral("pg_ctl")) << QStringLiteral("-D") << dir_.filePath(QStringLiteral("data"))
                                                << QStringLiteral("-l") << dir_.filePath(QStringLiteral("log"))
                                                << QStringLiteral("-w") << QStringLiteral("-o")
                                                << QStringLiteral("-p %1 -k %2 -c listen_addresses=127.0.0.1 -c fsync=off")
                                                       .arg(port_, dir_.path())
                                                << QStringLiteral("start"));
    }
    bool stop()
    {
        return run(pg(QStringLiteral("pg_ctl")) << QStringLiteral("-D") << dir_.filePath(QStringLiteral("data"))
                                                << QStringLiteral("-m") << QStringLiteral("fast") << QStringLiteral("-w")
                                                << QStringLiteral("stop"));
    }

private:
    static int free_port()
    {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address);
        ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length);
        ::close(fd);
        return ntohs(address.sin_port);
    }
    QStringList pg(const QString &tool) const
    {
        const QString path = QStringLiteral("/usr/lib/postgresql/15/bin/") + tool;
        if (::geteuid() == 0)
            return {QStringLiteral("runuser"), QStringLiteral("-u"), QStringLiteral("postgres"), QStringLiteral("--"), path};
        return {path};
    }
    static bool run(QStringList command)
    {
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        const QString program = command.takeFirst();
        p.start(program, command);
        if (!p.waitForFinished(60000) || p.exitCode() != 0) {
            qWarning() << program << command << p.readAll();
            return false;
        }
        return true;
    }

    QTemporaryDir dir_;
    QString port_;
    bool ok_ = false;
};

Cart one_line_cart(const Product &product, int quantity)
{
    Cart cart;
    cart.insert(product.id, CartEntry{product, quantity});
    return cart;
}

std::pair<std::optional<Order>, QString> sell(const Cart &cart)
{
    return OrderService::create_order(1, vocab::kTakeAway, std::nullopt, std::nullopt, cart, 100.0, 5.0, 0.0, 105.0,
                                      Payments::of(105.0, 0.0, 0.0));
}

qint64 count_of(const QString &table)
{
    Session s = SessionLocal();
    return s.select_rows(QStringLiteral("SELECT COUNT(*) FROM ") + table).front().value(0).toLongLong();
}

struct ProgramRun
{
    int exit_code = -1;
    QString out;
    QString err;
};

ProgramRun run_program(const QStringList &arguments)
{
    QProcess p;
    p.start(QStringLiteral(TAVOLIX_BINARY), arguments);
    p.waitForFinished(60000);
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}

} // namespace

class ServerStoreTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QVERIFY2(test_store_is_server(), "runs on the server store only (test_server_store_pg)"); }

    void schema_matches_the_record_schema_data();
    void schema_matches_the_record_schema();
    void explicit_keys_keep_the_sequence_ahead();
    void writing_commits_are_noticed();
    void server_lost_during_a_checkout();
    void the_watcher_comes_back_with_the_server();
    void copy_of_a_generated_store();
    void connect_command();
    void a_server_away_at_start_is_told_and_nothing_made();
    void a_password_is_never_shown_data();
    void a_password_is_never_shown();
};

void ServerStoreTest::schema_matches_the_record_schema_data()
{
    // The record schema, column by column, in PostgreSQL's types.
    QTest::addColumn<QString>("table");
    QTest::addColumn<QStringList>("columns");
    QTest::addColumn<QStringList>("indexes");
    const QString i = QStringLiteral("integer"), v = QStringLiteral("character varying"),
                  f = QStringLiteral("double precision"), b = QStringLiteral("boolean"),
                  d = QStringLiteral("timestamp without time zone"), t = QStringLiteral("text");
    auto cols = [](std::initializer_list<std::pair<const char *, QString>> list) {
        QStringList out;
        for (const auto &[name, type] : list)
            out << QString::fromLatin1(name) + QLatin1Char(' ') + type;
        return out;
    };
    QTest::newRow("users") << "users" << cols({{"id", i}, {"username", v}, {"password_hash", v}, {"role", v}})
                           << QStringList{"ix_users_id", "UNIQUE ix_users_username"};
    QTest::newRow("categories") << "categories" << cols({{"id", i}, {"name", v}, {"display_order", i}})
                                << QStringList{"ix_categories_id", "UNIQUE categories_name_key"};
    QTest::newRow("products") << "products"
                              << cols({{"id", i}, {"name", v}, {"category_id", i}, {"sku", v}, {"barcode", v},
                                       {"description", t}, {"selling_price", f}, {"cost_price", f}, {"gst_rate", f},
                                       {"image_path", v}, {"is_active", b}, {"track_inventory", b},
                                       {"current_stock", f}, {"minimum_stock", f}})
                              << QStringList{"ix_products_id", "ix_products_name", "UNIQUE products_barcode_key",
                                             "UNIQUE products_sku_key"};
    QTest::newRow("customers") << "customers"
                               << cols({{"id", i}, {"name", v}, {"mobile", v}, {"email", v}, {"address", t},
                                        {"loyalty_points", i}})
                               << QStringList{"ix_customers_id", "UNIQUE ix_customers_mobile"};
    QTest::newRow("restaurant_tables") << "restaurant_tables"
                                       << cols({{"id", i}, {"number", v}, {"capacity", i}, {"status", v}})
                                       << QStringList{"ix_restaurant_tables_id", "UNIQUE restaurant_tables_number_key"};
    QTest::newRow("orders") << "orders"
                            << cols({{"id", i}, {"invoice_no", v}, {"date_time", d}, {"customer_id", i},
                                     {"table_id", i}, {"user_id", i}, {"order_type", v}, {"subtotal", f},
                                     {"discount_amount", f}, {"tax_amount", f}, {"grand_total", f}, {"status", v},
                                     {"payment_status", v}, {"notes", t}})
                            << QStringList{"ix_orders_customer_id", "ix_orders_date_time", "ix_orders_id",
                                           "UNIQUE ix_orders_invoice_no", "ix_orders_status"};
    QTest::newRow("order_items") << "order_items"
                                 << cols({{"id", i}, {"order_id", i}, {"product_id", i}, {"quantity", i},
                                          {"unit_price", f}, {"total_price", f}, {"notes", v}})
                                 << QStringList{"ix_order_items_id", "ix_order_items_order_id"};
    QTest::newRow("payments") << "payments"
                              << cols({{"id", i}, {"order_id", i}, {"method", v}, {"amount", f},
                                       {"transaction_no", v}, {"date_time", d}})
                              << QStringList{"ix_payments_id", "ix_payments_order_id"};
    QTest::newRow("settings") << "settings" << cols({{"key", v}, {"value", v}}) << QStringList{"ix_settings_key"};
}

void ServerStoreTest::schema_matches_the_record_schema()
{
    QFETCH(QString, table);
    QFETCH(QStringList, columns);
    QFETCH(QStringList, indexes);
    TestDataDir data;
    data.seed();
    Session s = SessionLocal();

    QStringList stored;
    QStringList not_null;
    for (const auto &row : s.select_rows(QStringLiteral("SELECT column_name, data_type, is_nullable FROM information_schema.columns "
                                                        "WHERE table_schema = current_schema() AND table_name = ? "
                                                        "ORDER BY ordinal_position"),
                                         {table})) {
        stored << row[0].toString() + QLatin1Char(' ') + row[1].toString();
        if (row[2].toString() == QLatin1String("NO"))
            not_null << row[0].toString();
    }
    QCOMPARE(stored, columns);
    // Only the key is not null; the key is the primary key, filled from a sequence.
    const QString key = columns.first().section(QLatin1Char(' '), 0, 0);
    QCOMPARE(not_null, QStringList{key});
    const auto primary = s.select_rows(QStringLiteral("SELECT a.attname FROM pg_index x JOIN pg_attribute a ON a.attrelid = x.indrelid "
                                                      "AND a.attnum = ANY(x.indkey) WHERE x.indrelid = ?::regclass AND x.indisprimary"),
                                       {table});
    QCOMPARE(primary.size(), size_t(1));
    QCOMPARE(primary.front()[0].toString(), key);
    if (key == QLatin1String("id")) {
        const auto sequence = s.select_rows(QStringLiteral("SELECT pg_get_serial_sequence(?, 'id')"), {table});
        QCOMPARE(sequence.front()[0].toString(), QStringLiteral("public.%1_id_seq").arg(table));
    }

    QStringList stored_indexes;
    for (const auto &row : s.select_rows(QStringLiteral("SELECT x.indisunique, c.relname FROM pg_index x "
                                                        "JOIN pg_class c ON c.oid = x.indexrelid "
                                                        "WHERE x.indrelid = ?::regclass AND NOT x.indisprimary ORDER BY c.relname"),
                                         {table}))
        stored_indexes << (row[0].toBool() ? QStringLiteral("UNIQUE ") : QString()) + row[1].toString();
    std::sort(indexes.begin(), indexes.end(), [](const QString &a, const QString &b) {
        return a.section(QLatin1Char(' '), -1) < b.section(QLatin1Char(' '), -1);
    });
    QCOMPARE(stored_indexes, indexes);
    // References are not enforced, as on the local file.
    QCOMPARE(s.select_rows(QStringLiteral("SELECT COUNT(*) FROM pg_constraint WHERE conrelid = ?::regclass AND contype = 'f'"), {table})
                 .front()[0].toLongLong(),
             0);
}

void ServerStoreTest::explicit_keys_keep_the_sequence_ahead()
{
    TestDataDir data;
    data.create_tables();
    Session s = SessionLocal();
    Customer named;
    named.id = 41;
    named.name = QStringLiteral("Asha");
    s.add(named);
    Customer assigned;
    assigned.name = QStringLiteral("Ravi");
    const Customer &stored = s.add(assigned);
    s.commit();
    QCOMPARE(stored.id, qint64(42));
    // A key below the sequence leaves it where it is.
    Customer low;
    low.id = 7;
    low.name = QStringLiteral("Meera");
    s.add(low);
    Customer next;
    next.name = QStringLiteral("Kiran");
    const Customer &after = s.add(next);
    s.commit();
    QCOMPARE(after.id, qint64(43));
}

void ServerStoreTest::writing_commits_are_noticed()
{
    TestDataDir data;
    data.seed();
    PgChangeWatcher watcher(engine().path());
    QVERIFY(!watcher.poll());

    auto noticed_within = [&watcher](int ms) {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < ms) {
            if (watcher.poll())
                return true;
            QTest::qWait(10);
        }
        return false;
    };
    {
        Session reader = SessionLocal();
        reader.query<Product>().all();
        reader.commit(); // nothing written: no notice
    }
    QVERIFY(!noticed_within(300));
    {
        Session writer = SessionLocal();
        writer.add(Setting{QStringLiteral("printer_name"), QStringLiteral("Kitchen")});
        writer.commit();
    }
    QVERIFY(noticed_within(3000));
    QVERIFY(!watcher.poll()); // told once
    {
        Session writer = SessionLocal();
        writer.add(Setting{QStringLiteral("currency_symbol"), QStringLiteral("$")});
        writer.rollback(); // rolled back: no notice
    }
    QVERIFY(!noticed_within(300));
}

void ServerStoreTest::server_lost_during_a_checkout()
{
    PrivateCluster cluster;
    QVERIFY(cluster.ok());
    TestDataDir data; // for the paths; the store is the private cluster's
    engine().setup(cluster.url());
    seed_database();
    Product tea;
    {
        Session s = SessionLocal();
        tea.name = QStringLiteral("Masala Tea");
        tea.selling_price = 20.0;
        tea.track_inventory = true;
        tea.current_stock = 10.0;
        const Product &stored = s.add(tea);
        s.commit();
        tea = stored;
    }
    const Cart cart = one_line_cart(tea, 2);

    QVERIFY(cluster.stop()); // the pooled connection of the session above is now dead
    QElapsedTimer clock;
    clock.start();
    const auto failed = sell(cart);
    QVERIFY(clock.elapsed() < 10000);
    QVERIFY(!failed.first);
    QVERIFY(!failed.second.isEmpty());
    QVERIFY2(failed.second.contains(QLatin1String("127.0.0.1")), qPrintable(failed.second));
    QCOMPARE(cart.size(), 1); // the caller's cart is untouched

    QVERIFY(cluster.start());
    const auto stored = sell(cart);
    QCOMPARE(stored.second, QString());
    QVERIFY(stored.first);
    QCOMPARE(count_of(QStringLiteral("orders")), qint64(1));
    QCOMPARE(count_of(QStringLiteral("order_items")), qint64(1));
    Session s = SessionLocal();
    QCOMPARE(*s.get<Product>(QVariant(qlonglong(tea.id)))->current_stock, 8.0);
    s.close();
    ConnectionPool::instance().drain(); // before the cluster goes
    engine().setup(data.locator());
}

void ServerStoreTest::the_watcher_comes_back_with_the_server()
{
    PrivateCluster cluster;
    QVERIFY(cluster.ok());
    PgChangeWatcher watcher(cluster.url());
    QVERIFY(!watcher.poll());
    QVERIFY(cluster.stop());
    // Lost: no poll blocks, and none tells of a change while the server is away.
    QElapsedTimer clock;
    clock.start();
    bool changed = false;
    for (int i = 0; i < 20; ++i) {
        changed = changed || watcher.poll();
        QTest::qWait(20);
    }
    QVERIFY(clock.elapsed() < 5000);
    QVERIFY(!changed);
    QVERIFY(cluster.start());
    // Back: what was notified meanwhile is lost, so the first poll that listens again
    // reports a change; then only real changes do.
    clock.restart();
    while (!changed && clock.elapsed() < 10000) {
        changed = watcher.poll();
        QTest::qWait(20);
    }
    QVERIFY(changed);
    QVERIFY(!watcher.poll());
}

void ServerStoreTest::copy_of_a_generated_store()
{
    QTemporaryDir local;
    use_data_dir(local.path());
    TradeShape shape;
    shape.orders = 3000;
    shape.products = 60;
    generate_trade(shape);
    const SalesReport::Period year = SalesReport::period(QDate(2025, 12, 31), QDate(2027, 1, 1));
    SalesReportData on_file;
    {
        Session s = SessionLocal();
        on_file = SalesReport::read(s, year);
    }
    std::vector<std::pair<QString, qint64>> file_counts;
    for (const TableDefinition &t : Base::tables())
        file_counts.emplace_back(t.name, count_of(t.name));

    const QString db = unique_test_database_name();
    const QString url = create_test_database(db);
    const std::vector<TableRowCount> copied = copy_store(Config::DB_PATH(), url);
    QCOMPARE(copied.size(), file_counts.size());
    for (size_t i = 0; i < copied.size(); ++i) {
        QCOMPARE(copied[i].table, file_counts[i].first);
        QCOMPARE(copied[i].rows, file_counts[i].second);
        QCOMPARE(count_of(copied[i].table), file_counts[i].second);
    }
    QCOMPARE(file_counts[5].second, qint64(3000));
    {
        Session s = SessionLocal();
        const SalesReportData on_server = SalesReport::read(s, year);
        QCOMPARE(on_server.rows.size(), on_file.rows.size());
        QCOMPARE(on_server.revenue, on_file.revenue);
        QCOMPARE(on_server.rows.front().invoice_no, on_file.rows.front().invoice_no);
        QCOMPARE(on_server.rows.front().date, on_file.rows.front().date);
    }
    // The sequences are past the copied keys.
    {
        Session s = SessionLocal();
        Customer c;
        c.name = QStringLiteral("New after the move");
        const Customer &added = s.add(c);
        s.commit();
        QCOMPARE(added.id, s.select_rows(QStringLiteral("SELECT MAX(id) FROM customers")).front()[0].toLongLong());
    }
    // A store that holds rows is refused whole.
    QVERIFY_THROWS_EXCEPTION(StoreCopyError, copy_store(Config::DB_PATH(), url));
    ConnectionPool::instance().drain();
    drop_test_database(db);
}

void ServerStoreTest::connect_command()
{
    QTemporaryDir dir;
    const QString db = unique_test_database_name();
    const QString url = create_test_database(db);
    ProgramRun run = run_program({QStringLiteral("--data-dir"), dir.path(), QStringLiteral("--connect"), url});
    QCOMPARE(run.exit_code, 0);
    QCOMPARE(run.out.count(QLatin1Char('\n')), 1);
    QVERIFY(run.out.contains(QLatin1String("with the first-run content stored")));
    const QString conf = QDir(dir.path()).filePath(QStringLiteral("store.conf"));
    QCOMPARE(QFile::permissions(conf) & ~(QFile::ReadUser | QFile::WriteUser),
             QFile::ReadOwner | QFile::WriteOwner);
    QCOMPARE(file_bytes(conf), url.toUtf8() + '\n');
    // Again: the store is there and seeded; nothing is stored twice.
    run = run_program({QStringLiteral("--data-dir"), dir.path(), QStringLiteral("--connect"), url});
    QCOMPARE(run.exit_code, 0);
    QVERIFY(!run.out.contains(QLatin1String("first-run")));
    engine().setup(url);
    QCOMPARE(count_of(QStringLiteral("users")), qint64(1));
    QCOMPARE(count_of(QStringLiteral("products")), qint64(20));
    ConnectionPool::instance().drain();

    run = run_program({QStringLiteral("--data-dir"), dir.path(), QStringLiteral("--connect"), QStringLiteral("local")});
    QCOMPARE(run.exit_code, 0);
    QVERIFY(!QFile::exists(conf));
    drop_test_database(db);
}

void ServerStoreTest::a_server_away_at_start_is_told_and_nothing_made()
{
    QTemporaryDir sandbox;
    const QString data = QDir(sandbox.path()).filePath(QStringLiteral("data"));
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    program.setProcessEnvironment(env);
    program.start(QStringLiteral(TAVOLIX_BINARY),
                  {QStringLiteral("--data-dir"), data, QStringLiteral("--database"),
                   QStringLiteral("postgresql://till:s3cret-word@127.0.0.1:1/shop")});
    QVERIFY(program.waitForStarted());
    // One line on the standard error, then the box (which holds the process until it is
    // answered; the test ends the process instead).
    QString err;
    QElapsedTimer clock;
    clock.start();
    while (!err.contains(QLatin1Char('\n')) && clock.elapsed() < 15000) {
        program.waitForReadyRead(100);
        err += QString::fromUtf8(program.readAllStandardError());
    }
    const QString line = err.section(QLatin1Char('\n'), 0, 0);
    QVERIFY2(line.startsWith(QLatin1String("Cannot reach the database server at 127.0.0.1:1 (database shop): ")), qPrintable(line));
    QVERIFY(line.contains(QLatin1String("Connection refused")));
    QVERIFY(!err.contains(QLatin1String("s3cret")));
    QTest::qWait(300);
    QVERIFY(program.state() == QProcess::Running); // the box is up
    program.kill();
    program.waitForFinished();
    QCOMPARE(QString::fromUtf8(program.readAllStandardOutput()), QString()); // not even the first console line
    QVERIFY(!QFileInfo::exists(data));                                      // nothing made
}

void ServerStoreTest::a_password_is_never_shown_data()
{
    QTest::addColumn<QStringList>("arguments");
    const QString url = QStringLiteral("postgresql://till:s3cret-word@127.0.0.1:1/shop");
    QTest::newRow("--connect") << QStringList{QStringLiteral("--connect"), url};
    QTest::newRow("--copy-store-to") << QStringList{QStringLiteral("--copy-store-to"), url};
    QTest::newRow("--backup-now") << QStringList{QStringLiteral("--database"), url, QStringLiteral("--backup-now"),
                                                 QStringLiteral("copy.dump")};
}

void ServerStoreTest::a_password_is_never_shown()
{
    QFETCH(QStringList, arguments);
    QTemporaryDir dir;
    // The local file that --copy-store-to reads.
    {
        use_data_dir(dir.path());
        ConnectionPool::instance().drain();
    }
    const ProgramRun run = run_program(QStringList{QStringLiteral("--data-dir"), dir.path()} + arguments);
    QCOMPARE(run.exit_code, 1);
    QVERIFY2(!run.out.contains(QLatin1String("s3cret")) && !run.err.contains(QLatin1String("s3cret")), qPrintable(run.err));
    QCOMPARE(run.err.count(QLatin1Char('\n')), 1);
    if (!arguments.contains(QLatin1String("--backup-now")))
        QVERIFY2(run.err.contains(QLatin1String("127.0.0.1:1")), qPrintable(run.err));
    QCOMPARE(redacted_locator(arguments.at(1)), QStringLiteral("postgresql://till:***@127.0.0.1:1/shop"));
}

QTEST_MAIN(ServerStoreTest)
#include "test_server_store.moc"
