/*
 * Turns records into lists of QVariant for SQLite and back, and holds the SQL text of the tables
 * and their indexes. For one Mapping, columns(), values() and from_values() are tied together by
 * position alone: entry n means the same column in all three. Optional fields go through the
 * overloads of put() and take(), which match an unset field with SQL NULL in both directions. On
 * an insert, before_insert() has to run before values(), or a date it fills in misses the list. A
 * column named in a mapping must also stand in its CREATE TABLE text under Base::tables().
 */
#include "database/models.h"

namespace {

// ---- field <-> stored value ------------------------------------------------------------

// An empty text stays text: a null QString would otherwise be bound as NULL.
QVariant put(const std::optional<QString> &v)
{
    // An invalid QVariant is bound as SQL NULL, so unset and empty text stay two different values
    // in the table. This matters in UNIQUE columns, where SQLite accepts many NULLs but only one
    // empty text.
    if (!v)
        return QVariant();
    return v->isNull() ? QVariant(QStringLiteral("")) : QVariant(*v);
}
// The field's type picks the overload, so changing a type in the record changes what is bound
// without any edit in the mappings.
QVariant put(const std::optional<qint64> &v) { return v ? QVariant(static_cast<qlonglong>(*v)) : QVariant(); }
QVariant put(const std::optional<double> &v) { return v ? QVariant(*v) : QVariant(); }
// Bound as the integer 1 or 0, since SQLite has no separate boolean storage. An unset flag stays
// NULL and does not turn into false.
QVariant put(const std::optional<bool> &v) { return v ? QVariant(*v ? 1 : 0) : QVariant(); }
QVariant put(const std::optional<Timestamp> &v) { return v ? QVariant(v->to_db_text()) : QVariant(); }

// The reverse of put(): NULL clears the field, while an empty text comes back as a set but empty
// value. The target is overwritten either way, so nothing of its earlier content survives.
void take(const QVariant &v, std::optional<QString> &out) { out = v.isNull() ? std::nullopt : std::optional<QString>(v.toString()); }
// toLongLong() gives 0 for text it cannot convert, so such a cell reads as a set 0; only NULL
// reads as unset.
void take(const QVariant &v, std::optional<qint64> &out) { out = v.isNull() ? std::nullopt : std::optional<qint64>(v.toLongLong()); }
void take(const QVariant &v, std::optional<double> &out) { out = v.isNull() ? std::nullopt : std::optional<double>(v.toDouble()); }
// Accepts a flag kept as a number or as text. A BOOLEAN column has numeric affinity in SQLite,
// which turns the text 1 into an integer but leaves the text true as it is, so both kinds can
// occur in one column. Integer 2 reads as true, text TRUE as true, text yes as false.
void take(const QVariant &v, std::optional<bool> &out)
{
    // NULL has to be caught first: toLongLong() would make it 0, and an unset flag would become
    // false.
    if (v.isNull())
        out = std::nullopt;
    else if (v.typeId() == QMetaType::QString)
        out = v.toString().trimmed() == QLatin1String("1") || v.toString().compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
    else
        out = v.toLongLong() != 0;
}
// Reads what Timestamp::to_db_text() wrote. The two must stay a matching pair, or dates already
// stored no longer read back.
void take(const QVariant &v, std::optional<Timestamp> &out) { out = v.isNull() ? std::nullopt : Timestamp::from_db_text(v.toString()); }

// A NULL id becomes 0, the value has_key() takes for a record without a key.
qint64 take_id(const QVariant &v) { return v.toLongLong(); }

QVariant id_key(qint64 id) { return QVariant(static_cast<qlonglong>(id)); }

} // namespace

// ---- per-class mappings ------------------------------------------------------------------

#define TAVOLIX_ID_KEY(R)                                                                    \
    QVariant Mapping<R>::key(const R &r) { return id_key(r.id); }                           \
    bool Mapping<R>::has_key(const R &r) { return r.id != 0; }                              \
    void Mapping<R>::set_key(R &r, const QVariant &k) { r.id = k.toLongLong(); }

