/*
 * Fills a small form from one category and writes it back through the session the dialog holds.
 * The constructor reads the category before setup_ui builds the fields, as setup_ui copies its
 * values into them. Saving goes through MenuService first and KitchenStations second, then
 * commits; a refusal or database error leaves the form open with its input.
 */
#include "ui/category_dialog.h"

#include "services/kitchen_stations.h"
#include "services/menu_service.h"
#include "ui/form_dialog.h"
#include "ui/message_boxes.h"

#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

CategoryDialog::CategoryDialog(QWidget *parent, std::optional<qint64> category_id_)
    : SessionDialog(parent), category_id(category_id_)
{
    setWindowTitle(category_id ? QStringLiteral("Edit Category") : QStringLiteral("Add Category"));
    setFixedSize(300, 240); // room for the kitchen station
    setStyleSheet(form_dialog_style(QStringLiteral("CategoryDialog")));
    if (category_id)
        category = db.get<Category>(QVariant(static_cast<qlonglong>(*category_id)));
    setup_ui();
}

void CategoryDialog::setup_ui()
{
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout();
    name_input = new QLineEdit(this);
    name_input->setAccessibleName(QStringLiteral("Name"));
    form->addRow(QStringLiteral("Name:"), name_input);
    order_input = new QSpinBox(this);
    // The spin box clamps what it is given: a stored order of 150 would show, and be saved, as
    // 100.
    order_input->setRange(0, 100);
    order_input->setSingleStep(1);
    order_input->setValue(0);
    order_input->setAccessibleName(QStringLiteral("Display Order"));
    form->addRow(QStringLiteral("Display Order:"), order_input);
    station_input = new QLineEdit(this);
    station_input->setPlaceholderText(QStringLiteral("e.g. Kitchen, Bar"));
    station_input->setAccessibleName(QStringLiteral("Station"));
    form->addRow(QStringLiteral("Station:"), station_input);
    layout->addLayout(form);

    QPushButton *save = add_form_foot(this, layout);
    connect(save, &QPushButton::clicked, this, &CategoryDialog::save_category);

    if (category) {
        name_input->setText(category->name.value_or(QString()));
        order_input->setValue(static_cast<int>(category->display_order.value_or(0)));
        // The station is looked up by category id, as it is not read from the category record.
        station_input->setText(KitchenStations::station_of(db, category->id));
    }
}

void CategoryDialog::save_category()
{
    try {
        // A returned text is the reason for refusing the input; it is shown and nothing is
        // committed here.
        if (const std::optional<QString> refusal =
                MenuService::save_category(db, category, name_input->text(), order_input->value())) {
            show_message(this, QMessageBox::Warning, QStringLiteral("Error"), *refusal);
            return;
        }
        // The station needs the category's id, so the category must be saved first and be set by
        // then, for a new one too.
        KitchenStations::set_station(db, category->id, station_input->text());
        db.commit();
    } catch (const DatabaseError &error) {
        // The session is rolled back and usable: the operator may try again or cancel.
        show_message(this, QMessageBox::Critical, QStringLiteral("Error"), QStringLiteral("Failed to save category: %1").arg(error.message()));
        return;
    }
    accept();
}
