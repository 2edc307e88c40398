// The customers' rules without widgets: the search and its order, a row's texts, and the
// key a new customer gets.
#include "database/db.h"
#include "services/customer_service.h"
#include "support/order_fixtures.h"
#include "support/store_test.h"

#include <QtTest>


namespace {

QStringList names_for(const QString &search)
{
    Session s = SessionLocal();
    QStringList out;
    for (const Customer &c : CustomerService::matching(s, search))
        out << c.name.value_or(QString());
    return out;
}

qint64 next_id()
{
    Session s = SessionLocal();
    return CustomerService::next_customer_id(s);
}

} // namespace

class TestCustomersService : public StoreTest
{
    Q_OBJECT

private Q_SLOTS:
    void search_data()
    {
        QTest::addColumn<QString>("search");
        QTest::addColumn<QStringList>("names");
        const QStringList all{"Alice", "Khalil", "Room 98", "Zoe", "adam", "walker"};
        QTest::newRow("empty lists all, upper-case initials first") << QString() << all;
        QTest::newRow("ali in either case") << "ali" << QStringList{"Alice", "Khalil"};
        QTest::newRow("digits by mobile or name") << "98" << QStringList{"Khalil", "Room 98", "adam"};
        QTest::newRow("a leading space is kept") << " ali" << QStringList{};
        QTest::newRow("underscore is a wildcard") << "a_a" << QStringList{"adam"};
        QTest::newRow("percent is a wildcard") << "z%e" << QStringList{"Zoe"};
        QTest::newRow("quotes are only text") << "%' or 1=1 --" << QStringList{};
        QTest::newRow("no number: by name only") << "walk" << QStringList{"walker"};
    }
    void search()
    {
        QFETCH(QString, search);
        QFETCH(QStringList, names);
        store_customer(QStringLiteral("Zoe"), QStringLiteral("7000000001"));
        store_customer(QStringLiteral("adam"), QStringLiteral("9812345678"));
        store_customer(QStringLiteral("Khalil"), QStringLiteral("+91 98400 11111"));
        store_customer(QStringLiteral("Alice"), QStringLiteral("6000000000"));
        store_customer(QStringLiteral("Room 98"), std::nullopt);
        store_customer(QStringLiteral("walker"), std::nullopt);
        QCOMPARE(names_for(search), names);
    }

    void row_texts()
    {
        Customer bare;
        bare.name = QStringLiteral("Ravi");
        bare.mobile = std::nullopt;
        bare.email = std::nullopt;
        bare.address = std::nullopt;
        bare.loyalty_points = std::nullopt;
        const CustomerService::Row r = CustomerService::row(bare);
        QCOMPARE(QStringList({r.name, r.mobile, r.email, r.address, r.loyalty_points}),
                 (QStringList{"Ravi", "", "", "", "0"}));
        Customer full;
        full.name = QStringLiteral("<b>Meera</b>");
        full.mobile = QStringLiteral("98");
        full.email = QStringLiteral("m@x.in");
        full.address = QStringLiteral("1 Main St");
        full.loyalty_points = 120;
        const CustomerService::Row f = CustomerService::row(full);
        QCOMPARE(QStringList({f.name, f.mobile, f.email, f.address, f.loyalty_points}),
                 (QStringList{"<b>Meera</b>", "98", "m@x.in", "1 Main St", "120"}));
    }

    // Above every stored customer key and every customer key an order names, whoever
    // has since been deleted.
    void next_customer_id()
    {
        QCOMPARE(next_id(), qint64(1));
        const qint64 first = store_customer(QStringLiteral("First"), std::nullopt);
        const qint64 second = store_customer(QStringLiteral("Second"), std::nullopt);
        QCOMPARE(next_id(), second + 1);
        OrderSpec spec{QStringLiteral("INV-1"), minutes_after_base(0)};
        spec.customer_id = second;
        store_order(spec);
        delete_customer(second);
        QCOMPARE(next_id(), second + 1); // not handed out again
        OrderSpec far{QStringLiteral("INV-2"), minutes_after_base(1)};
        far.customer_id = 40; // an order naming a customer long gone
        store_order(far);
        QCOMPARE(next_id(), qint64(41));
        delete_customer(first);
        QCOMPARE(next_id(), qint64(41));

        // Inserts queued on the same session count as well.
        Session s = SessionLocal();
        Customer a;
        a.name = QStringLiteral("A");
        Customer b;
        b.name = QStringLiteral("B");
        const qint64 a_id = CustomerService::add_new(s, a).id;
        const qint64 b_id = CustomerService::add_new(s, b).id;
        s.commit();
        QCOMPARE(a_id, qint64(41));
        QCOMPARE(b_id, qint64(42));
    }

    // A key that a customer list showed, or that a new customer was given, is never given
    // again, even once that customer is gone and no order names them: an open list may
    // still offer the old entry. A key taken by an attempt that was rolled back is free.
    void a_key_once_shown_or_given_is_not_given_again()
    {
        store_customer(QStringLiteral("Asha"), std::nullopt);
        const qint64 ravi = store_customer(QStringLiteral("Ravi"), std::nullopt);
        {
            Session s = SessionLocal();
            QCOMPARE(CustomerService::offered_list(s).size(), std::size_t(2)); // the till's list shows Ravi's key
        }
        delete_customer(ravi);
        QCOMPARE(next_id(), ravi + 1);

        const auto add = [](Session &s, const QString &name) {
            Customer c;
            c.name = name;
            return CustomerService::add_new(s, c).id;
        };
        qint64 neha = 0;
        {
            Session s = SessionLocal();
            neha = add(s, QStringLiteral("Neha"));
            s.commit();
        }
        QCOMPARE(neha, ravi + 1);
        delete_customer(neha);
        QCOMPARE(next_id(), neha + 1);
        QCOMPARE(next_id(), neha + 1); // only looked at: rolled back, so still free

        // Two tills: the second read the customers before the first committed its new one.
        Session first = SessionLocal();
        Session second = SessionLocal();
        QCOMPARE(CustomerService::offered_list(second).size(), std::size_t(1));
        const qint64 a = add(first, QStringLiteral("A"));
        first.commit();
        const qint64 b = add(second, QStringLiteral("B"));
        second.commit();
        QCOMPARE(a, neha + 1);
        QCOMPARE(b, neha + 2);
    }
};

QTEST_GUILESS_MAIN(TestCustomersService)
#include "test_customers_service.moc"