// users
const QString &Mapping<User>::table() { static const QString t = QStringLiteral("users"); return t; }
// username is entry 1 here, so it is also the second value in values() and v[1] in from_values().
// A column put in the middle shifts every later index; one added at the end leaves the others
// alone. The list is built on the first call and the returned reference stays valid afterwards.
const QStringList &Mapping<User>::columns()
{
    static const QStringList c{"id", "username", "password_hash", "role"};
    return c;
}
// The id is passed on as it stands, 0 included. SQLite would store that 0 as a real key, so an
// insert of a record without a key must not bind this entry as it is if SQLite is to choose the
// key.
QVector<QVariant> Mapping<User>::values(const User &r) { return {id_key(r.id), put(r.username), put(r.password_hash), put(r.role)}; }
// The list must hold one value per column, in the order of columns(); operator[] does not report a
// short list in a release build.
User Mapping<User>::from_values(const QVector<QVariant> &v)
{
    User r;
    r.id = take_id(v[0]);
    take(v[1], r.username);
    take(v[2], r.password_hash);
    take(v[3], r.role);
    return r;
}
// Bases the key on id, with 0 meaning not stored yet. Once set_key() has written a new key, say
// 12, has_key() turns from false to true.
TAVOLIX_ID_KEY(User)
void Mapping<User>::before_insert(User &) {}

// categories
const QString &Mapping<Category>::table() { static const QString t = QStringLiteral("categories"); return t; }
const QStringList &Mapping<Category>::columns()
{
    static const QStringList c{"id", "name", "display_order"};
    return c;
}
// The table declares name UNIQUE, so a second category of the same name is refused. SQLite
// compares text by case unless told otherwise: Tea and tea count as two names.
QVector<QVariant> Mapping<Category>::values(const Category &r) { return {id_key(r.id), put(r.name), put(r.display_order)}; }
Category Mapping<Category>::from_values(const QVector<QVariant> &v)
{
    Category r;
    r.id = take_id(v[0]);
    take(v[1], r.name);
    take(v[2], r.display_order);
    return r;
}
TAVOLIX_ID_KEY(Category)
void Mapping<Category>::before_insert(Category &) {}

// products
const QString &Mapping<Product>::table() { static const QString t = QStringLiteral("products"); return t; }
const QStringList &Mapping<Product>::columns()
{
    // Indexes run from 0 (id) to 13 (minimum_stock); a change here has to be carried into both
    // functions below.
    static const QStringList c{"id", "name", "category_id", "sku", "barcode", "description", "selling_price",
                               "cost_price", "gst_rate", "image_path", "is_active", "track_inventory",
                               "current_stock", "minimum_stock"};
    return c;
}
QVector<QVariant> Mapping<Product>::values(const Product &r)
{
    // sku and barcode are UNIQUE in the table. A product without one should have the field unset,
    // not empty: put() keeps an empty text as text, and the second product with an empty barcode
    // would be refused.
    return {id_key(r.id), put(r.name), put(r.category_id), put(r.sku), put(r.barcode), put(r.description),
            put(r.selling_price), put(r.cost_price), put(r.gst_rate), put(r.image_path), put(r.is_active),
            put(r.track_inventory), put(r.current_stock), put(r.minimum_stock)};
}
// Neighbours such as v[6] and v[7] are both prices, so swapped indexes can still compile and would
// quietly exchange the two. Compare each index with columns() after an edit.
Product Mapping<Product>::from_values(const QVector<QVariant> &v)
{
    Product r;
    r.id = take_id(v[0]);
    take(v[1], r.name);
    take(v[2], r.category_id);
    take(v[3], r.sku);
    take(v[4], r.barcode);
    take(v[5], r.description);
    take(v[6], r.selling_price);
    take(v[7], r.cost_price);
    take(v[8], r.gst_rate);
    take(v[9], r.image_path);
    // NULL stays unset here, so both flags can have three states and code that uses them has to
    // settle what unset means.
    take(v[10], r.is_active);
    take(v[11], r.track_inventory);
    // Both stock columns are FLOAT, so fractions such as 2.5 survive the round trip.
    take(v[12], r.current_stock);
    take(v[13], r.minimum_stock);
    return r;
}
TAVOLIX_ID_KEY(Product)
void Mapping<Product>::before_insert(Product &) {}

