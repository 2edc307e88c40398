#include "ui/shift_panel.h"

#include "database/db.h"
#include "services/shift_service.h"
#include "ui/shift_dialogs.h"
#include "utils/format.h"
#include "utils/settings_manager.h"

#include <QHBoxLayout>
#include <QShowEvent>
#include <QLabel>
#include <QPushButton>

ShiftPanel::ShiftPanel(QWidget *parent, Mode mode) : QFrame(parent), mode_(mode)
{
    setObjectName(QStringLiteral("shift_panel"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    state = new QLabel(this);
    state->setObjectName(QStringLiteral("shift_state"));
    state->setTextFormat(Qt::PlainText);
    row->addWidget(state, 1);
    const auto add = [this, row](const QString &text) {
        auto *b = new QPushButton(text, this);
        b->setAccessibleName(text);
        b->setCursor(Qt::PointingHandCursor);
        row->addWidget(b);
        return b;
    };
    btn_open = add(QStringLiteral("Open Shift"));
    btn_x_report = add(QStringLiteral("X Report"));
    btn_close = add(QStringLiteral("Close Shift"));
    btn_shifts = add(QStringLiteral("Shifts"));
    connect(btn_open, &QPushButton::clicked, this, [this] {
        shift_actions::open_shift(this);
        refresh();
    });
    connect(btn_x_report, &QPushButton::clicked, this, [this] { shift_actions::show_x_report(this); });
    connect(btn_close, &QPushButton::clicked, this, [this] {
        shift_actions::close_shift(this);
        refresh();
    });
    connect(btn_shifts, &QPushButton::clicked, this, [this] { shift_actions::show_closed_shifts(this); });
    if (mode_ == Mode::Till)
        for (QPushButton *b : {btn_x_report, btn_close, btn_shifts})
            b->hide();
}

void ShiftPanel::showEvent(QShowEvent *event)
{
    QFrame::showEvent(event);
    refresh();
}

void ShiftPanel::refresh()
{
    std::optional<Shift> shift;
    try {
        Session session = SessionLocal();
        shift = ShiftService::current(session);
    } catch (const DatabaseError &) {
        state->setText(QStringLiteral("Shift state unknown: the store cannot be read"));
        return;
    }
    if (shift)
        state->setText(QStringLiteral("Shift open since %1 UTC, float %2")
                           .arg(fmt::format_timestamp(shift->opened_at, fmt::kReportDateFormat),
                                get_currency_symbol() + fmt::money(shift->opening_float)));
    else
        state->setText(QStringLiteral("No shift open"));
    if (mode_ == Mode::Till) {
        // Hidden while a shift is open; shown again (by the page's next show) when none is.
        setVisible(!shift);
        return;
    }
    btn_open->setEnabled(!shift);
    btn_x_report->setEnabled(shift.has_value());
    btn_close->setEnabled(shift.has_value());
}

#include "moc_shift_panel.cpp"
