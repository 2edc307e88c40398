/*
 * Builds the rows of the product and category tables and checks, saves and deletes the records
 * behind them, all in the caller's session. A save adds a new row or updates only the columns its
 * form edits, then commits at once, as the deletes do; other changes pending in that session are
 * committed with it. Saving a category checks its name itself, while saving a product and both
 * deletes ask nothing, so the form refusal and the delete checks have to be called before them.
 */
#include "services/menu_service.h"

#include "database/db.h"
#include "utils/format.h"

#include <QHash>

#include <cmath>

namespace {

// The columns an edit writes. A field that save_product sets but this list lacks would be stored
// for a new product and silently left out when an existing one is edited.
const QStringList kProductFormColumns{QStringLiteral("name"), QStringLiteral("category_id"),
                                      QStringLiteral("selling_price"), QStringLiteral("is_active"),
                                      QStringLiteral("image_path")};
const QStringList kCategoryFormColumns{QStringLiteral("name"), QStringLiteral("display_order")};

QString duplicate_category_text(const QString &name)
{
    return QStringLiteral("A category named '%1' already exists.").arg(name);
}

// The store's words for a second category of one name.
bool is_duplicate_category_name(const DatabaseError &error)
{
    // Recognised by SQLite's message text, which names the table and column, so a failure of any
    // other constraint is not mistaken for a duplicate name.
    return error.message().contains(QStringLiteral("UNIQUE constraint failed: categories.name"));
}

// Writes `record` as a new row when `existing` is empty, else only `columns` of its row
// (what other screens changed meanwhile in the other columns stays), and commits.
// Returns the stored record.
template <class R>
R store(Session &session, const std::optional<R> &existing, const R &record, const QStringList &columns)
{
    if (existing) {
        session.update(record, columns);
        session.commit();
        return record;
    }
    const R &added = session.add(record);
    session.commit();
    return added;
}

// The unnamed count is there only to match the function pointer that delete_check takes; the text
// for sold products does not mention a number.
QString sold_refusal(const QString &name, qint64)
{
    return QStringLiteral("Cannot delete '%1' as it is part of past orders. Please edit it and uncheck 'Active' to "
                          "hide it.")
        .arg(name);
}

QString holds_products_refusal(const QString &name, qint64 products)
{
    // Both values go into one arg call, which fills the places in a single pass: a category whose
    // name contains "%2" is shown as it is.
    return QStringLiteral("Cannot delete '%1'. It contains %2 products.").arg(name, fmt::integer(products));
}

// Whether the `Record` of that id may go: it must stay while any `Dependent` row names
// it in `column`. Two statements: the record, and the count of its dependents.
template <class Record, class Dependent>
MenuService::DeleteCheck delete_check(Session &session, qint64 id, const QString &column,
                                      QString (*refusal)(const QString &name, qint64 dependents), const QString &question)
{
    // Starts as not found, and is returned that way when the record no longer exists, with neither
    // a refusal nor a question.
    MenuService::DeleteCheck check;
    const std::optional<Record> record = session.get<Record>(id_value(id));
    if (!record)
        return check;
    check.found = true;
    check.name = record->name.value_or(QString());
    const qint64 dependents = session.query<Dependent>().where(column, id_value(id)).count();
    // Exactly one of the two texts is set for a found record: one dependent row is enough for the
    // refusal, and only a count of 0 leads to the question.
    if (dependents > 0)
        check.refusal = refusal(check.name, dependents);
    else
        check.question = question.arg(check.name);
    return check;
}

} // namespace

QStringList MenuService::product_headers(const QString &currency)
{
    return {QStringLiteral("Image"), QStringLiteral("Name"), QStringLiteral("Category"),
            QStringLiteral("Price (%1)").arg(currency), QStringLiteral("Status"), QStringLiteral("Action")};
}

std::vector<MenuService::ProductRow> MenuService::product_rows(Session &session, const QString &currency)
{
    const std::vector<Product> products = session.query<Product>().order_by(QStringLiteral("id")).all();
    // All category names are read once into a hash, so the table takes two statements however many
    // products it shows.
    QHash<qint64, QString> category_names;
    for (const Category &category : session.query<Category>().all())
        category_names.insert(category.id, category.name.value_or(QString()));

    std::vector<ProductRow> rows;
    rows.reserve(products.size());
    for (const Product &product : products) {
        ProductRow row;
        row.product_id = product.id;
        row.image_path = product.image_path.value_or(QString());
        row.name = product.name.value_or(QString());
        // A product without a category and one whose category row is gone both end at cend() and
        // show "None". The iterator is compared before it is read, since cend() must not be
        // dereferenced.
        const auto category = product.category_id ? category_names.constFind(*product.category_id) : category_names.cend();
        row.category = category != category_names.cend() ? *category : QStringLiteral("None");
        // Columns without a value still give a full row: a missing price is shown as 0 and a
        // missing active flag as "Inactive".
        row.price = currency + fmt::money(product.selling_price.value_or(0.0));
        row.status = product.is_active.value_or(false) ? QStringLiteral("Active") : QStringLiteral("Inactive");
        rows.push_back(std::move(row));
    }
    return rows;
}

