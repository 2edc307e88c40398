#pragma once

#include <QDialog>

#include <optional>

// "Recall": the orders marked "Ready" in the last 15 minutes (at a station, those with
// its lines), newest first, one big button each. Pressing one accepts the dialog with
// that order chosen; "Cancel" rejects it. Reads the store once, when it is built.
class KitchenRecallDialog : public QDialog
{
    Q_OBJECT

public:
    // Throws DatabaseError when the orders cannot be read.
    KitchenRecallDialog(QWidget *parent, const QString &station, bool touch);

    std::optional<qint64> chosen_order() const { return chosen_; }

private:
    std::optional<qint64> chosen_;
};
