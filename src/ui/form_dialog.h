#pragma once

#include <QString>

class QBoxLayout;
class QDialog;
class QPushButton;

// The shared parts of the small edit forms of the menu page.

// The form's sheet: `class_name`'s background main_bg, its labels, check boxes and spin
// boxes in text_dark, white bordered fields, and the foot's "Cancel" and "Save" buttons.
QString form_dialog_style(const QString &class_name);

// Adds the foot row "Cancel" (grey, rejects the dialog) then "Save" (green, the default
// button, so Return in a field saves) to `layout`; returns "Save" to connect.
QPushButton *add_form_foot(QDialog *dialog, QBoxLayout *layout);