QStringList MenuService::category_headers()
{
    return {QStringLiteral("Name"), QStringLiteral("Display Order"), QStringLiteral("Action")};
}

std::vector<MenuService::CategoryRow> MenuService::category_rows(Session &session)
{
    std::vector<CategoryRow> rows;
    // The id decides between categories with the same display order, so they keep their places
    // from one load to the next.
    for (const Category &category :
         session.query<Category>().order_by(QStringLiteral("display_order")).order_by(QStringLiteral("id")).all())
        rows.push_back({category.id, category.name.value_or(QString()), fmt::integer(category.display_order.value_or(0))});
    return rows;
}

std::vector<Category> MenuService::categories_by_id(Session &session)
{
    return session.query<Category>().order_by(QStringLiteral("id")).all();
}

std::optional<double> MenuService::parse_price(const QString &text)
{
    const std::optional<double> value = fmt::parse_decimal(text);
    // "1e400" reads as infinity: not an amount anything could be sold at.
    if (!value || !std::isfinite(*value))
        return std::nullopt;
    return value;
}

std::optional<QString> MenuService::product_form_refusal(const ProductForm &form)
{
    const QString price = form.price.trimmed();
    // Tested before the number, so a blank price is reported as missing and not as a wrong number.
    if (form.name.trimmed().isEmpty() || price.isEmpty())
        return QStringLiteral("Name and Price are required.");
    if (!parse_price(price))
        return QStringLiteral("Price must be a number.");
    return std::nullopt;
}

QString MenuService::price_text(const Product &product) { return fmt::shortest(product.selling_price.value_or(0.0)); }

void MenuService::save_product(Session &session, std::optional<Product> &product, const ProductForm &form)
{
    // Starts from the loaded product so that its id, which the update needs, and the fields
    // outside the form are carried over.
    Product record = product ? *product : Product{};
    record.name = form.name.trimmed();
    record.category_id = form.category_id;
    // A text that is no finite number would be stored as a price of 0, so product_form_refusal has
    // to have accepted the form first.
    record.selling_price = parse_price(form.price.trimmed()).value_or(0.0);
    record.is_active = form.active;
    record.image_path = form.image_path;
    // The caller's product now holds the stored record, so saving the same form again updates that
    // row and does not add a second one.
    product = store(session, product, record, kProductFormColumns);
}

std::optional<QString> MenuService::save_category(Session &session, std::optional<Category> &category,
                                                  const QString &name, qint64 display_order)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return QStringLiteral("Category Name is required.");
    Query<Category> same_name = session.query<Category>().where(QStringLiteral("name"), trimmed);
    // Leaves the edited category itself out of the count; otherwise changing only its display
    // order would be refused because of its own name.
    if (category)
        same_name.where_compare(QStringLiteral("id"), QStringLiteral("!="), id_value(category->id));
    if (same_name.count() > 0)
        return duplicate_category_text(trimmed);

    Category record = category ? *category : Category{};
    record.name = trimmed;
    record.display_order = display_order;
    // The check above gives the usual answer, but the store's unique constraint has the last word,
    // and its error is turned into the same text.
    try {
        record = store(session, category, record, kCategoryFormColumns);
    } catch (const DatabaseError &error) {
        // Another window stored that name since the check above.
        if (is_duplicate_category_name(error))
            return duplicate_category_text(trimmed);
        throw;
    }
    // Reached only after a successful save, so a refused or failed one leaves the caller's
    // category as it was.
    category = record;
    return std::nullopt;
}

MenuService::DeleteCheck MenuService::check_product_delete(Session &session, qint64 product_id)
{
    // Order items that name the product are its dependents: a product sold even once is refused,
    // and the user is told to make it inactive.
    return delete_check<Product, OrderItem>(session, product_id, QStringLiteral("product_id"), &sold_refusal,
                                            QStringLiteral("Are you sure you want to delete product '%1'?"));
}

MenuService::DeleteCheck MenuService::check_category_delete(Session &session, qint64 category_id)
{
    return delete_check<Category, Product>(session, category_id, QStringLiteral("category_id"), &holds_products_refusal,
                                           QStringLiteral("Are you sure you want to delete category '%1'?"));
}

void MenuService::delete_product(Session &session, qint64 product_id)
{
    // The record is not loaded first; one that carries just the id is handed to the session for
    // removal.
    Product product;
    product.id = product_id;
    session.remove(product);
    session.commit();
}

void MenuService::delete_category(Session &session, qint64 category_id)
{
    // Removed by id alone, as for products. Whether products still name this category is answered
    // by check_category_delete, not here.
    Category category;
    category.id = category_id;
    session.remove(category);
    session.commit();
}
