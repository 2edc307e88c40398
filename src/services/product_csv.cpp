#include "services/product_csv.h"

#include "database/db.h"
#include "utils/csv_reader.h"
#include "utils/csv_writer.h"
#include "utils/file_replace.h"
#include "utils/format.h"

#include <QFile>
#include <QHash>

#include <array>
#include <cmath>
#include <exception>

namespace {

enum Column {
    kName,
    kSku,
    kBarcode,
    kDescription,
    kSellingPrice,
    kCostPrice,
    kGstRate,
    kCategoryId,
    kIsActive,
    kTrackInventory,
    kCurrentStock,
    kMinimumStock,
    kColumnCount
};

// The product columns an import sets: all but the name, which it matches on, and the
// picture, which it leaves alone.
const UpdateColumns<Product> &imported_product_columns()
{
    static const UpdateColumns<Product> c({"sku", "barcode", "description", "selling_price", "cost_price", "gst_rate",
                                           "category_id", "is_active", "track_inventory", "current_stock",
                                           "minimum_stock"});
    return c;
}

QString number_text(const std::optional<double> &value) { return value ? fmt::shortest(*value) : QString(); }
QString flag_text(const std::optional<bool> &value) { return value.value_or(false) ? QStringLiteral("1") : QStringLiteral("0"); }

// A fault of one record, already worded for the operator.
struct RecordFault
{
    QString text;
};

// The found text as the error shows it: a whole price column pasted into one field
// would otherwise fill the message box.
QString shown(const QString &text)
{
    constexpr int kLongest = 40;
    return text.size() <= kLongest ? text : text.left(kLongest) + QStringLiteral("\u2026");
}

class ImportRun
{
public:
    explicit ImportRun(Session &session) : session_(session)
    {
        // One read for every record. Taken from the highest id down, the lowest id of
        // each name is the one left.
        const auto rows = session_.select_rows(QStringLiteral("SELECT id, name FROM products ORDER BY id DESC"));
        ids_by_name_.reserve(qsizetype(rows.size()));
        for (const QVector<QVariant> &row : rows)
            if (!row[1].isNull())
                ids_by_name_.insert(row[1].toString(), row[0].toLongLong());
    }

    void read_header(const csv::Record &header)
    {
        index_.fill(-1);
        const QStringList &names = ProductCsvService::columns();
        // Later columns overwrite earlier ones: of two equal names the right-most counts.
        for (int i = 0; i < header.size(); ++i) {
            const int column = int(names.indexOf(header.text(i)));
            if (column >= 0)
                index_[size_t(column)] = i;
        }
    }

    void take(const csv::Record &record)
    {
        record_ = &record;
        const QString name = text(kName).trimmed();
        if (name.isEmpty())
            return;
        Product product;
        product.sku = optional_text(kSku);
        product.barcode = optional_text(kBarcode);
        product.description = text(kDescription).trimmed();
        if (product.description->isNull())
            product.description = QStringLiteral("");
        product.selling_price = decimal(kSellingPrice, 0.0);
        product.cost_price = decimal(kCostPrice, 0.0);
        product.gst_rate = decimal(kGstRate, 5.0);
        product.category_id = category_id();
        product.is_active = flag(kIsActive, true);
        product.track_inventory = flag(kTrackInventory, false);
        product.current_stock = decimal(kCurrentStock, 0.0);
        product.minimum_stock = decimal(kMinimumStock, 0.0);
        write(name, std::move(product));
        ++count_;
    }

    int count() const { return count_; }

private:
    // A column that the header lacks, or that a short record leaves out, is empty.
    std::string_view bytes(Column column) const { return record_->bytes(index_[column]); }
    QString text(Column column) const { return record_->text(index_[column]); }

    [[noreturn]] void fail(Column column, const QString &what) const
    {
        throw RecordFault{QStringLiteral("line %1, \"%2\": '%3' %4")
                              .arg(record_->line())
                              .arg(ProductCsvService::columns()[column], shown(text(column)), what)};
    }

    std::optional<QString> optional_text(Column column) const
    {
        const QString trimmed = text(column).trimmed();
        return trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
    }

    double decimal(Column column, double when_empty) const
    {
        const std::string_view found = bytes(column);
        if (found.empty())
            return when_empty;
        const std::optional<double> value = fmt::parse_decimal(found);
        // An infinite value (1e999) is refused like any text that is no number.
        if (!value || !std::isfinite(*value))
            fail(column, QStringLiteral("is not a number"));
        return *value;
    }

