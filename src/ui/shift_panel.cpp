/*
 * Shows whether a shift is open and starts the shift actions from a row of buttons. The panel
 * keeps no shift of its own: refresh reads the current one and derives the text, the enabled
 * buttons and, in till mode, the panel's visibility from it. It runs at each show event and after
 * opening or closing; the X report and the list of shifts are not followed by a refresh.
 */
#include "ui/shift_panel.h"

#include "database/db.h"
#include "services/shift_service.h"
#include "ui/shift_dialogs.h"
#include "utils/constants.h"
#include "utils/format.h"
#include "utils/settings_manager.h"

#include <QHBoxLayout>
#include <QShowEvent>
#include <QLabel>
#include <QPushButton>

#include <utility>

namespace {

const QString kDisabledGrey = QStringLiteral("#95a5a6");

// The panel's one style sheet: a coloured button per step, grey while it cannot be taken;
// on the till a light band that stands out of the cart without crowding it.
QString panel_style()
{
    QString sheet = QStringLiteral("QFrame#shift_panel { background: transparent; border: none; }"
                                   " QFrame#shift_panel[till=\"true\"] { background: #FFF4EE; border: 1px solid #FFD2BF; "
                                   "border-radius: 8px; }"
                                   " QLabel#shift_state { color: %1; background: transparent; border: none; }"
                                   " QPushButton { min-height: 36px; max-height: 36px; padding: 0 14px; border-radius: 5px; "
                                   "font-size: 12px; }")
                        .arg(QString::fromLatin1(COLORS.text_dark));
    // These names must match the object names that the constructor gives the buttons, or a button
    // loses its colour.
    const std::pair<const char *, looks::Tone> steps[] = {{"btn_open_shift", looks::Tone::Green},
                                                          {"btn_x_report", looks::Tone::Blue},
                                                          {"btn_close_shift", looks::Tone::Red},
                                                          {"btn_shifts", looks::Tone::Orange}};
    for (const auto &[name, tone] : steps) {
        const QString selector = QStringLiteral("QPushButton#%1").arg(QLatin1String(name));
        // The disabled rule names the button too, or its colour rule would win.
        sheet += looks::gradient_button(tone, looks::Place::Plain, true, selector) +
                 QStringLiteral(" %1:disabled { background: %2; color: white; }").arg(selector, kDisabledGrey);
    }
    return sheet;
}

} // namespace

ShiftPanel::ShiftPanel(QWidget *parent, Mode mode) : QFrame(parent), mode_(mode)
{
    setObjectName(QStringLiteral("shift_panel"));
    // Set before the style sheet, because Qt evaluates the [till="true"] selector when it applies
    // the style and does not follow later property changes by itself.
    setProperty("till", mode == Mode::Till);
    setStyleSheet(panel_style());
    auto *row = new QHBoxLayout(this);
    if (mode == Mode::Till)
        row->setContentsMargins(10, 6, 6, 6);
    else
        row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    state = new QLabel(this);
    state->setObjectName(QStringLiteral("shift_state"));
    // The text includes the currency symbol from the settings, which must not be read as markup.
    state->setTextFormat(Qt::PlainText);
    state->setFont(main_font(FONTS.sizes.body, true));
    // On a narrow page (1024 px with the sidebar) the open shift's line takes two lines
    // beside the buttons rather than being cut.
    state->setWordWrap(true);
    // The stretch gives the spare width to the text and keeps the buttons at the right end.
    row->addWidget(state, 1);
    const auto add = [this, row](const QString &text, const QString &name) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(name);
        b->setAccessibleName(text);
        b->setCursor(Qt::PointingHandCursor);
        row->addWidget(b);
        return b;
    };
    btn_open = add(QStringLiteral("Open Shift"), QStringLiteral("btn_open_shift"));
    btn_x_report = add(QStringLiteral("X Report"), QStringLiteral("btn_x_report"));
    btn_close = add(QStringLiteral("Close Shift"), QStringLiteral("btn_close_shift"));
    btn_shifts = add(QStringLiteral("Shifts"), QStringLiteral("btn_shifts"));
    connect(btn_open, &QPushButton::clicked, this, [this] {
        // The result is not needed: refresh reads the store again in either case, so the panel is
        // right after a cancel as well.
        shift_actions::open_shift(this);
        refresh();
    });
    connect(btn_x_report, &QPushButton::clicked, this, [this] { shift_actions::show_x_report(this); });
    connect(btn_close, &QPushButton::clicked, this, [this] {
        shift_actions::close_shift(this);
        refresh();
    });
    connect(btn_shifts, &QPushButton::clicked, this, [this] { shift_actions::show_closed_shifts(this); });
    // Widgets hidden explicitly stay hidden when their parent is shown, so this is needed only
    // once.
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
        // Returning here leaves the buttons and the panel's visibility as the last successful read
        // set them.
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
    // Opening and the other two steps exclude each other: without a shift only "Open Shift" is
    // enabled of the three, with one only "X Report" and "Close Shift". "Shifts" is left enabled,
    // as past shifts can be listed at any time.
    btn_open->setEnabled(!shift);
    btn_x_report->setEnabled(shift.has_value());
    btn_close->setEnabled(shift.has_value());
}

#include "moc_shift_panel.cpp"
