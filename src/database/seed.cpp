#include "database/seed.h"

#include "database/db.h"
#include "utils/environment_secret.h"
#include "utils/password_hash.h"

#include <QMap>
#include <QSet>

#include <iostream>
#include <stdexcept>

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

bool table_has_column(Session &session, const QString &table, const QString &column)
{
    for (const auto &row : session.select_rows(QStringLiteral("PRAGMA table_info(%1)").arg(quote_identifier(table))))
        if (row.value(1).toString() == column)
            return true;
    return false;
}

const char *const kCategories[] = {"Pizza", "Burger", "Sandwich", "Snacks", "Pasta", "Drinks", "Desserts"};

const char kInitialPasswordVariable[] = "TAVOLIX_ADMIN_PASSWORD";

// The password take_initial_admin_password() took out of the environment, until the
// seeding uses it.
QByteArray &taken_password()
{
    static QByteArray password;
    return password;
}

// The environment's password (set by a test, or never taken) comes before the one taken
// at the start of the run. Refused when bcrypt cannot take it whole.
QByteArray initial_admin_password()
{
    QByteArray supplied = qgetenv(kInitialPasswordVariable);
    if (supplied.isEmpty()) {
        supplied = taken_password();
        taken_password().fill('\0');
        taken_password().clear();
    }
    if (supplied.isEmpty())
        return password_hash::random_secret();
    const QString unusable = password_hash::unusable_reason(supplied);
    if (!unusable.isEmpty())
        throw std::runtime_error(QStringLiteral("%1: %2").arg(QLatin1String(kInitialPasswordVariable), unusable).toStdString());
    return supplied;
}

} // namespace

void take_initial_admin_password()
{
    QByteArray taken = take_environment_secret(kInitialPasswordVariable);
    if (!taken.isEmpty())
        taken_password() = taken;
    taken.fill('\0');
}

void create_missing_tables()
{
    Session session = SessionLocal();
    session.execute_now(QStringLiteral("BEGIN"));
    try {
        for (const TableDefinition &table : Base::tables()) {
            const auto found = session.select_rows(
                QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?"), {table.name});
            if (!found.empty())
                continue;
            session.execute_now(table.create_sql);
            for (const QString &index : table.index_sql)
                session.execute_now(index);
        }
        session.execute_now(QStringLiteral("COMMIT"));
    } catch (...) {
        try {
            session.execute_now(QStringLiteral("ROLLBACK"));
        } catch (...) {
        }
        throw;
    }
    create_read_indexes();
}

bool create_read_indexes()
{
    Session session = SessionLocal();
    QSet<QString> present;
    for (const auto &row : session.select_rows(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index'")))
        present.insert(row.value(0).toString());
    QStringList missing;
    for (const ReadIndex &index : Base::read_indexes()) {
        // A table of an older layout without the column has nothing for the index to serve.
        if (!present.contains(index.name()) && table_has_column(session, index.table, index.column))
            missing << QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2 (%3)")
                           .arg(index.name(), index.table, quote_identifier(index.column));
    }
    if (missing.isEmpty())
        return true;
    try {
        // A file another program keeps locked is not waited for long: the indexes only
        // make reads faster.
        session.execute_now(QStringLiteral("PRAGMA busy_timeout = 1000"));
        session.execute_now(QStringLiteral("BEGIN"));
        for (const QString &sql : missing)
            session.execute_now(sql);
        session.execute_now(QStringLiteral("COMMIT"));
        session.execute_now(QStringLiteral("PRAGMA busy_timeout = 5000"));
        return true;
    } catch (const DatabaseError &e) {
        try {
            session.execute_now(QStringLiteral("ROLLBACK"));
        } catch (...) {
        }
        try {
            session.execute_now(QStringLiteral("PRAGMA busy_timeout = 5000"));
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
    create_missing_tables();

    Session session = SessionLocal();
    if (session.query<User>().where(QStringLiteral("username"), QStringLiteral("admin")).first())
        return;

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
    std::cout << "Database seeded successfully." << std::endl;
}