    bool flag(Column column, bool when_empty) const
    {
        const std::string_view found = bytes(column);
        if (found.empty())
            return when_empty;
        // Zero or not is all that counts, so a whole number of any length serves: its
        // digits turned to zeros keep its form and always fit in 64 bits.
        std::string zeros(found);
        bool nonzero = false;
        for (char &c : zeros) {
            if (c >= '1' && c <= '9') {
                c = '0';
                nonzero = true;
            }
        }
        if (!fmt::parse_integer(zeros))
            fail(column, QStringLiteral("is not a whole number"));
        return nonzero;
    }

    // Digits alone, around them white space, are the id; anything else means no category.
    std::optional<qint64> category_id() const
    {
        const QString trimmed = text(kCategoryId).trimmed();
        if (trimmed.isEmpty())
            return std::nullopt;
        for (const QChar c : trimmed)
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return std::nullopt;
        const std::optional<qint64> id = fmt::parse_integer(trimmed);
        if (!id)
            fail(kCategoryId, QStringLiteral("is too large for an id"));
        return id;
    }

    void write(const QString &name, Product product)
    {
        try {
            const auto found = ids_by_name_.constFind(name);
            if (found != ids_by_name_.constEnd()) {
                product.id = *found;
                session_.update(product, imported_product_columns());
                session_.flush();
            } else {
                product.name = name;
                Product &added = session_.add(std::move(product));
                session_.flush();
                // A later record of the same name updates this product.
                ids_by_name_.insert(name, added.id);
            }
        } catch (const DatabaseError &e) {
            throw RecordFault{QStringLiteral("line %1: %2").arg(record_->line()).arg(e.message())};
        }
    }

    Session &session_;
    QHash<QString, qint64> ids_by_name_;
    std::array<int, kColumnCount> index_{};
    const csv::Record *record_ = nullptr;
    int count_ = 0;
};

} // namespace

const QStringList &ProductCsvService::columns()
{
    static const QStringList c{"Name",     "SKU",       "Barcode",         "Description",   "Selling Price", "Cost Price",
                               "GST Rate", "Category ID", "Is Active", "Track Inventory", "Current Stock", "Minimum Stock"};
    return c;
}

QByteArray ProductCsvService::export_text(const std::vector<Product> &products)
{
    QString text = csv::record(columns());
    for (const Product &p : products) {
        text += csv::record({p.name.value_or(QString()), p.sku.value_or(QString()), p.barcode.value_or(QString()),
                             p.description.value_or(QString()), number_text(p.selling_price),
                             number_text(p.cost_price), number_text(p.gst_rate),
                             p.category_id ? fmt::integer(*p.category_id) : QString(), flag_text(p.is_active),
                             flag_text(p.track_inventory), number_text(p.current_stock),
                             number_text(p.minimum_stock)});
    }
    return text.toUtf8();
}

QString ProductCsvService::export_products(const QString &path)
{
    std::vector<Product> products;
    try {
        Session session = SessionLocal();
        products = session.query<Product>().order_by(QStringLiteral("id")).all();
    } catch (const DatabaseError &e) {
        return e.message();
    }
    return replace_file_contents(path, export_text(products));
}

std::pair<std::optional<int>, QString> ProductCsvService::import_products(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {std::nullopt, file.errorString()};
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return {std::nullopt, file.errorString()};
    file.close();
    return import_bytes(bytes);
}

std::pair<std::optional<int>, QString> ProductCsvService::import_bytes(const QByteArray &bytes)
{
    try {
        // Closing the session (also when a fault leaves this block) rolls back whatever
        // the records before the fault wrote.
        Session session = SessionLocal();
        ImportRun run(session);
        csv::Reader reader(bytes);
        csv::Record record;
        if (reader.next(record)) {
            run.read_header(record);
            while (reader.next(record))
                run.take(record);
        }
        session.commit();
        return {run.count(), QString()};
    } catch (const RecordFault &fault) {
        return {std::nullopt, fault.text};
    } catch (const csv::ParseError &e) {
        return {std::nullopt, e.message()};
    } catch (const DatabaseError &e) {
        return {std::nullopt, e.message()};
    } catch (const std::exception &e) {
        return {std::nullopt, QString::fromLocal8Bit(e.what())};
    }
}
