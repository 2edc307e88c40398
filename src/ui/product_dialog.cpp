/*
 * Shows one form for both adding a product and editing a stored one. The constructor reads the
 * stored row and its picture path first; setup_ui then builds the widgets and fills them from that
 * row. The picture path is shared state: loading sets it, an upload replaces it, and saving hands
 * it to MenuService with the other fields. A refused form or a failed save leaves the dialog open
 * with its entries, and the dialog is accepted only once the save has gone through.
 */
#include "ui/product_dialog.h"
#include "ui/text_label.h"

#include "services/menu_service.h"
#include "services/product_image.h"
#include "ui/field_names.h"
#include "ui/form_dialog.h"
#include "ui/message_boxes.h"
#include "utils/constants.h"
#include "utils/settings_manager.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Side of the square preview in pixels; the label's fixed size and the scaling of the picture both
// use it, so they stay in step.
constexpr int kPreviewSize = 60;

} // namespace

ProductDialog::ProductDialog(QWidget *parent, std::optional<qint64> product_id_)
    : SessionDialog(parent), product_id(product_id_)
{
    setWindowTitle(product_id ? QStringLiteral("Edit Product") : QStringLiteral("Add Product"));
    setFixedSize(450, 400);
    // The arg call binds to the second literal alone, so a percent sign in the shared form style
    // is left untouched.
    setStyleSheet(form_dialog_style(QStringLiteral("ProductDialog")) +
                  QStringLiteral(" QLabel#img_lbl { border: 1px dashed #AAA; }"
                                 " QPushButton#upload_button { background-color: %1; color: white; padding: 5px; border: none; }")
                      .arg(QString::fromLatin1(COLORS.btn_primary)));
    // Must come before setup_ui, which fills the fields only when product already holds a row.
    if (product_id)
        product = db.get<Product>(QVariant(static_cast<qlonglong>(*product_id)));
    if (product)
        selected_image_path = product->image_path.value_or(QString());
    setup_ui();
}

void ProductDialog::setup_ui()
{
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout();
    const auto add_row = [this, form](const QString &text, QWidget *field) {
        // Plain text: the price label carries the stored symbol.
        form->addRow(field_label(text, field, this), field);
    };

    name_input = new QLineEdit(this);
    add_row(QStringLiteral("Name:"), name_input);

    cat_combo = new QComboBox(this);
    // Each entry carries its category id as data, so preselecting and saving go by id and two
    // categories with the same name stay distinct.
    for (const Category &category : MenuService::categories_by_id(db))
        cat_combo->addItem(category.name.value_or(QString()), QVariant(static_cast<qlonglong>(category.id)));
    add_row(QStringLiteral("Category:"), cat_combo);

    price_input = new QLineEdit(this);
    add_row(QStringLiteral("Price (%1):").arg(get_currency_symbol()), price_input);

    auto *image_row = new QHBoxLayout();
    img_lbl = text_label(QStringLiteral("No Image"), this);
    img_lbl->setObjectName(QStringLiteral("img_lbl"));
    img_lbl->setFixedSize(kPreviewSize, kPreviewSize);
    img_lbl->setAlignment(Qt::AlignCenter);
    auto *upload = new QPushButton(QStringLiteral("Upload Image"), this);
    upload->setObjectName(QStringLiteral("upload_button"));
    // Push buttons in a dialog are auto-default, so without this Enter in a text field could open
    // the file picker.
    upload->setAutoDefault(false);
    image_row->addWidget(img_lbl);
    image_row->addWidget(upload);
    image_row->addStretch();
    form->addRow(QStringLiteral("Image:"), image_row);
    connect(upload, &QPushButton::clicked, this, &ProductDialog::upload_image);

    active_cb = new QCheckBox(QStringLiteral("Active"), this);
    active_cb->setChecked(true);
    form->addRow(QStringLiteral("Status:"), active_cb);
    layout->addLayout(form);

    QPushButton *save = add_form_foot(this, layout);
    connect(save, &QPushButton::clicked, this, &ProductDialog::save_product);

    // Comes last because it needs the widgets and the filled category list. A null active flag
    // unticks the box that was ticked above for new products.
    if (product) {
        name_input->setText(product->name.value_or(QString()));
        price_input->setText(MenuService::price_text(*product));
        active_cb->setChecked(product->is_active.value_or(false));
        if (product->category_id) {
            const int index = cat_combo->findData(QVariant(static_cast<qlonglong>(*product->category_id)));
            // findData gives -1 for an id that is not listed, and setting that index would clear
            // the selection.
            if (index >= 0)
                cat_combo->setCurrentIndex(index);
        }
        show_preview(selected_image_path);
    }
}

// A path that yields no image gives a null pixmap and shows the text instead. A QLabel holds
// either text or a pixmap, so setting one replaces the other.
void ProductDialog::show_preview(const QString &path)
{
    const QPixmap preview = QPixmap::fromImage(ProductImage::scaled(path, kPreviewSize, kPreviewSize));
    if (preview.isNull())
        img_lbl->setText(QStringLiteral("No Image"));
    else
        img_lbl->setPixmap(preview);
}

void ProductDialog::upload_image()
{
    const QString chosen = QFileDialog::getOpenFileName(this, QStringLiteral("Select Image"), QDir::currentPath(),
                                                        QStringLiteral("Images (*.png *.jpg *.jpeg)"));
    // Cancelling the picker returns an empty string; the earlier picture stays chosen.
    if (chosen.isEmpty())
        return;
    const ProductImage::Stored stored = ProductImage::store(chosen);
    if (!stored.ok()) {
        show_message(this, QMessageBox::Warning, QStringLiteral("Error"), QStringLiteral("Failed to save image: %1").arg(stored.error));
        return;
    }
    // Keeps the path that the store reports, not the one picked. A failed store returns earlier,
    // leaving the former path and preview in place.
    selected_image_path = stored.path;
    show_preview(selected_image_path);
}

void ProductDialog::save_product()
{
    MenuService::ProductForm form;
    form.name = name_input->text();
    form.price = price_input->text();
    // Runs while the form holds just name and price, both still raw text, so the refusal can
    // depend on nothing else entered here.
    if (const std::optional<QString> refusal = MenuService::product_form_refusal(form)) {
        show_message(this, QMessageBox::Warning, QStringLiteral("Error"), *refusal);
        return;
    }
    const QVariant category = cat_combo->currentData();
    // With no categories in the list the combo has no current data, and category_id keeps its
    // initial value.
    if (category.isValid())
        form.category_id = category.toLongLong();
    form.active = active_cb->isChecked();
    form.image_path = selected_image_path;
    try {
        MenuService::save_product(db, product, form);
    } catch (const DatabaseError &error) {
        // The session is rolled back and usable: the operator may try again or cancel.
        show_message(this, QMessageBox::Critical, QStringLiteral("Error"), QStringLiteral("Failed to save product: %1").arg(error.message()));
        return;
    }
    accept();
}
