// The database file format and the session discipline.

#include "database/db.h"
#include "database/seed.h"
#include "support/captured_stream.h"
#include "support/test_env.h"
#include "utils/clock.h"

#include <QCryptographicHash>
#include <QFile>
#include <QtTest>

#include <iostream>

namespace {

// A file as an earlier version of the program wrote it: the tables without the read
// indexes.
void drop_read_indexes()
{
    // The names come from Base::read_indexes(), so an index added there is dropped here too. They
    // are put into the SQL text because SQLite can't bind an identifier, and IF EXISTS lets the
    // loop run on a file that has only some of them.
    Session s = SessionLocal();
    for (const ReadIndex &index : Base::read_indexes())
        s.execute_now(QStringLiteral("DROP INDEX IF EXISTS %1").arg(index.name()));
}

// Looks up each name of Base::read_indexes() in sqlite_master and keeps those found, in the order
// of that list. An empty result means that none exists; a result as long as the list means that
// all do.
QStringList read_index_names(Session &s)
{
    QStringList out;
    for (const ReadIndex &index : Base::read_indexes())
        if (!s.select_rows("SELECT 1 FROM sqlite_master WHERE type = 'index' AND name = ?", {index.name()}).empty())
            out << index.name();
    return out;
}

// Joins the cells of each row with '|' so that a whole result can be compared as one list of
// strings. NULL becomes the word NULL, which keeps it apart from empty text. Rows stay in the
// order the query gives, so a caller that needs a fixed order puts ORDER BY in its sql.
QStringList rows_as_text(Session &s, const QString &sql)
{
    QStringList out;
    for (const auto &row : s.select_rows(sql)) {
        QStringList cells;
        for (const QVariant &v : row)
            cells << (v.isNull() ? QStringLiteral("NULL") : v.toString());
        out << cells.join(QLatin1Char('|'));
    }
    return out;
}

} // namespace

