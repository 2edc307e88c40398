#pragma once

#include "ui/session_dialog.h"

#include <optional>

class QLineEdit;
class QSpinBox;

// The form that adds or edits one category (name and display order), written through
// the dialog's own session. Accepted means committed.
class CategoryDialog : public SessionDialog
{
    Q_OBJECT

public:
    explicit CategoryDialog(QWidget *parent = nullptr, std::optional<qint64> category_id = std::nullopt);

    std::optional<qint64> category_id;
    std::optional<Category> category;

    QLineEdit *name_input = nullptr;
    QSpinBox *order_input = nullptr;
    QLineEdit *station_input = nullptr; // the kitchen station; empty: none

    void save_category();

private:
    void setup_ui();
};
