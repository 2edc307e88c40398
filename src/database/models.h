#pragma once

#include "utils/timestamp.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <QtGlobal>

#include <optional>

// The nine record classes. Each is a plain value: one field per column, a nullable
// column as std::optional. A new record carries the column defaults, so a record that
// is stored without setting a field stores that default. `id` 0 means "not stored yet";
// the store assigns it at the flush or commit that inserts the record.

struct User
{
    qint64 id = 0;
    std::optional<QString> username;
    std::optional<QString> password_hash;
    std::optional<QString> role;
};

struct Category
{
    qint64 id = 0;
    std::optional<QString> name;
    std::optional<qint64> display_order = 0;
};

struct Product
{
    qint64 id = 0;
    std::optional<QString> name;
    std::optional<qint64> category_id;
    std::optional<QString> sku;
    std::optional<QString> barcode;
    std::optional<QString> description;
    std::optional<double> selling_price = 0.0;
    std::optional<double> cost_price = 0.0;
    std::optional<double> gst_rate = 5.0;
    std::optional<QString> image_path;
    std::optional<bool> is_active = true;
    std::optional<bool> track_inventory = false;
    std::optional<double> current_stock = 0.0;
    std::optional<double> minimum_stock = 0.0;
};

struct Customer
{
    qint64 id = 0;
    std::optional<QString> name;
    std::optional<QString> mobile;
    std::optional<QString> email;
    std::optional<QString> address;
    std::optional<qint64> loyalty_points = 0;
};

struct RestaurantTable
{
    qint64 id = 0;
    std::optional<QString> number;
    std::optional<qint64> capacity = 4;
    std::optional<QString> status = QStringLiteral("Available");
};

struct Order
{
    qint64 id = 0;
    std::optional<QString> invoice_no;
    std::optional<Timestamp> date_time; // the current UTC time when inserted without one
    std::optional<qint64> customer_id;
    std::optional<qint64> table_id;
    std::optional<qint64> user_id;
    std::optional<QString> order_type;
    std::optional<double> subtotal = 0.0;
    std::optional<double> discount_amount = 0.0;
    std::optional<double> tax_amount = 0.0;
    std::optional<double> grand_total = 0.0;
    std::optional<QString> status = QStringLiteral("New");
    std::optional<QString> payment_status = QStringLiteral("Pending");
    std::optional<QString> notes;
};

struct OrderItem
{
    qint64 id = 0;
    std::optional<qint64> order_id;
    std::optional<qint64> product_id;
    std::optional<qint64> quantity = 1;
    std::optional<double> unit_price = 0.0;
    std::optional<double> total_price = 0.0;
    std::optional<QString> notes;
};

struct Payment
{
    qint64 id = 0;
    std::optional<qint64> order_id;
    std::optional<QString> method;
    std::optional<double> amount;
    std::optional<QString> transaction_no;
    std::optional<Timestamp> date_time; // the current UTC time when inserted without one
};

struct Setting
{
    QString key;
    std::optional<QString> value;
};

// Fixed texts of the status and type columns.
namespace vocab {
inline const QString kNew = QStringLiteral("New");
inline const QString kPreparing = QStringLiteral("Preparing");
inline const QString kReady = QStringLiteral("Ready");
inline const QString kCancelled = QStringLiteral("Cancelled");
inline const QString kPaid = QStringLiteral("Paid");
inline const QString kPending = QStringLiteral("Pending");
inline const QString kPartiallyPaid = QStringLiteral("Partially Paid");
inline const QString kDineIn = QStringLiteral("Dine In");
inline const QString kTakeAway = QStringLiteral("Take Away");
inline const QString kDelivery = QStringLiteral("Delivery");
inline const QString kCash = QStringLiteral("Cash");
inline const QString kUpi = QStringLiteral("UPI");
inline const QString kCard = QStringLiteral("Card");
inline const QString kAdministrator = QStringLiteral("Administrator");
inline const QString kAvailable = QStringLiteral("Available");
} // namespace vocab

// How one record class maps to its table. `columns()` lists every column in table
// order, the key first; `values()` and `from_values()` convert in that same order.
template <class R>
struct Mapping;

#define TAVOLIX_DECLARE_MAPPING(R)                                                     \
    template <>                                                                        \
    struct Mapping<R>                                                                  \
    {                                                                                  \
        static const QString &table();                                                 \
        static const QStringList &columns();                                           \
        static QVector<QVariant> values(const R &record);                              \
        static R from_values(const QVector<QVariant> &values);                         \
        static QVariant key(const R &record);                                          \
        static bool has_key(const R &record);                                          \
        static void set_key(R &record, const QVariant &key);                           \
        static void before_insert(R &record);                                          \
    };

TAVOLIX_DECLARE_MAPPING(User)
TAVOLIX_DECLARE_MAPPING(Category)
TAVOLIX_DECLARE_MAPPING(Product)
TAVOLIX_DECLARE_MAPPING(Customer)
TAVOLIX_DECLARE_MAPPING(RestaurantTable)
TAVOLIX_DECLARE_MAPPING(Order)
TAVOLIX_DECLARE_MAPPING(OrderItem)
TAVOLIX_DECLARE_MAPPING(Payment)
TAVOLIX_DECLARE_MAPPING(Setting)

#undef TAVOLIX_DECLARE_MAPPING

// The registry of tables: their CREATE statements and indexes, in creation order.
struct TableDefinition
{
    QString name;
    QString create_sql;
    QStringList index_sql;
};

// An index that the screens' reads need, beyond those the tables are created with.
// Adding it changes no table, column or stored value; a file without it reads the same,
// only slower.
struct ReadIndex
{
    QString table;
    QString column;
    QString name() const { return QStringLiteral("ix_%1_%2").arg(table, column); }
};

class Base
{
public:
    Base() = delete;
    static const QVector<TableDefinition> &tables();
    static const QVector<ReadIndex> &read_indexes();
};