// customers
const QString &Mapping<Customer>::table() { static const QString t = QStringLiteral("customers"); return t; }
const QStringList &Mapping<Customer>::columns()
{
    static const QStringList c{"id", "name", "mobile", "email", "address", "loyalty_points"};
    return c;
}
QVector<QVariant> Mapping<Customer>::values(const Customer &r)
{
    // mobile has a unique index: any number of customers may have it unset, but only one may hold
    // an empty text.
    return {id_key(r.id), put(r.name), put(r.mobile), put(r.email), put(r.address), put(r.loyalty_points)};
}
Customer Mapping<Customer>::from_values(const QVector<QVariant> &v)
{
    Customer r;
    r.id = take_id(v[0]);
    take(v[1], r.name);
    take(v[2], r.mobile);
    take(v[3], r.email);
    take(v[4], r.address);
    take(v[5], r.loyalty_points);
    return r;
}
TAVOLIX_ID_KEY(Customer)
void Mapping<Customer>::before_insert(Customer &) {}

// restaurant_tables
const QString &Mapping<RestaurantTable>::table() { static const QString t = QStringLiteral("restaurant_tables"); return t; }
const QStringList &Mapping<RestaurantTable>::columns()
{
    static const QStringList c{"id", "number", "capacity", "status"};
    return c;
}
QVector<QVariant> Mapping<RestaurantTable>::values(const RestaurantTable &r)
{
    // number is a VARCHAR with a UNIQUE rule, so it is compared as text: 1 and 01 are two
    // different tables.
    return {id_key(r.id), put(r.number), put(r.capacity), put(r.status)};
}
RestaurantTable Mapping<RestaurantTable>::from_values(const QVector<QVariant> &v)
{
    RestaurantTable r;
    r.id = take_id(v[0]);
    take(v[1], r.number);
    take(v[2], r.capacity);
    take(v[3], r.status);
    return r;
}
TAVOLIX_ID_KEY(RestaurantTable)
void Mapping<RestaurantTable>::before_insert(RestaurantTable &) {}

// orders
const QString &Mapping<Order>::table() { static const QString t = QStringLiteral("orders"); return t; }
const QStringList &Mapping<Order>::columns()
{
    static const QStringList c{"id", "invoice_no", "date_time", "customer_id", "table_id", "user_id",
                               "order_type", "subtotal", "discount_amount", "tax_amount", "grand_total",
                               "status", "payment_status", "notes"};
    return c;
}
QVector<QVariant> Mapping<Order>::values(const Order &r)
{
    // A missing customer, table or user has to be unset, not 0. NULL passes a foreign key check,
    // while 0 is looked up as the key of a row. The amounts are stored as given; nothing here
    // checks that grand_total agrees with the others.
    return {id_key(r.id), put(r.invoice_no), put(r.date_time), put(r.customer_id), put(r.table_id),
            put(r.user_id), put(r.order_type), put(r.subtotal), put(r.discount_amount), put(r.tax_amount),
            put(r.grand_total), put(r.status), put(r.payment_status), put(r.notes)};
}
Order Mapping<Order>::from_values(const QVector<QVariant> &v)
{
    Order r;
    r.id = take_id(v[0]);
    take(v[1], r.invoice_no);
    take(v[2], r.date_time);
    take(v[3], r.customer_id);
    take(v[4], r.table_id);
    take(v[5], r.user_id);
    take(v[6], r.order_type);
    take(v[7], r.subtotal);
    take(v[8], r.discount_amount);
    take(v[9], r.tax_amount);
    take(v[10], r.grand_total);
    take(v[11], r.status);
    take(v[12], r.payment_status);
    take(v[13], r.notes);
    return r;
}
// Unlike most mappings, no empty before_insert() follows: the one for Order fills in a date and
// stands further down, behind the clock's include.
TAVOLIX_ID_KEY(Order)

