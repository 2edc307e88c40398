#pragma once

#include "database/models.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

class Session;

// The catalogue as the menu page keeps it: what its two tables show, what the product
// and category forms accept and store, and when a product or a category may be deleted.
class MenuService
{
public:
    MenuService() = delete;

    // ---- the products table ----------------------------------------------------------

    struct ProductRow
    {
        qint64 product_id = 0;
        QString image_path; // empty when the product has no picture path
        QString name;
        QString category;   // "None" when the product has no category or it is missing
        QString price;      // "{currency}{price}", two decimals
        QString status;     // "Active" or "Inactive"

        bool operator==(const ProductRow &other) const
        {
            return product_id == other.product_id && image_path == other.image_path && name == other.name &&
                   category == other.category && price == other.price && status == other.status;
        }
    };

    // "Image", "Name", "Category", "Price ({currency})", "Status", "Action".
    static QStringList product_headers(const QString &currency);
    // Every product, inactive ones too, in ascending id: one read of the products and
    // one of the categories they name.
    static std::vector<ProductRow> product_rows(Session &session, const QString &currency);

    // ---- the categories table --------------------------------------------------------

    struct CategoryRow
    {
        qint64 category_id = 0;
        QString name;
        QString display_order;
    };

    // "Name", "Display Order", "Action".
    static QStringList category_headers();
    // Every category by display order (ties in id order), in one read.
    static std::vector<CategoryRow> category_rows(Session &session);
    // The product form's category list: every category in ascending id.
    static std::vector<Category> categories_by_id(Session &session);

    // ---- the product form ------------------------------------------------------------

    struct ProductForm
    {
        QString name;  // as typed
        QString price; // as typed
        std::optional<qint64> category_id;
        bool active = true;
        QString image_path;
    };

    // A price as typed: a decimal number that is finite, white space around it allowed.
    static std::optional<double> parse_price(const QString &text);
    // Why the form cannot be saved ("Name and Price are required.", "Price must be a
    // number."), or none when it can.
    static std::optional<QString> product_form_refusal(const ProductForm &form);
    // The price as the form shows it: the shortest text that reads back, 180 as "180.0".
    static QString price_text(const Product &product);

    // Stores the form: adds a new product when `product` is empty, else writes the five
    // columns of the form into its row, and commits. On success `product` holds the
    // stored record. The form must have no refusal. A failing store leaves `session`
    // rolled back and usable, `product` as it was, and throws DatabaseError.
    static void save_product(Session &session, std::optional<Product> &product, const ProductForm &form);

    // ---- the category form -----------------------------------------------------------

    // Stores the name (trimmed) and the display order: a new category when `category`
    // is empty, else that category's row. Returns the refusal shown to the operator
    // ("Category Name is required.", "A category named '{name}' already exists.") with
    // nothing stored, or none after the commit, with `category` holding the stored record.
    // Any other failure of the store leaves `session` rolled back and usable, `category`
    // as it was, and throws DatabaseError.
    static std::optional<QString> save_category(Session &session, std::optional<Category> &category,
                                                const QString &name, qint64 display_order);

    // ---- deleting ----------------------------------------------------------------------

    struct DeleteCheck
    {
        bool found = false;              // false: the record is gone, nothing to say
        QString name;
        std::optional<QString> refusal;  // why it must stay
        QString question;                // the "Confirm Delete" text when it may go
    };

    // A product that stands on any order line stays.
    static DeleteCheck check_product_delete(Session &session, qint64 product_id);
    // A category that holds any product, active or not, stays.
    static DeleteCheck check_category_delete(Session &session, qint64 category_id);
    // Deletes the row and commits; the picture file stays where it is.
    static void delete_product(Session &session, qint64 product_id);
    static void delete_category(Session &session, qint64 category_id);
};
