/*
 * Builds the two parts a form dialog shares: its style sheet text and its foot row. The sheet
 * finds the foot's buttons by object name, so the names set in add_form_foot() must match the
 * selectors in form_dialog_style().
 */
#include "ui/form_dialog.h"

#include "utils/constants.h"

#include <QBoxLayout>
#include <QDialog>
#include <QPushButton>

QString form_dialog_style(const QString &class_name)
{
    using namespace looks;
    return QStringLiteral("%1 { background-color: %2; } %1 QLabel, %1 QCheckBox, %1 QSpinBox { color: %3; } ")
               .arg(class_name, QString::fromLatin1(COLORS.main_bg), QString::fromLatin1(COLORS.text_dark)) +
           input_field(3, true, QStringLiteral("QLineEdit")) + QLatin1Char(' ') +
           input_field(3, true, QStringLiteral("QComboBox")) + QLatin1Char(' ') +
           gradient_button(Tone::Grey, Place::DialogFoot, false, QStringLiteral("QPushButton#cancel_button")) +
           QLatin1Char(' ') +
           gradient_button(Tone::Green, Place::DialogFoot, false, QStringLiteral("QPushButton#save_button"));
}

QPushButton *add_form_foot(QDialog *dialog, QBoxLayout *layout)
{
    auto *row = new QHBoxLayout();
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), dialog);
    cancel->setObjectName(QStringLiteral("cancel_button"));
    // Without this, Cancel would become the default button when it takes the focus, and Return
    // would then cancel; this way Return stays with Save.
    cancel->setAutoDefault(false);
    auto *save = new QPushButton(QStringLiteral("Save"), dialog);
    save->setObjectName(QStringLiteral("save_button"));
    save->setDefault(true);
    for (QPushButton *button : {cancel, save}) {
        button->setCursor(Qt::PointingHandCursor);
        button->setFixedHeight(40);
        row->addWidget(button);
    }
    layout->addLayout(row);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    // Only Cancel is connected here: Save does nothing until the caller connects it.
    return save;
}
