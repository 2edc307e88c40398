#pragma once

#include "ui/session_dialog.h"
#include <QString>

#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

// The form that adds or edits one product: name, category, price, picture and the
// active flag, written through the dialog's own session. Accepted means committed.
class ProductDialog : public SessionDialog
{
    Q_OBJECT

public:
    explicit ProductDialog(QWidget *parent = nullptr, std::optional<qint64> product_id = std::nullopt);

    std::optional<qint64> product_id;
    std::optional<Product> product;
    QString selected_image_path; // what Save writes into image_path

    QLineEdit *name_input = nullptr;
    QComboBox *cat_combo = nullptr;
    QLineEdit *price_input = nullptr;
    QCheckBox *active_cb = nullptr;
    QLabel *img_lbl = nullptr;

    // Asks for a picture and copies it into the product picture folder at once.
    void upload_image();
    void save_product();

private:
    void setup_ui();
    void show_preview(const QString &path);
};