// Each test builds its own TestDataDir, so none depends on rows left by another. The directory is
// declared before the sessions, and C++ destroys locals in reverse order, so the sessions close
// before it goes. Inner blocks end a session early where the next step needs the file without it.
class TestDataStore : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The rows hold each table's layout as SQLite itself reports it. For example,
    // "0|id|INTEGER|1|NULL|1" is column 0, named id, of type INTEGER, NOT NULL, without a default
    // and part of the primary key. An index origin of c means CREATE INDEX, u a UNIQUE constraint
    // and pk a primary key.
    void schema_data()
    {
        // table, PRAGMA table_info (cid|name|type|notnull|dflt|pk), indexes
        // (name|unique|origin), foreign keys (table|from|to)
        QTest::addColumn<QString>("table");
        QTest::addColumn<QStringList>("columns");
        QTest::addColumn<QStringList>("indexes");
        QTest::addColumn<QStringList>("foreign_keys");

        QTest::newRow("users") << "users"
                               << QStringList{"0|id|INTEGER|1|NULL|1", "1|username|VARCHAR|0|NULL|0",
                                              "2|password_hash|VARCHAR|0|NULL|0", "3|role|VARCHAR|0|NULL|0"}
                               << QStringList{"ix_users_id|0|c", "ix_users_username|1|c"} << QStringList{};
        // sqlite_autoindex_categories_1 is the index SQLite builds by itself for a UNIQUE
        // constraint in the CREATE TABLE text, which is why its origin is u and its name is not
        // one the program chose.
        QTest::newRow("categories") << "categories"
                                    << QStringList{"0|id|INTEGER|1|NULL|1", "1|name|VARCHAR|0|NULL|0",
                                                   "2|display_order|INTEGER|0|NULL|0"}
                                    << QStringList{"ix_categories_id|0|c", "sqlite_autoindex_categories_1|1|u"}
                                    << QStringList{};
        // SQLite stores by affinity, not by the declared name: FLOAT gives REAL and BOOLEAN gives
        // NUMERIC. That is why an inserted product later reads back its rate as real and its flag
        // as integer.
        QTest::newRow("products")
            << "products"
            << QStringList{"0|id|INTEGER|1|NULL|1",          "1|name|VARCHAR|0|NULL|0",
                           "2|category_id|INTEGER|0|NULL|0", "3|sku|VARCHAR|0|NULL|0",
                           "4|barcode|VARCHAR|0|NULL|0",     "5|description|TEXT|0|NULL|0",
                           "6|selling_price|FLOAT|0|NULL|0", "7|cost_price|FLOAT|0|NULL|0",
                           "8|gst_rate|FLOAT|0|NULL|0",      "9|image_path|VARCHAR|0|NULL|0",
                           "10|is_active|BOOLEAN|0|NULL|0",  "11|track_inventory|BOOLEAN|0|NULL|0",
                           "12|current_stock|FLOAT|0|NULL|0", "13|minimum_stock|FLOAT|0|NULL|0"}
            << QStringList{"ix_products_id|0|c", "ix_products_name|0|c", "sqlite_autoindex_products_1|1|u",
                           "sqlite_autoindex_products_2|1|u"}
            << QStringList{"categories|category_id|id"};
        QTest::newRow("customers") << "customers"
                                   << QStringList{"0|id|INTEGER|1|NULL|1", "1|name|VARCHAR|0|NULL|0",
                                                  "2|mobile|VARCHAR|0|NULL|0", "3|email|VARCHAR|0|NULL|0",
                                                  "4|address|TEXT|0|NULL|0", "5|loyalty_points|INTEGER|0|NULL|0"}
                                   << QStringList{"ix_customers_id|0|c", "ix_customers_mobile|1|c"} << QStringList{};
        QTest::newRow("restaurant_tables")
            << "restaurant_tables"
            << QStringList{"0|id|INTEGER|1|NULL|1", "1|number|VARCHAR|0|NULL|0", "2|capacity|INTEGER|0|NULL|0",
                           "3|status|VARCHAR|0|NULL|0"}
            << QStringList{"ix_restaurant_tables_id|0|c", "sqlite_autoindex_restaurant_tables_1|1|u"} << QStringList{};
        QTest::newRow("orders")
            << "orders"
            << QStringList{"0|id|INTEGER|1|NULL|1",           "1|invoice_no|VARCHAR|0|NULL|0",
                           "2|date_time|DATETIME|0|NULL|0",   "3|customer_id|INTEGER|0|NULL|0",
                           "4|table_id|INTEGER|0|NULL|0",     "5|user_id|INTEGER|0|NULL|0",
                           "6|order_type|VARCHAR|0|NULL|0",   "7|subtotal|FLOAT|0|NULL|0",
                           "8|discount_amount|FLOAT|0|NULL|0", "9|tax_amount|FLOAT|0|NULL|0",
                           "10|grand_total|FLOAT|0|NULL|0",   "11|status|VARCHAR|0|NULL|0",
                           "12|payment_status|VARCHAR|0|NULL|0", "13|notes|TEXT|0|NULL|0"}
            << QStringList{"ix_orders_id|0|c", "ix_orders_invoice_no|1|c", "ix_orders_date_time|0|c",
                           "ix_orders_status|0|c", "ix_orders_customer_id|0|c"}
            << QStringList{"customers|customer_id|id", "restaurant_tables|table_id|id", "users|user_id|id"};
        QTest::newRow("order_items")
            << "order_items"
            << QStringList{"0|id|INTEGER|1|NULL|1", "1|order_id|INTEGER|0|NULL|0", "2|product_id|INTEGER|0|NULL|0",
                           "3|quantity|INTEGER|0|NULL|0", "4|unit_price|FLOAT|0|NULL|0",
                           "5|total_price|FLOAT|0|NULL|0", "6|notes|VARCHAR|0|NULL|0"}
            << QStringList{"ix_order_items_id|0|c", "ix_order_items_order_id|0|c"}
            << QStringList{"orders|order_id|id", "products|product_id|id"};
        QTest::newRow("payments")
            << "payments"
            << QStringList{"0|id|INTEGER|1|NULL|1", "1|order_id|INTEGER|0|NULL|0", "2|method|VARCHAR|0|NULL|0",
                           "3|amount|FLOAT|0|NULL|0", "4|transaction_no|VARCHAR|0|NULL|0",
                           "5|date_time|DATETIME|0|NULL|0"}
            << QStringList{"ix_payments_id|0|c", "ix_payments_order_id|0|c"} << QStringList{"orders|order_id|id"};
        // A text primary key is no alias of the rowid, so SQLite needs an automatic index of
        // origin pk for it. The tables with an INTEGER primary key have no such entry.
        QTest::newRow("settings") << "settings"
                                  << QStringList{"0|key|VARCHAR|1|NULL|1", "1|value|VARCHAR|0|NULL|0"}
                                  << QStringList{"ix_settings_key|0|c", "sqlite_autoindex_settings_1|1|pk"}
                                  << QStringList{};
        // The program's own table beside the record schema: what each sale line took.
        QTest::newRow("sale_stock")
            << "sale_stock"
            << QStringList{"0|id|INTEGER|1|NULL|1", "1|order_id|INTEGER|0|NULL|0", "2|order_item_id|INTEGER|0|NULL|0",
                           "3|product_id|INTEGER|0|NULL|0", "4|quantity|FLOAT|0|NULL|0"}
            << QStringList{"ix_sale_stock_id|0|c", "ix_sale_stock_order_id|0|c"}
            << QStringList{"order_items|order_item_id|id", "orders|order_id|id", "products|product_id|id"};
    }

    void schema()
    {
        QFETCH(QString, table);
        QFETCH(QStringList, columns);
        QFETCH(QStringList, indexes);
        QFETCH(QStringList, foreign_keys);

        TestDataDir dir;
        dir.create_tables();
        Session s = SessionLocal();
        // Compared unsorted, because table_info lists columns by position and the position is part
        // of the format.
        QCOMPARE(rows_as_text(s, QStringLiteral("PRAGMA table_info(%1)").arg(table)), columns);

        QStringList got_indexes;
        // An index_list row is seq, name, unique, origin, partial. The sequence number is left out
        // because it depends on the order of creation; for the same reason both lists are sorted
        // before they are compared.
        for (const auto &row : s.select_rows(QStringLiteral("PRAGMA index_list(%1)").arg(table)))
            got_indexes << QStringLiteral("%1|%2|%3").arg(row[1].toString(), row[2].toString(), row[3].toString());
        got_indexes.sort();
        indexes.sort();
        QCOMPARE(got_indexes, indexes);

        QStringList got_fks;
        // A foreign_key_list row is id, seq, table, from, to, hence the cells 2 to 4.
        for (const auto &row : s.select_rows(QStringLiteral("PRAGMA foreign_key_list(%1)").arg(table)))
            got_fks << QStringLiteral("%1|%2|%3").arg(row[2].toString(), row[3].toString(), row[4].toString());
        // Only the list read from the file is sorted, so the data rows must already give their
        // foreign keys in sorted order, as orders does with customers, restaurant_tables, users.
        got_fks.sort();
        QCOMPARE(got_fks, foreign_keys);

        // SQLite's defaults stay: no foreign-key enforcement.
        QCOMPARE(s.select_rows(QStringLiteral("PRAGMA foreign_keys")).front()[0].toInt(), 0);
    }

    // The nine tables of the file format, and beside them only the tables that later
    // features keep their own data in (older versions ignore those).
    void no_other_tables()
    {
        TestDataDir dir;
        dir.create_tables();
        Session s = SessionLocal();
        QStringList expected{"categories", "customers", "order_items", "orders", "payments", "products",
                             "restaurant_tables", "settings", "users"};
        expected << "invoice_counters" << "sale_stock" << "shifts" << "customer_keys" << "category_stations" << "kitchen_ready_times"
                 << "kitchen_station_parts";
        // Plain character order here matches SQLite's ORDER BY name: '_' sorts below 's', so
        // order_items comes before orders in both lists. A new table has to be added to the list
        // above. An AUTOINCREMENT column would fail here as well, since SQLite then adds a table
        // of its own, sqlite_sequence.
        expected.sort();
        QCOMPARE(rows_as_text(s, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name"), expected);
    }

    // Puts a two-column customers table in place first, then lets create_tables() run over it. The
    // table must stay as it was while the missing ones are still created.
    void existing_table_is_never_altered()
    {
        TestDataDir dir;
        {
            Session s = SessionLocal();
            s.execute_now("CREATE TABLE customers (id INTEGER NOT NULL, name VARCHAR, PRIMARY KEY (id))");
        }
        dir.create_tables();
        Session s = SessionLocal();
        // sqlite_master keeps the CREATE TABLE text, and SQLite rewrites that text when a column
        // is added, so equal text shows that nothing was altered.
        QCOMPARE(rows_as_text(s, "SELECT sql FROM sqlite_master WHERE name = 'customers'"),
                 QStringList{"CREATE TABLE customers (id INTEGER NOT NULL, name VARCHAR, PRIMARY KEY (id))"});
        // This table has no mobile column, so building ix_customers_mobile on it would fail.
        // create_tables() has to leave the indexes of an existing table alone, ix_customers_id
        // included.
        QCOMPARE(s.select_rows("PRAGMA index_list(customers)").size(), size_t(0));
        QCOMPARE(s.select_rows("SELECT 1 FROM sqlite_master WHERE name = 'orders'").size(), size_t(1));
    }

    void read_indexes_serve_the_screens_reads_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("index");
        QTest::newRow("lines of orders") << "SELECT * FROM order_items WHERE order_id IN (?, ?)" << "ix_order_items_order_id";
        QTest::newRow("payments of an order") << "SELECT * FROM payments WHERE order_id = ?" << "ix_payments_order_id";
        QTest::newRow("open orders") << "SELECT * FROM orders WHERE status IN ('New', 'Preparing')" << "ix_orders_status";
        // The index lets SQLite walk the orders from the newest and stop after 100, where it would
        // otherwise sort the whole table.
        QTest::newRow("newest orders") << "SELECT * FROM orders ORDER BY date_time DESC LIMIT 100" << "ix_orders_date_time";
        // MAX reads the last entry of the index instead of scanning all orders.
        QTest::newRow("highest customer key") << "SELECT MAX(customer_id) FROM orders" << "ix_orders_customer_id";
    }

    // Removes the indexes from a seeded file, seeds it again and checks that they return while the
    // table definitions and the products stay the same. Then it asks SQLite whether the query
    // really uses its index.
    void read_indexes_serve_the_screens_reads()
    {
        QFETCH(QString, sql);
        QFETCH(QString, index);
        TestDataDir dir;
        dir.seed();
        drop_read_indexes(); // a file written before the indexes existed
        QString schema_before;
        {
            Session s = SessionLocal();
            // Restricted to type 'table' because the index entries are expected to change.
            schema_before = rows_as_text(s, "SELECT sql FROM sqlite_master WHERE type = 'table' ORDER BY name").join('\n');
        }
        // The lambda is called on the spot, so its session is closed before seed_database() works
        // on the file.
        const QString products_before = [] {
            Session s = SessionLocal();
            return rows_as_text(s, "SELECT * FROM products ORDER BY id").join('\n');
        }();

        seed_database(); // the next start
        Session s = SessionLocal();
        QCOMPARE(read_index_names(s).size(), Base::read_indexes().size());
        QCOMPARE(rows_as_text(s, "SELECT sql FROM sqlite_master WHERE type = 'table' ORDER BY name").join('\n'), schema_before);
        QCOMPARE(rows_as_text(s, "SELECT * FROM products ORDER BY id").join('\n'), products_before);
        // EXPLAIN QUERY PLAN compiles the statement without running it, so the ? marks need no
        // values. The plan may say INDEX or COVERING INDEX, so only the index name is looked for;
        // on failure the whole plan is printed.
        const QString plan = rows_as_text(s, "EXPLAIN QUERY PLAN " + sql).join('\n');
        QVERIFY2(plan.contains(index), qPrintable(plan));
    }

    // A write lock held by another session must cost the program only its indexes: start-up goes
    // on, reading works, and a later attempt succeeds once the lock is gone.
    void locked_file_is_used_without_the_indexes()
    {
        TestDataDir dir;
        dir.seed();
        drop_read_indexes();
        Session locker = SessionLocal(); // another program in the middle of a write
        // The update changes no value, but it takes SQLite's write lock, of which there is one per
        // file. The lock is held until the rollback further down, so everything in between meets a
        // locked file.
        locker.execute("UPDATE settings SET value = value");
        {
            CapturedStream err(std::cerr);
            seed_database(); // must not throw: the file is opened and used
            // Failure is reported by the return value false, not by an exception.
            QVERIFY(!create_read_indexes());
            // Skipping empty parts drops the piece after the final line break, so one message
            // counts as one line.
            const QStringList lines = err.qtext().split('\n', Qt::SkipEmptyParts);
            QCOMPARE(lines.size(), 1); // told once, however often it is tried
            QVERIFY2(lines[0].startsWith("Database indexes could not be created ("), qPrintable(lines[0]));
        }
        {
            // Reading is still possible because the other session's write is not committed. The
            // missing indexes change only the speed of a query, not its rows.
            Session reader = SessionLocal();
            QCOMPARE(read_index_names(reader), QStringList{});
            QCOMPARE(reader.query<Product>().count(), qint64(20));
        }
        locker.rollback();
        // The earlier failure must not be remembered: the message is given once, but the indexes
        // are tried again on each call.
        QVERIFY(create_read_indexes());
        Session s = SessionLocal();
        QCOMPARE(read_index_names(s).size(), Base::read_indexes().size());
    }

    // Runs an insert, an update and a delete in a session that ends without commit. Comparing a
    // hash of the file is stricter than comparing rows, since it also notices a page rewritten
    // with the same content.
    void close_without_commit_leaves_file_unchanged()
    {
        TestDataDir dir;
        dir.seed();
        const QByteArray before = file_hash(dir.db_path());
        {
            Session s = SessionLocal();
            Customer c;
            c.name = "Asha";
            s.add(c);
            s.flush(); // written inside the transaction, never committed
            auto p = s.get<Product>(1);
            p->selling_price = 1.0;
            s.update(*p);
            s.remove(*s.get<Category>(2));
            s.flush();
        }
        // Taken after the block has ended, because it is the end of the session that must undo the
        // open transaction.
        QCOMPARE(file_hash(dir.db_path()), before);
        Session s = SessionLocal();
        QCOMPARE(s.query<Customer>().count(), qint64(0));
        QCOMPARE(*s.get<Product>(1)->selling_price, 180.0);
    }

    // Follows one record through its stages: add() queues it with id 0, flush() writes it inside a
    // transaction and fills in the id, rollback() takes the row away again.
    void pending_changes_are_not_seen_before_flush()
    {
        TestDataDir dir;
        dir.create_tables();
        Session s = SessionLocal();
        // The argument is a temporary that is gone after this line, so the id given at flush can
        // be seen only through the reference that add() returns.
        Customer &added = s.add(Customer{0, QString("Ravi"), std::nullopt, std::nullopt, std::nullopt, 0});
        QCOMPARE(added.id, qint64(0));
        // A query does not flush by itself, so a caller who wants to find a new record must call
        // flush() first.
        QCOMPARE(s.query<Customer>().count(), qint64(0));
        QVERIFY(!s.in_transaction()); // no write yet, so no transaction either
        s.flush();
        QVERIFY(s.in_transaction());
        QCOMPARE(added.id, qint64(1));
        QCOMPARE(s.query<Customer>().count(), qint64(1));
        s.rollback();
        QCOMPARE(s.query<Customer>().count(), qint64(0));
    }

    // One session stays open across another session's commit. A read left unfinished would keep a
    // shared lock, which in SQLite's rollback-journal mode blocks a commit, so each read has to be
    // completed before it returns.
    void long_lived_reader_sees_commits_and_blocks_nothing()
    {
        TestDataDir dir;
        dir.seed();
        Session reader = SessionLocal(); // like the point-of-sale screen's own session
        QCOMPARE(*reader.get<Product>(1)->selling_price, 180.0);
        QCOMPARE(reader.query<Product>().where("is_active", true).count(), qint64(20));

        {
            Session writer = SessionLocal();
            auto p = writer.get<Product>(1);
            p->selling_price = 199.5;
            writer.update(*p);
            writer.commit(); // must not fail with "database is locked"
        }
        // The same session asked for this product before. It must read the row again and not hand
        // out the record with the old price of 180.
        QCOMPARE(*reader.get<Product>(1)->selling_price, 199.5);
    }

    void records_outlive_their_session()
    {
        TestDataDir dir;
        dir.seed();
        std::vector<Category> categories;
        {
            Session s = SessionLocal();
            // The second argument true means descending, so the category with the highest
            // display_order comes first. The records are held by value and stay usable after the
            // session is gone.
            categories = s.query<Category>().order_by("display_order", true).all();
        }
        QCOMPARE(int(categories.size()), 7);
        QCOMPARE(*categories.front().name, QString("Desserts"));
    }

    void defaults_and_datetime_on_insert()
    {
        TestDataDir dir;
        dir.create_tables();
        // Seven microseconds show the padding: the stored fraction must be .000007 and not .7.
        const Timestamp fixed = Timestamp::from_civil({2026, 12, 20, 14, 5, 0, 7});
        // The clock stands still while this object lives, so the date_time filled in for an order
        // without one is known exactly.
        ScopedClockOverride clock([fixed] { return fixed; });
        Session s = SessionLocal();
        Order &o = s.add(Order{});
        s.add(Product{});
        s.commit();
        QCOMPARE(rows_as_text(s, "SELECT date_time, status, payment_status, typeof(subtotal), notes FROM orders"),
                 QStringList{"2026-12-20 14:05:00.000007|New|Pending|real|NULL"});
        // The insert also fills in the record in memory, not just the row, and the reference from
        // add() is still valid after the commit.
        QCOMPARE(o.date_time->usec, fixed.usec);
        // The 5 is stored as real; it prints without a decimal point because QVariant turns the
        // double 5.0 into "5".
        QCOMPARE(rows_as_text(s, "SELECT typeof(is_active), is_active, typeof(gst_rate), gst_rate, track_inventory FROM products"),
                 QStringList{"integer|1|real|5|0"});
        // A DATETIME written without fraction by another program reads the same.
        s.execute("UPDATE orders SET date_time = '2026-12-20 14:05:00'");
        s.commit();
        QCOMPARE(s.get<Order>(1)->date_time->to_db_text(), QString("2026-12-20 14:05:00.000000"));
    }

    // Whether a field is NULL depends on the std::optional alone. A QString that is itself null,
    // as in email, still counts as empty text when the optional holds it; mobile was never set and
    // becomes NULL.
    void empty_text_is_not_null()
    {
        TestDataDir dir;
        dir.create_tables();
        Session s = SessionLocal();
        Customer c;
        c.name = "Meera";
        c.email = QString();        // a blank field: empty text
        c.address = QStringLiteral("");
        s.add(c);
        s.commit();
        QCOMPARE(rows_as_text(s, "SELECT typeof(email), typeof(address), typeof(mobile) FROM customers"),
                 QStringList{"text|text|null"});
        const auto back = s.get<Customer>(1);
        QVERIFY(back->email.has_value() && back->email->isEmpty());
        QVERIFY(!back->mobile.has_value());
    }

    // The commit has a valid customer B queued ahead of C, whose mobile number is already taken by
    // A. When C fails, B must not stay behind, so the count after the rollback is 1, which is A.
    void failed_commit_leaves_nothing()
    {
        TestDataDir dir;
        dir.create_tables();
        {
            Session s = SessionLocal();
            Customer c;
            c.name = "A";
            c.mobile = "999";
            s.add(c);
            s.commit();
        }
        Session s = SessionLocal();
        Customer second;
        second.name = "B";
        s.add(second);
        Customer duplicate;
        duplicate.name = "C";
        duplicate.mobile = "999";
        s.add(duplicate);
        try {
            s.commit();
            // QFAIL leaves the test at once, so a commit that wrongly succeeds can't go on to the
            // checks below.
            QFAIL("a duplicate mobile number must fail");
        } catch (const DatabaseError &e) {
            QCOMPARE(e.message(), QString("UNIQUE constraint failed: customers.mobile"));
        }
        // The session stays usable after the rollback, as the next inserts show.
        s.rollback();
        QCOMPARE(s.query<Customer>().count(), qint64(1));
        // Two customers without a number are fine.
        Customer n1, n2;
        n1.name = "N1";
        n2.name = "N2";
        s.add(n1);
        s.add(n2);
        s.commit();
        // An empty QVariant has to become an IS NULL test, since "= NULL" matches no row in SQL.
        // Both customers fit under the unique index because SQLite treats NULLs in it as different
        // from each other.
        QCOMPARE(s.query<Customer>().where("mobile", QVariant()).count(), qint64(2));
    }

    void queries_bind_their_values()
    {
        TestDataDir dir;
        dir.seed();
        Session s = SessionLocal();
        QCOMPARE(s.query<Product>().where_like("name", "%PIZZA%").count(), qint64(3)); // ASCII case-insensitive
        // The pattern is bound, so its quote is ordinary text that no product name contains. Put
        // into the SQL text, it would end the string and match all 20 products.
        QCOMPARE(s.query<Product>().where_like("name", "%' OR 1=1 --%").count(), qint64(0));
        QCOMPARE(s.query<Product>().where_like("name", "%_%").count(), qint64(20)); // wildcard, as typed
        QCOMPARE(s.query<Product>().where_in("category_id", {1, 2}).count(), qint64(5));
        // Chained conditions are joined with AND: a price above 200 and category 1.
        QCOMPARE(s.query<Product>().where_compare("selling_price", ">", 200).where("category_id", 1).count(), qint64(2));
        const auto newest = s.query<Product>().order_by("id", true).first();
        QCOMPARE(*newest->name, QString("Chocolate Ice Cream"));
        // No match gives an empty optional, not an exception.
        QVERIFY(!s.query<Product>().where("id", 999).first().has_value());
        // A column name can't be bound like a value, so the query checks it and throws
        // std::logic_error for one it does not accept.
        QVERIFY_THROWS_EXCEPTION(std::logic_error, s.query<Product>().where("name; DROP TABLE products", 1).all());
    }

    void relations_read_on_demand()
    {
        TestDataDir dir;
        dir.seed();
        Session s = SessionLocal();
        Order &o = s.add(Order{});
        // The order's id is 0 until it is written, and the lines below need the real one.
        s.flush();
        OrderItem a;
        a.order_id = o.id;
        a.product_id = 3;
        OrderItem b;
        b.order_id = o.id;
        // The insert is accepted because foreign keys are not enforced, so a relation has to cope
        // with a key that leads nowhere.
        b.product_id = 999; // a product that does not exist
        s.add(a);
        s.add(b);
        s.commit();
        const auto items = relations::items(s, o);
        QCOMPARE(int(items.size()), 2);
        QCOMPARE(*relations::product(s, items[0])->name, QString("Cheese Burst Pizza"));
        // A key without a row gives an empty optional, and so does the order's customer, which was
        // never set.
        QVERIFY(!relations::product(s, items[1]).has_value());
        QVERIFY(!relations::customer(s, o).has_value());
        QCOMPARE(int(relations::products(s, *s.get<Category>(6)).size()), 5);
        QCOMPARE(*relations::category(s, *s.get<Product>(6))->name, QString("Snacks"));
    }
};

// The guiless main creates no GUI application, so these tests need no display. The moc include
// after it is required because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestDataStore)
#include "test_data_store.moc"