// order_items
const QString &Mapping<OrderItem>::table() { static const QString t = QStringLiteral("order_items"); return t; }
const QStringList &Mapping<OrderItem>::columns()
{
    static const QStringList c{"id", "order_id", "product_id", "quantity", "unit_price", "total_price", "notes"};
    return c;
}
QVector<QVariant> Mapping<OrderItem>::values(const OrderItem &r)
{
    // total_price is stored on its own and not worked out from quantity and unit_price, so whoever
    // changes one of those has to update it too.
    return {id_key(r.id), put(r.order_id), put(r.product_id), put(r.quantity), put(r.unit_price),
            put(r.total_price), put(r.notes)};
}
OrderItem Mapping<OrderItem>::from_values(const QVector<QVariant> &v)
{
    OrderItem r;
    r.id = take_id(v[0]);
    take(v[1], r.order_id);
    take(v[2], r.product_id);
    take(v[3], r.quantity);
    take(v[4], r.unit_price);
    take(v[5], r.total_price);
    take(v[6], r.notes);
    return r;
}
TAVOLIX_ID_KEY(OrderItem)
void Mapping<OrderItem>::before_insert(OrderItem &) {}

// payments
const QString &Mapping<Payment>::table() { static const QString t = QStringLiteral("payments"); return t; }
const QStringList &Mapping<Payment>::columns()
{
    static const QStringList c{"id", "order_id", "method", "amount", "transaction_no", "date_time"};
    return c;
}
QVector<QVariant> Mapping<Payment>::values(const Payment &r)
{
    return {id_key(r.id), put(r.order_id), put(r.method), put(r.amount), put(r.transaction_no), put(r.date_time)};
}
Payment Mapping<Payment>::from_values(const QVector<QVariant> &v)
{
    Payment r;
    r.id = take_id(v[0]);
    take(v[1], r.order_id);
    take(v[2], r.method);
    take(v[3], r.amount);
    take(v[4], r.transaction_no);
    take(v[5], r.date_time);
    return r;
}
// As with Order, before_insert() is defined further down because it supplies date_time.
TAVOLIX_ID_KEY(Payment)

// settings: keyed by its text "key"
const QString &Mapping<Setting>::table() { static const QString t = QStringLiteral("settings"); return t; }
const QStringList &Mapping<Setting>::columns()
{
    static const QStringList c{"key", "value"};
    return c;
}
// The key does not pass through put(), so a null QString is not turned into empty text here, and
// the column is NOT NULL. The value may be unset.
QVector<QVariant> Mapping<Setting>::values(const Setting &r) { return {QVariant(r.key), put(r.value)}; }
Setting Mapping<Setting>::from_values(const QVector<QVariant> &v)
{
    Setting r;
    r.key = v[0].toString();
    take(v[1], r.value);
    return r;
}
QVariant Mapping<Setting>::key(const Setting &r) { return QVariant(r.key); }
// A text key is chosen by the caller and never handed out by the database, so there is no
// counterpart to id 0. A true result therefore does not tell whether the row is already stored.
bool Mapping<Setting>::has_key(const Setting &) { return true; }
void Mapping<Setting>::set_key(Setting &r, const QVariant &k) { r.key = k.toString(); }
void Mapping<Setting>::before_insert(Setting &) {}

#undef TAVOLIX_ID_KEY

// DATETIME defaults are the program's, taken when the row is inserted.
#include "utils/clock.h"
// Works on the caller's record, so after the insert it holds the same time as the row. The table
// has no DEFAULT for date_time; without this step the column would be NULL.
void Mapping<Order>::before_insert(Order &r)
{
    // A time that is already set is kept, which lets an order be inserted with an earlier date.
    if (!r.date_time)
        r.date_time = Clock::now_utc();
}
// Reads the clock separately from the order's insert, so a payment stored along with its order can
// carry a slightly later time.
void Mapping<Payment>::before_insert(Payment &r)
{
    if (!r.date_time)
        r.date_time = Clock::now_utc();
}

// ---- the file format: tables and indexes ------------------------------------------------

