/*
 * Builds a warning strip that starts hidden and is driven by show_result: a failure text fills the
 * label and shows the strip, an empty one hides it. The Dismiss button only hides it, so the next
 * failure brings it back.
 */
#include "ui/backup_notice.h"

#include "ui/text_label.h"
#include "utils/constants.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace {

QString notice_style()
{
    // The frame rule goes by object name because QLabel is itself a QFrame and would otherwise get
    // the border too. The single arg call fills both places of %1.
    return QStringLiteral("QFrame#backup_notice { background-color: #FDECEA; border-bottom: 1px solid %1; }"
                          " QLabel { background-color: transparent; color: #7F1D1D; font-size: 13px; }"
                          " QPushButton { background-color: white; color: #7F1D1D; border: 1px solid %1;"
                          " border-radius: 4px; padding: 4px 14px; }"
                          " QPushButton:hover { background-color: #F9D6D2; }")
        .arg(QString::fromLatin1(COLORS.btn_danger));
}

} // namespace

BackupNotice::BackupNotice(QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("backup_notice"));
    setStyleSheet(notice_style());
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(20, 6, 20, 6);
    message_ = text_label(QString(), this); // the reason names paths and SQLite's text, never markup
    message_->setWordWrap(true);
    message_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    row->addWidget(message_, 1);
    dismiss_ = new QPushButton(QStringLiteral("Dismiss"), this);
    dismiss_->setAccessibleName(dismiss_->text());
    dismiss_->setCursor(Qt::PointingHandCursor);
    connect(dismiss_, &QPushButton::clicked, this, &QWidget::hide);
    row->addWidget(dismiss_);
    // An explicit hide keeps the strip hidden when its parent is shown; only show() in show_result
    // reveals it.
    hide();
}

void BackupNotice::show_result(bool, const QString &failure)
{
    if (failure.isEmpty()) {
        hide();
        return;
    }
    message_->setText(QStringLiteral("The daily backup failed: %1").arg(failure));
    message_->setAccessibleName(message_->text());
    show();
}
