#pragma once

#include <QGroupBox>

class QSpinBox;

// The settings page's "Kitchen Display" group: after how many minutes a kitchen card's
// age turns amber, and after how many red.
class SettingsKitchenGroup : public QGroupBox
{
    Q_OBJECT

public:
    explicit SettingsKitchenGroup(QWidget *parent = nullptr);

    QSpinBox *warn_minutes = nullptr;
    QSpinBox *late_minutes = nullptr;

    // Fills the fields from the store; throws DatabaseError.
    void load_settings();
    // Why the fields cannot be stored, or empty.
    QString refusal() const;
    // Stores both fields and commits; throws DatabaseError.
    void save_settings();
};