const QVector<TableDefinition> &Base::tables()
{
    // Referenced tables come before those that refer to them, for example categories before
    // products, and orders before order_items. A single INTEGER primary key is SQLite's own row
    // id, so the database can number rows itself. Without AUTOINCREMENT it takes the highest key
    // plus one: delete customer 7, the highest, and the next would get 7 again, which is why
    // customer_keys remembers the last key. In shifts, UNIQUE ignores NULL, so many closed shifts
    // can have a NULL open_marker beside the single open one.
    static const QVector<TableDefinition> defs{
        {"users",
         "CREATE TABLE users (id INTEGER NOT NULL, username VARCHAR, password_hash VARCHAR, role VARCHAR, "
         "PRIMARY KEY (id))",
         {"CREATE INDEX ix_users_id ON users (id)",
          "CREATE UNIQUE INDEX ix_users_username ON users (username)"}},
        {"categories",
         "CREATE TABLE categories (id INTEGER NOT NULL, name VARCHAR, display_order INTEGER, "
         "PRIMARY KEY (id), UNIQUE (name))",
         {"CREATE INDEX ix_categories_id ON categories (id)"}},
        {"products",
         "CREATE TABLE products (id INTEGER NOT NULL, name VARCHAR, category_id INTEGER, sku VARCHAR, "
         "barcode VARCHAR, description TEXT, selling_price FLOAT, cost_price FLOAT, gst_rate FLOAT, "
         "image_path VARCHAR, is_active BOOLEAN, track_inventory BOOLEAN, current_stock FLOAT, "
         "minimum_stock FLOAT, PRIMARY KEY (id), FOREIGN KEY(category_id) REFERENCES categories (id), "
         "UNIQUE (sku), UNIQUE (barcode))",
         {"CREATE INDEX ix_products_id ON products (id)",
          "CREATE INDEX ix_products_name ON products (name)"}},
        {"customers",
         "CREATE TABLE customers (id INTEGER NOT NULL, name VARCHAR, mobile VARCHAR, email VARCHAR, "
         "address TEXT, loyalty_points INTEGER, PRIMARY KEY (id))",
         {"CREATE INDEX ix_customers_id ON customers (id)",
          "CREATE UNIQUE INDEX ix_customers_mobile ON customers (mobile)"}},
        {"restaurant_tables",
         "CREATE TABLE restaurant_tables (id INTEGER NOT NULL, number VARCHAR, capacity INTEGER, "
         "status VARCHAR, PRIMARY KEY (id), UNIQUE (number))",
         {"CREATE INDEX ix_restaurant_tables_id ON restaurant_tables (id)"}},
        {"orders",
         "CREATE TABLE orders (id INTEGER NOT NULL, invoice_no VARCHAR, date_time DATETIME, "
         "customer_id INTEGER, table_id INTEGER, user_id INTEGER, order_type VARCHAR, subtotal FLOAT, "
         "discount_amount FLOAT, tax_amount FLOAT, grand_total FLOAT, status VARCHAR, "
         "payment_status VARCHAR, notes TEXT, PRIMARY KEY (id), "
         "FOREIGN KEY(customer_id) REFERENCES customers (id), "
         "FOREIGN KEY(table_id) REFERENCES restaurant_tables (id), "
         "FOREIGN KEY(user_id) REFERENCES users (id))",
         {"CREATE INDEX ix_orders_id ON orders (id)",
          "CREATE UNIQUE INDEX ix_orders_invoice_no ON orders (invoice_no)"}},
        {"order_items",
         "CREATE TABLE order_items (id INTEGER NOT NULL, order_id INTEGER, product_id INTEGER, "
         "quantity INTEGER, unit_price FLOAT, total_price FLOAT, notes VARCHAR, PRIMARY KEY (id), "
         "FOREIGN KEY(order_id) REFERENCES orders (id), "
         "FOREIGN KEY(product_id) REFERENCES products (id))",
         {"CREATE INDEX ix_order_items_id ON order_items (id)"}},
        {"payments",
         "CREATE TABLE payments (id INTEGER NOT NULL, order_id INTEGER, method VARCHAR, amount FLOAT, "
         "transaction_no VARCHAR, date_time DATETIME, PRIMARY KEY (id), "
         "FOREIGN KEY(order_id) REFERENCES orders (id))",
         {"CREATE INDEX ix_payments_id ON payments (id)"}},
        {"settings",
         "CREATE TABLE settings (\"key\" VARCHAR NOT NULL, value VARCHAR, PRIMARY KEY (\"key\"))",
         {"CREATE INDEX ix_settings_key ON settings (\"key\")"}},
        // Tables of later features; the tables above keep their layout for older versions.
        // What each sale line took from its product's stock (0 when the product was not
        // tracked then): a void puts back exactly that. Orders stored before this table
        // existed have no rows here.
        {"sale_stock",
         "CREATE TABLE sale_stock (id INTEGER NOT NULL, order_id INTEGER, order_item_id INTEGER, "
         "product_id INTEGER, quantity FLOAT, PRIMARY KEY (id), "
         "FOREIGN KEY(order_id) REFERENCES orders (id), "
         "FOREIGN KEY(order_item_id) REFERENCES order_items (id), "
         "FOREIGN KEY(product_id) REFERENCES products (id))",
         {"CREATE INDEX ix_sale_stock_id ON sale_stock (id)",
          "CREATE INDEX ix_sale_stock_order_id ON sale_stock (order_id)"}},
        {"invoice_counters",
         "CREATE TABLE invoice_counters (id INTEGER NOT NULL, financial_year VARCHAR NOT NULL, "
         "last_number INTEGER NOT NULL, PRIMARY KEY (id), UNIQUE (financial_year))",
         {}},
        // A shift: open while open_marker holds "open" (unique, so one at a time), its
        // figures kept in report (JSON) once closed.
        {"shifts",
         "CREATE TABLE shifts (id INTEGER NOT NULL, opened_at DATETIME NOT NULL, closed_at DATETIME, "
         "opening_float FLOAT NOT NULL, open_marker VARCHAR, counted_cash FLOAT, expected_cash FLOAT, "
         "orders_count INTEGER, net_total FLOAT, report TEXT, PRIMARY KEY (id), UNIQUE (open_marker))",
         {"CREATE INDEX ix_shifts_closed_at ON shifts (closed_at)"}},
        // The highest customer key ever handed out or shown in a customer list (one row,
        // id 1): a deleted customer's key is never given to a newcomer.
        {"customer_keys",
         "CREATE TABLE customer_keys (id INTEGER NOT NULL, last_key INTEGER, PRIMARY KEY (id))",
         {}},
        // The kitchen: which station prepares a category's products, which station has
        // finished its part of an order, and when an order was last marked "Ready".
        {"category_stations",
         "CREATE TABLE category_stations (id INTEGER NOT NULL, category_id INTEGER NOT NULL, station VARCHAR NOT NULL, "
         "PRIMARY KEY (id), UNIQUE (category_id))",
         {}},
        {"kitchen_station_parts",
         "CREATE TABLE kitchen_station_parts (id INTEGER NOT NULL, order_id INTEGER NOT NULL, station VARCHAR NOT NULL, "
         "ready_at DATETIME, PRIMARY KEY (id), UNIQUE (order_id, station))",
         {}},
        {"kitchen_ready_times",
         "CREATE TABLE kitchen_ready_times (id INTEGER NOT NULL, order_id INTEGER NOT NULL, ready_at DATETIME NOT NULL, "
         "PRIMARY KEY (id), UNIQUE (order_id))",
         {"CREATE INDEX ix_kitchen_ready_times_ready_at ON kitchen_ready_times (ready_at)"}},
    };
    return defs;
}

// Pairs of table and column, kept apart from the index statements in tables(). SQLite does not
// index a foreign key column by itself, so without these a search for the lines of one order would
// read all of order_items. With orders sorted by customer_id in an index, the highest value is
// found at its end without a scan.
const QVector<ReadIndex> &Base::read_indexes()
{
    // Lines and payments of an order, the history's newest first, the kitchen's open
    // orders, and the highest customer key.
    static const QVector<ReadIndex> indexes{
        {"order_items", "order_id"}, {"payments", "order_id"}, {"orders", "date_time"},
        {"orders", "status"},        {"orders", "customer_id"},
    };
    return indexes;
}
