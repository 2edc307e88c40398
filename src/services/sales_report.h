#pragma once

#include "utils/timestamp.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>

#include <vector>

class Session;

// One order of a sales report, as it goes into the report file. The grand total is kept
// as the number and written out when it is shown or saved, which spares a text per order
// in a month's report.
struct ReportRow
{
    QString date;           // the stored UTC time as stored, "2026-03-04 20:30"
    QString invoice_no;
    QString order_type;
    QString status;
    QString payment_status;
    double grand_total = 0.0;

    // The grand total with two decimals and no currency symbol, as the file holds it.
    QString total() const;
};

// The orders of a report period, newest first, and the revenue among them.
struct SalesReportData
{
    std::vector<ReportRow> rows;
    double revenue = 0.0;
};

// The sales report: which period a pair of calendar dates stands for, which orders it
// lists, what counts as revenue, and the report file.
class SalesReport
{
public:
    SalesReport() = delete;

    // The end date may lie at most this many days after the start date (31 calendar days).
    static constexpr qint64 kMaxSpanDays = 30;

    // Why a pair of dates is refused, or an empty text when it is accepted. A too long
    // span is named before a start after the end.
    static QString range_refusal(const QDate &start, const QDate &end);

    // The report period, from 00:00:00 of the start date up to, but not including,
    // 00:00:00 of the day after the end date. The bounds are plain date-times compared
    // with the stored UTC times as they stand: no time zone is applied.
    struct Period
    {
        QString from;  // "2026-03-01 00:00:00"
        QString until; // "2026-04-01 00:00:00"
    };
    static Period period(const QDate &start, const QDate &end);

    // An order adds its whole grand total to the revenue when it is not cancelled and is
    // paid, fully or in part.
    static bool adds_to_revenue(const QString &status, const QString &payment_status);

    // Every order of the period, newest first, in one query served by the date index.
    static SalesReportData read(Session &session, const Period &period);

    // "%Y-%m-%d %H:%M" of a stored time, as stored; empty when it is not a time.
    static QString date_text(const QString &stored);

    // The summary labels' texts: "Total Orders: 2", "Total Revenue: ₹548.10".
    static QString orders_label(qsizetype count);
    static QString revenue_label(const QString &currency, double revenue);
    static const QString &orders_label_lead();
    static const QString &revenue_label_lead();

    // "Date", "Invoice No", "Order Type", "Status", "Payment", "Total".
    static const QStringList &headers();

    // The report file: UTF-8 with its byte-order mark, the header, one row per order, a
    // blank line, then the count and the revenue taken from the labels' texts (after their
    // leads), each behind four empty fields.
    static QByteArray csv(const std::vector<ReportRow> &rows, const QString &orders_label_text,
                          const QString &revenue_label_text);

    // "sales_report_20260305_142501.csv" for the local clock's time of the download.
    static QString suggested_file_name(const CivilTime &local);
};
