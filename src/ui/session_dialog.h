#pragma once

#include "database/db.h"

#include <QDialog>

// A modal form that reads and writes through a session of its own, open from its
// construction until it ends, whichever way it ends (Save, Cancel, Escape, the close
// button) or is destroyed.
class SessionDialog : public QDialog
{
    Q_OBJECT

public:
    explicit SessionDialog(QWidget *parent = nullptr);

    Session db;

public Q_SLOTS:
    void done(int result) override;
};
