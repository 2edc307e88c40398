/*
 * Edits the two kitchen age limits as spin boxes counting minutes. The page fills them with load()
 * and, on saving, asks refusal() before store(); both of these build a KitchenTimes from what the
 * fields show at that moment, so the fields are the only copy and the rules stay in KitchenTimes.
 */
#include "ui/settings_kitchen_group.h"

#include "database/db.h"
#include "services/kitchen_settings.h"

#include <QFormLayout>
#include <QLabel>
#include <QSpinBox>

namespace {

KitchenTimes shown_times(const SettingsKitchenGroup &group)
{
    return {group.warn_minutes->value(), group.late_minutes->value()};
}

} // namespace

SettingsKitchenGroup::SettingsKitchenGroup(QWidget *parent) : QGroupBox(QStringLiteral("Kitchen Display"), parent)
{
    // Styled by the settings page's sheet, as its first group is.
    setObjectName(QStringLiteral("general_configuration"));
    auto *form = new QFormLayout(this);
    const auto add_field = [this, form](const QString &label_text) {
        auto *field = new QSpinBox(this);
        // Set before any value, because a spin box clamps to its current range and a new one stops
        // at 99. Within this range a value of 0 would be shown as 1.
        field->setRange(1, KitchenTimes::kMostMinutes);
        field->setSuffix(QStringLiteral(" min"));
        field->setMinimumHeight(32); // as tall as the text fields above
        field->setAccessibleName(label_text.chopped(1));
        auto *label = new QLabel(label_text, this);
        label->setBuddy(field);
        form->addRow(label, field);
        return field;
    };
    warn_minutes = add_field(QStringLiteral("Order age amber after:"));
    late_minutes = add_field(QStringLiteral("Order age red after:"));
    warn_minutes->setValue(KitchenTimes::kDefaultWarnMinutes);
    late_minutes->setValue(KitchenTimes::kDefaultLateMinutes);
}

void SettingsKitchenGroup::load(Session &session)
{
    // Both limits are read before either field changes, so a DatabaseError leaves the pair as it
    // was.
    const KitchenTimes times = KitchenTimes::load(session);
    warn_minutes->setValue(times.warn_minutes);
    late_minutes->setValue(times.late_minutes);
}

QString SettingsKitchenGroup::refusal() const { return shown_times(*this).refusal(); }

void SettingsKitchenGroup::store(Session &session) const { shown_times(*this).save(session); }
