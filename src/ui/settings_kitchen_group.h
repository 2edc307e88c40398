#pragma once

#include <QGroupBox>

class QSpinBox;
class Session;

// The settings page's "Kitchen Display" group: after how many minutes a kitchen card's
// age turns amber, and after how many red.
class SettingsKitchenGroup : public QGroupBox
{
    Q_OBJECT

public:
    explicit SettingsKitchenGroup(QWidget *parent = nullptr);

    QSpinBox *warn_minutes = nullptr;
    QSpinBox *late_minutes = nullptr;

    // Fills the fields from the store through the page's session; throws DatabaseError.
    void load(Session &session);
    // Why the fields cannot be stored, or empty.
    QString refusal() const;
    // Queues both fields into the page's session, which commits them with the other groups.
    void store(Session &session) const;
};
