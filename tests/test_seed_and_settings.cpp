// First-run content, the administrator's password hash, and the settings store.

#include "database/db.h"
#include "database/seed.h"
#include "support/captured_stream.h"
#include "support/test_env.h"
#include "utils/password_hash.h"
#include "utils/settings_manager.h"

#include <QtTest>

#include <iostream>

namespace {

QString admin_hash()
{
    Session s = SessionLocal();
    return *s.query<User>().where("username", "admin").first()->password_hash;
}

} // namespace

class TestSeedAndSettings : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void first_run_content()
    {
        TestDataDir dir;
        qputenv("TAVOLIX_ADMIN_PASSWORD", "counter-secret");
        {
            CapturedStream out(std::cout);
            seed_database();
            QCOMPARE(out.text(), std::string("Database seeded successfully.\n"));
        }
        qunsetenv("TAVOLIX_ADMIN_PASSWORD");

        Session s = SessionLocal();
        const auto users = s.query<User>().all();
        QCOMPARE(int(users.size()), 1);
        QCOMPARE(users[0].id, qint64(1));
        QCOMPARE(*users[0].username, QString("admin"));
        QCOMPARE(*users[0].role, QString("Administrator"));

        QStringList settings;
        for (const Setting &row : s.query<Setting>().all())
            settings << row.key + "=" + *row.value;
        QCOMPARE(settings, (QStringList{"restaurant_name=Tavolix", "gst_enabled=true", "gst_percentage=5", "invoice_prefix=INV-"}));

        QStringList categories;
        for (const Category &c : s.query<Category>().order_by("id").all())
            categories << QStringLiteral("%1:%2:%3").arg(c.id).arg(*c.name).arg(*c.display_order);
        QCOMPARE(categories, (QStringList{"1:Pizza:0", "2:Burger:1", "3:Sandwich:2", "4:Snacks:3", "5:Pasta:4", "6:Drinks:5", "7:Desserts:6"}));

        const auto products = s.query<Product>().order_by("id").all();
        QCOMPARE(int(products.size()), 20);
        QCOMPARE(products[0].id, qint64(1));
        QCOMPARE(*products[0].name, QString("Margherita Pizza"));
        QCOMPARE(*products[5].name, QString("French Fries"));
        QCOMPARE(*products[5].category_id, qint64(4));
        QCOMPARE(*products[19].name, QString("Chocolate Ice Cream"));
        QCOMPARE(*products[19].selling_price, 90.0);
        for (const Product &p : products) {
            QCOMPARE(*p.is_active, true);
            QCOMPARE(*p.image_path, QString(""));
            QVERIFY(!p.sku && !p.barcode && !p.description);
            QCOMPARE(*p.gst_rate, 5.0);
            QCOMPARE(*p.track_inventory, false);
        }

        const auto tables = s.query<RestaurantTable>().order_by("id").all();
        QCOMPARE(int(tables.size()), 10);
        QCOMPARE(*tables[3].number, QString("4"));
        QCOMPARE(tables[3].id, qint64(4));
        QCOMPARE(*tables[9].capacity, qint64(4));
        QCOMPARE(*tables[9].status, QString("Available"));
        QCOMPARE(s.query<Customer>().count(), qint64(0));
        QCOMPARE(s.query<Order>().count(), qint64(0));

        // The stored hash is standard bcrypt and verifies the configured password only.
        const QString hash = *users[0].password_hash;
        QCOMPARE(hash.size(), 60);
        QVERIFY(hash.startsWith("$2b$12$"));
        QVERIFY(password_hash::verify("counter-secret", hash));
        QVERIFY(!password_hash::verify("counter-secreT", hash));
    }

    void second_seed_changes_and_prints_nothing()
    {
        TestDataDir dir;
        dir.seed();
        {
            // The operator trims the menu; the next start must not refill it.
            Session s = SessionLocal();
            s.remove(*s.get<Product>(1));
            s.commit();
        }
        CapturedStream out(std::cout);
        seed_database();
        QCOMPARE(out.text(), std::string());
        Session s = SessionLocal();
        QCOMPARE(s.query<Product>().count(), qint64(19));
        QCOMPARE(s.query<User>().count(), qint64(1));
    }

    void same_password_gives_different_hashes()
    {
        qputenv("TAVOLIX_ADMIN_PASSWORD", "same");
        QString first, second;
        {
            TestDataDir dir;
            seed_database();
            first = admin_hash();
        }
        {
            TestDataDir dir;
            seed_database();
            second = admin_hash();
        }
        qunsetenv("TAVOLIX_ADMIN_PASSWORD");
        QVERIFY(first != second);
        QVERIFY(password_hash::verify("same", first));
        QVERIFY(password_hash::verify("same", second));
    }

    void no_password_supplied_gives_an_unknown_secret()
    {
        qunsetenv("TAVOLIX_ADMIN_PASSWORD");
        TestDataDir dir;
        seed_database();
        const QString hash = admin_hash();
        QVERIFY(hash.startsWith("$2b$12$"));
        for (const char *guess : {"", "admin", "password", "1234"})
            QVERIFY(!password_hash::verify(guess, hash));
    }

    void setting_readers_use_their_own_defaults()
    {
        TestDataDir dir;
        dir.seed();
        QCOMPARE(settings::read("restaurant_name", "Tavolix POS"), QString("Tavolix"));
        QCOMPARE(settings::read("printer_name", "POS-58"), QString("POS-58"));
        QCOMPARE(settings::read("currency_symbol", "\u20B9"), QString("\u20B9"));
        {
            Session s = SessionLocal();
            settings::upsert(s, "restaurant_name", "");   // existing row, now empty
            settings::upsert(s, "printer_name", "EPSON"); // new row
            s.commit();
        }
        QCOMPARE(settings::read("restaurant_name", "Tavolix POS"), QString(""));
        QCOMPARE(settings::read("printer_name", "POS-58"), QString("EPSON"));
        Session s = SessionLocal();
        QCOMPARE(s.query<Setting>().count(), qint64(5));
        s.remove(*s.get<Setting>("restaurant_name"));
        s.commit();
        QCOMPARE(settings::read("restaurant_name", "Tavolix POS"), QString("Tavolix POS"));
    }

    void currency_symbol_is_cached_until_cleared()
    {
        TestDataDir dir;
        dir.seed();
        QCOMPARE(get_currency_symbol(), QString("\u20B9"));
        {
            Session s = SessionLocal();
            settings::upsert(s, "currency_symbol", "$");
            s.commit();
        }
        QCOMPARE(get_currency_symbol(), QString("\u20B9")); // still the cached value
        clear_currency_cache();
        QCOMPARE(get_currency_symbol(), QString("$"));
        {
            Session s = SessionLocal();
            settings::upsert(s, "currency_symbol", "");
            s.commit();
        }
        clear_currency_cache();
        QCOMPARE(get_currency_symbol(), QString("")); // empty stays empty, no rupee sign
    }
};

QTEST_GUILESS_MAIN(TestSeedAndSettings)
#include "test_seed_and_settings.moc"
