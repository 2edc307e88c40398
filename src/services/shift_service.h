#pragma once

#include "services/printing/print_dispatch.h"
#include "services/receipt_page.h"
#include "utils/timestamp.h"

#include <QString>

#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

class Session;

// The figures of a shift's orders: all orders stored from the shift's opening up to (not
// including) a moment, cancelled ones only counted apart.
struct ShiftFigures
{
    qint64 orders = 0;    // not cancelled
    double gross = 0.0;   // their subtotals
    double discounts = 0.0;
    double gst = 0.0;
    double net = 0.0;     // their grand totals
    double cash = 0.0;    // the stored payments per method
    double upi = 0.0;
    double card = 0.0;
    struct TypeTotal
    {
        QString order_type;
        qint64 orders = 0;
        double net = 0.0;
    };
    std::vector<TypeTotal> by_type; // in the order "Dine In", "Take Away", "Delivery", then others
    qint64 cancelled_orders = 0;
    double cancelled_value = 0.0;
    struct ProductTotal
    {
        QString name;
        qint64 quantity = 0;
    };
    std::vector<ProductTotal> best_sellers; // the ten most sold by quantity
    double cash_sales = 0.0; // what the paid orders left in the drawer, change paid out included
};

// One shift of the shop: open from its opening until it is closed; the orders whose
// stored times fall between the two are its orders.
struct Shift
{
    qint64 id = 0;
    Timestamp opened_at;
    std::optional<Timestamp> closed_at;
    double opening_float = 0.0;
    // Only for a closed shift: as stored at the close, never changed afterwards.
    std::optional<ShiftFigures> figures;
    double counted_cash = 0.0;

    double expected_cash() const { return opening_float + (figures ? figures->cash_sales : 0.0); }
    double difference() const { return counted_cash - expected_cash(); }
};

// A rule of the shifts that the operator broke: the box's title and text.
class ShiftError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
    QString message() const { return QString::fromUtf8(what()); }
};

// Opening, reporting and closing shifts. One shift at most is open per store, whichever
// till opened it; selling without one stays possible.
class ShiftService
{
public:
    ShiftService() = delete;

    // Why a typed float or count is refused ("Invalid Input"), or an empty text; `what`
    // names the amount ("opening float", "counted cash").
    static QString amount_refusal(const QString &text, const QString &what);
    static double amount(const QString &text); // after amount_refusal() said nothing

    // The open shift, if any, in one read.
    static std::optional<Shift> current(Session &session);

    // Opens a shift now with the float and commits. Throws ShiftError when one is open
    // already (also when another till opened it a moment ago), DatabaseError when the
    // store fails.
    static Shift open(Session &session, double opening_float);

    // The figures of the orders stored in [from, until), in two reads.
    static ShiftFigures figures(Session &session, const Timestamp &from, const Timestamp &until);

    // The X report: the open shift's figures up to now; changes nothing.
    static ShiftFigures x_report(Session &session, const Shift &shift);

    // Closes the open shift `shift_id` with the counted cash: the close time, the figures
    // up to it and the count are stored in one transaction, which holds other sales back
    // while it reads, so that a sale stored meanwhile belongs to exactly one shift and
    // its figures. Throws ShiftError when the shift is closed already (another till closed
    // it first), DatabaseError when the store fails (the shift then stays open).
    static Shift close(Session &session, qint64 shift_id, double counted_cash);

    // The closed shifts, newest first, at most `limit`.
    static std::vector<Shift> closed(Session &session, int limit = 200);
};

// The lines of an X or Z report as the till roll and the screen show them: a label and an
// amount each (an empty amount for a heading), amounts with the currency symbol.
struct ReportLine
{
    QString label;
    QString value;
    bool heading = false;
};
std::vector<ReportLine> shift_report_lines(const Shift &shift, const ShiftFigures &figures, bool closing,
                                           const QString &currency);

// The report as a CSV file (UTF-8 with its byte-order mark): one "label,value" record per line.
QByteArray shift_report_csv(const std::vector<ReportLine> &lines);

// The report's till-roll page, 80 mm wide: the title, then a label and an amount a line.
ReceiptPage shift_report_page(const QString &title, const std::vector<ReportLine> &lines);

// The report as a till-roll PDF. Throws ReceiptError when it cannot be written.
QString write_shift_report_pdf(const QString &title, const std::vector<ReportLine> &lines, const QString &path);

// Writes the report's PDF at `path` and prints it as the receipts are printed: on the
// receipt printer of the printing settings, else in the viewer. Throws ReceiptError when
// the file cannot be written, DatabaseError when the settings cannot be read.
printing::PrintReport print_shift_report(Session &session, const QString &title, const std::vector<ReportLine> &lines,
                                         const QString &path);
