#include "database/seed.h"

#include "database/db.h"
#include "utils/password_hash.h"

#include <QMap>

#include <iostream>

namespace {

struct SampleProduct
{
    const char *name;
    const char *category;
    double price;
};

const SampleProduct kProducts[] = {
    {"Margherita Pizza", "Pizza", 180},     {"Farmhouse Pizza", "Pizza", 220},
    {"Cheese Burst Pizza", "Pizza", 250},   {"Veg Burger", "Burger", 120},
    {"Chicken Burger", "Burger", 150},      {"French Fries", "Snacks", 100},
    {"Veg Sandwich", "Sandwich", 90},       {"Grilled Sandwich", "Sandwich", 110},
    {"White Sauce Pasta", "Pasta", 160},    {"Red Sauce Pasta", "Pasta", 150},
    {"Garlic Bread", "Snacks", 90},         {"Chicken Nuggets", "Snacks", 130},
    {"Onion Rings", "Snacks", 100},         {"Cold Coffee", "Drinks", 120},
    {"Coke", "Drinks", 50},                 {"Sprite", "Drinks", 50},
    {"Iced Tea", "Drinks", 60},             {"Chocolate Shake", "Drinks", 130},
    {"Vanilla Ice Cream", "Desserts", 80},  {"Chocolate Ice Cream", "Desserts", 90},
};

const char *const kCategories[] = {"Pizza", "Burger", "Sandwich", "Snacks", "Pasta", "Drinks", "Desserts"};

QByteArray initial_admin_password()
{
    const QByteArray supplied = qgetenv("TAVOLIX_ADMIN_PASSWORD");
    return supplied.isEmpty() ? password_hash::random_secret() : supplied;
}

} // namespace

void create_missing_tables()
{
    Session session = SessionLocal();
    StoreConnection &store = session.connection();
    const QStringList existing = store.table_names();
    store.begin();
    try {
        for (const TableDefinition &table : Base::tables()) {
            if (existing.contains(table.name))
                continue;
            for (const QString &sql : store.create_table_statements(table))
                store.execute(sql);
        }
        store.commit();
    } catch (...) {
        store.rollback();
        throw;
    }
    create_read_indexes();
}

bool create_read_indexes()
{
    Session session = SessionLocal();
    StoreConnection &store = session.connection();
    const QStringList present = store.index_names();
    QStringList missing;
    for (const ReadIndex &index : Base::read_indexes()) {
        // A table of an older layout without the column has nothing for the index to serve.
        if (!present.contains(index.name()) && store.column_names(index.table).contains(index.column))
            missing << QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2 (%3)")
                           .arg(index.name(), index.table, quote_identifier(index.column));
    }
    if (missing.isEmpty())
        return true;
    try {
        // A store another program keeps locked is not waited for long: the indexes only
        // make reads faster.
        store.set_lock_wait(1000);
        store.begin();
        for (const QString &sql : missing)
            store.execute(sql);
        store.commit();
        store.set_lock_wait(5000);
        return true;
    } catch (const DatabaseError &e) {
        store.rollback();
        try {
            store.set_lock_wait(5000);
        } catch (...) {
        }
        static bool told = false;
        if (!told) {
            told = true;
            std::cerr << "Database indexes could not be created (" << e.what()
                      << "); the database is used without them, more slowly." << std::endl;
        }
        return false;
    }
}

void seed_database()
{
    if (seed_store())
        std::cout << "Database seeded successfully." << std::endl;
}

bool seed_store()
{
    create_missing_tables();

    Session session = SessionLocal();
    if (session.query<User>().where(QStringLiteral("username"), QStringLiteral("admin")).first())
        return false;

    User admin;
    admin.username = QStringLiteral("admin");
    admin.role = vocab::kAdministrator;
    {
        QByteArray password = initial_admin_password();
        admin.password_hash = password_hash::bcrypt(password);
        password.fill('\0');
    }
    session.add(admin);

    const std::pair<const char *, const char *> settings[] = {
        {"restaurant_name", "Tavolix"}, {"gst_enabled", "true"}, {"gst_percentage", "5"}, {"invoice_prefix", "INV-"}};
    for (const auto &[key, value] : settings)
        session.add(Setting{QString::fromLatin1(key), QString::fromLatin1(value)});

    qint64 position = 0;
    for (const char *name : kCategories) {
        Category c;
        c.name = QString::fromLatin1(name);
        c.display_order = position++;
        session.add(c);
    }
    session.commit();

    QMap<QString, qint64> category_ids;
    for (const Category &c : session.query<Category>().all())
        if (c.name)
            category_ids.insert(*c.name, c.id);

    for (const SampleProduct &sample : kProducts) {
        Product p;
        p.name = QString::fromLatin1(sample.name);
        p.category_id = category_ids.value(QString::fromLatin1(sample.category));
        p.selling_price = sample.price;
        p.is_active = true;
        p.image_path = QStringLiteral("");
        session.add(p);
    }
    for (int n = 1; n <= 10; ++n) {
        RestaurantTable t;
        t.number = QString::number(n);
        t.capacity = 4;
        session.add(t);
    }
    session.commit();
    return true;
}
