#include "database/seed.h"

#include "database/db.h"
#include "utils/environment_secret.h"
#include "utils/password_hash.h"

#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QSet>

#include <sqlite3.h>

#include <algorithm>
#include <iostream>
#include <memory>
#include <string>
#include <vector>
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

void create_missing_tables(const IndexBuildObserver &observer)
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
    create_read_indexes(observer);
}

namespace {

using Connection = std::unique_ptr<sqlite3, decltype(&sqlite3_close)>;

// One index to build, weighted by its table's rows (the largest key: read from the
// table's own key, at once, where a count would read the whole table).
struct IndexJob
{
    QString sql;
    double rows = 1.0;
};

// What SQLite's progress handler needs between its calls.
class BuildReporter
{
public:
    BuildReporter(const std::vector<IndexJob> &jobs, const IndexBuildObserver &observer) : jobs_(jobs), observer_(observer)
    {
        for (const IndexJob &job : jobs)
            all_rows_ += job.rows;
        clock_.start();
    }

    void start_index(int index)
    {
        current_ = index;
        steps_ = 0;
    }
    void finish_index()
    {
        // The work per row of this index estimates the next ones.
        if (jobs_[current_].rows > 0 && steps_ > 0)
            steps_per_row_ = double(steps_) / jobs_[current_].rows;
        done_rows_ += jobs_[current_].rows;
        ++built_;
        tell(0.0);
    }
    void tell(double share_of_current)
    {
        if (!observer_)
            return;
        const double fraction = std::min(1.0, (done_rows_ + share_of_current * current_rows()) / all_rows_);
        observer_(IndexBuildProgress{built_, int(jobs_.size()), built_ == int(jobs_.size()) ? 1.0 : fraction});
        clock_.restart();
    }

    // SQLite's progress handler: every kStepsPerCall virtual machine steps.
    static int on_steps(void *self)
    {
        auto *reporter = static_cast<BuildReporter *>(self);
        reporter->steps_ += kStepsPerCall;
        if (reporter->clock_.elapsed() >= kReportEveryMs) {
            const double expected = std::max(1.0, reporter->current_rows() * reporter->steps_per_row_);
            reporter->tell(std::min(0.95, double(reporter->steps_) / expected));
        }
        return 0; // never interrupts
    }

    static constexpr int kStepsPerCall = 1000;

private:
    static constexpr qint64 kReportEveryMs = 50;
    double current_rows() const { return current_ < int(jobs_.size()) ? jobs_[current_].rows : 0.0; }

    const std::vector<IndexJob> &jobs_;
    const IndexBuildObserver &observer_;
    QElapsedTimer clock_;
    double all_rows_ = 0.0;
    double done_rows_ = 0.0;
    double steps_per_row_ = 9.0; // SQLite 3.40 takes about 9 per row; measured again after each index
    qint64 steps_ = 0;
    int current_ = 0;
    int built_ = 0;
};

void run(sqlite3 *db, const QString &sql)
{
    char *message = nullptr;
    if (sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &message) != SQLITE_OK) {
        const std::string text = message ? message : sqlite3_errmsg(db);
        sqlite3_free(message);
        throw DatabaseError(text);
    }
}

// Builds the indexes in one transaction on a connection of its own, which only this
// step uses: its progress handler and short busy timeout touch no session.
void build_indexes(const std::vector<IndexJob> &jobs, const IndexBuildObserver &observer)
{
    sqlite3 *raw = nullptr;
    const int opened = sqlite3_open_v2(QFile::encodeName(engine().path()).constData(), &raw, SQLITE_OPEN_READWRITE, nullptr);
    Connection db(raw, &sqlite3_close);
    if (opened != SQLITE_OK)
        throw DatabaseError(raw ? sqlite3_errmsg(raw) : "cannot open the database");
    // A file another program keeps locked is not waited for long: the indexes only
    // make reads faster.
    sqlite3_busy_timeout(db.get(), 1000);
    BuildReporter reporter(jobs, observer);
    if (observer)
        sqlite3_progress_handler(db.get(), BuildReporter::kStepsPerCall, &BuildReporter::on_steps, &reporter);
    reporter.tell(0.0);
    run(db.get(), QStringLiteral("BEGIN"));
    try {
        for (int i = 0; i < int(jobs.size()); ++i) {
            reporter.start_index(i);
            run(db.get(), jobs[i].sql);
            reporter.finish_index();
        }
        run(db.get(), QStringLiteral("COMMIT"));
    } catch (...) {
        sqlite3_exec(db.get(), "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

// Said once a run: the store is used without its read indexes.
void tell_indexes_missing(const DatabaseError &e)
{
    static bool told = false;
    if (!told) {
        told = true;
        std::cerr << "Database indexes could not be created (" << e.what()
                  << "); the database is used without them, more slowly." << std::endl;
    }
}

// The read indexes on a database server: built by the server in one transaction; it has
// no progress to tell.
bool create_server_read_indexes()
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
        tell_indexes_missing(e);
        return false;
    }
}

} // namespace

bool create_read_indexes(const IndexBuildObserver &observer)
{
    if (engine().is_server())
        return create_server_read_indexes();

    std::vector<IndexJob> jobs;
    {
        Session session = SessionLocal();
        QSet<QString> present;
        for (const auto &row : session.select_rows(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index'")))
            present.insert(row.value(0).toString());
        for (const ReadIndex &index : Base::read_indexes()) {
            // A table of an older layout without the column has nothing for the index to serve.
            if (present.contains(index.name()) || !table_has_column(session, index.table, index.column))
                continue;
            IndexJob job;
            job.sql = QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2 (%3)")
                          .arg(index.name(), index.table, quote_identifier(index.column));
            const auto rows = session.select_rows(QStringLiteral("SELECT MAX(rowid) FROM %1").arg(quote_identifier(index.table)));
            job.rows = std::max(1.0, rows.empty() ? 1.0 : rows.front().value(0).toDouble());
            jobs.push_back(job);
        }
    }
    if (jobs.empty())
        return true;
    try {
        build_indexes(jobs, observer);
        return true;
    } catch (const DatabaseError &e) {
        tell_indexes_missing(e);
        return false;
    }
}

void seed_database(const IndexBuildObserver &observer)
{
    if (seed_store(observer))
        std::cout << "Database seeded successfully." << std::endl;
}

bool seed_store(const IndexBuildObserver &observer)
{
    create_missing_tables(observer);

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
