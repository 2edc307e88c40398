#include "services/product_csv.h"

#include "database/db.h"
#include "database/row_writer.h"
#include "utils/csv_reader.h"
#include "utils/csv_writer.h"
#include "utils/file_replace.h"
#include "utils/formula_guard.h"
#include "utils/format.h"

#include <QBuffer>
#include <QFile>

#include <array>
#include <cmath>
#include <exception>
#include <string>
#include <string_view>
#include <unordered_map>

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

// The statements of an import: a new product gets every column but its picture (so it
// has none); a known one every column but its name and picture.
const QStringList &imported_columns()
{
    static const QStringList c{"sku", "barcode", "description", "selling_price", "cost_price", "gst_rate",
                               "category_id", "is_active", "track_inventory", "current_stock", "minimum_stock"};
    return c;
}

const QString &insert_sql()
{
    static const QString sql = [] {
        QStringList names{quote_identifier(QStringLiteral("name"))};
        QStringList marks{QStringLiteral("?")};
        for (const QString &c : imported_columns()) {
            names << quote_identifier(c);
            marks << QStringLiteral("?");
        }
        return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
            .arg(Mapping<Product>::table(), names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
    }();
    return sql;
}

const QString &update_sql()
{
    static const QString sql = [] {
        QStringList sets;
        for (const QString &c : imported_columns())
            sets << quote_identifier(c) + QStringLiteral(" = ?");
        return QStringLiteral("UPDATE %1 SET %2 WHERE %3 = ?")
            .arg(Mapping<Product>::table(), sets.join(QStringLiteral(", ")), quote_identifier(QStringLiteral("id")));
    }();
    return sql;
}

bool is_ascii_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// The UTF-8 text without the white space around it, as QString::trimmed() sees white
// space; only a text that ends in a non-ASCII character is decoded for it (into `spare`).
std::string_view trimmed(std::string_view text, std::string &spare)
{
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && is_ascii_space(text[begin]))
        ++begin;
    while (end > begin && is_ascii_space(text[end - 1]))
        --end;
    text = text.substr(begin, end - begin);
    if (text.empty() || (static_cast<unsigned char>(text.front()) < 0x80 && static_cast<unsigned char>(text.back()) < 0x80))
        return text;
    spare = QString::fromUtf8(text.data(), qsizetype(text.size())).trimmed().toStdString();
    return spare;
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

// One record's values, converted; texts are UTF-8, valid until the next record.
struct RecordValues
{
    std::string_view sku; // empty: none
    std::string_view barcode;
    std::string_view description;
    double selling_price = 0.0;
    double cost_price = 0.0;
    double gst_rate = 5.0;
    std::optional<qint64> category_id;
    bool is_active = true;
    bool track_inventory = false;
    double current_stock = 0.0;
    double minimum_stock = 0.0;
};

class ImportRun
{
public:
    explicit ImportRun(Session &session)
        : insert_(session, insert_sql()), update_(session, update_sql())
    {
        // One read for every record. Taken from the highest id down, the lowest id of
        // each name is the one left.
        const auto rows = session.select_rows(QStringLiteral("SELECT id, name FROM products ORDER BY id DESC"));
        ids_by_name_.reserve(rows.size());
        for (const QVector<QVariant> &row : rows)
            if (!row[1].isNull())
                ids_by_name_[row[1].toString().toStdString()] = row[0].toLongLong();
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
        const std::string_view name = text_field(kName);
        if (name.empty())
            return;
        RecordValues values;
        values.sku = text_field(kSku);
        values.barcode = text_field(kBarcode);
        values.description = text_field(kDescription);
        values.selling_price = decimal(kSellingPrice, 0.0);
        values.cost_price = decimal(kCostPrice, 0.0);
        values.gst_rate = decimal(kGstRate, 5.0);
        values.category_id = category_id();
        values.is_active = flag(kIsActive, true);
        values.track_inventory = flag(kTrackInventory, false);
        values.current_stock = decimal(kCurrentStock, 0.0);
        values.minimum_stock = decimal(kMinimumStock, 0.0);
        write(name, values);
        ++count_;
    }

    int count() const { return count_; }

private:
    // A column that the header lacks, or that a short record leaves out, is empty.
    std::string_view bytes(Column column) const { return record_->bytes(index_[column]); }
    QString text(Column column) const { return record_->text(index_[column]); }
    // A text column: trimmed, then without the apostrophe that the export puts before
    // what a spreadsheet would take for a formula.
    std::string_view text_field(Column column)
    {
        return formula_guard::unguarded(trimmed(bytes(column), spare_[column]));
    }

    [[noreturn]] void fail(Column column, const QString &what) const
    {
        throw RecordFault{QStringLiteral("line %1, \"%2\": '%3' %4")
                              .arg(record_->line())
                              .arg(ProductCsvService::columns()[column], shown(text(column)), what)};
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
    std::optional<qint64> category_id()
    {
        const std::string_view digits = trimmed(bytes(kCategoryId), spare_[kCategoryId]);
        if (digits.empty())
            return std::nullopt;
        for (const char c : digits)
            if (c < '0' || c > '9')
                return std::nullopt;
        const std::optional<qint64> id = fmt::parse_integer(digits);
        if (!id)
            fail(kCategoryId, QStringLiteral("is too large for an id"));
        return id;
    }

    static void bind_values(RowWriter &writer, const RecordValues &v)
    {
        v.sku.empty() ? writer.null() : writer.text(v.sku);
        v.barcode.empty() ? writer.null() : writer.text(v.barcode);
        writer.text(v.description); // empty text, never NULL
        writer.real(v.selling_price).real(v.cost_price).real(v.gst_rate);
        v.category_id ? writer.integer(*v.category_id) : writer.null();
        writer.integer(v.is_active ? 1 : 0).integer(v.track_inventory ? 1 : 0);
        writer.real(v.current_stock).real(v.minimum_stock);
    }

    void write(std::string_view name_utf8, const RecordValues &values)
    {
        std::string name(name_utf8);
        try {
            const auto found = ids_by_name_.find(name);
            if (found != ids_by_name_.end()) {
                bind_values(update_, values);
                update_.integer(found->second).run();
            } else {
                insert_.text(name_utf8);
                bind_values(insert_, values);
                // A later record of the same name updates this product.
                ids_by_name_.emplace(std::move(name), insert_.run());
            }
        } catch (const DatabaseError &e) {
            throw RecordFault{QStringLiteral("line %1: %2").arg(record_->line()).arg(e.message())};
        }
    }

    RowWriter insert_;
    RowWriter update_;
    std::unordered_map<std::string, qint64> ids_by_name_; // by the name's UTF-8, exactly
    std::array<int, kColumnCount> index_{};
    std::array<std::string, kColumnCount> spare_; // trimmed texts that needed decoding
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
        using formula_guard::guarded;
        text += csv::record({guarded(p.name.value_or(QString())), guarded(p.sku.value_or(QString())),
                             guarded(p.barcode.value_or(QString())), guarded(p.description.value_or(QString())),
                             number_text(p.selling_price),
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
    return import_from(file);
}

std::pair<std::optional<int>, QString> ProductCsvService::import_bytes(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return import_from(buffer);
}

std::pair<std::optional<int>, QString> ProductCsvService::import_from(QIODevice &device)
{
    try {
        // Closing the session (also when a fault leaves this block) rolls back whatever
        // the records before the fault wrote.
        Session session = SessionLocal();
        ImportRun run(session);
        csv::Reader reader(device);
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
    } catch (const std::bad_alloc &) {
        return {std::nullopt, QStringLiteral("not enough memory")};
    } catch (const std::exception &e) {
        return {std::nullopt, QString::fromLocal8Bit(e.what())};
    }
}
