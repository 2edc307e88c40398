#include "services/invoice_number.h"

#include "database/db.h"

namespace invoice_numbers {

namespace {

constexpr int kRowsPerRead = 64;

// The number N of "{prefix}{N}" written with exactly `digits` digits; -1 for any other text.
qint64 number_of(const QString &invoice_no, const QString &prefix, int digits)
{
    if (!invoice_no.startsWith(prefix) || invoice_no.size() != prefix.size() + digits)
        return -1;
    qint64 n = 0;
    for (int i = prefix.size(); i < invoice_no.size(); ++i) {
        const QChar c = invoice_no.at(i);
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return -1;
        n = n * 10 + (c.unicode() - '0');
    }
    return n;
}

} // namespace

QString time_based(Session &session, const QString &prefix, qint64 seconds, bool after_clash)
{
    if (!after_clash)
        return prefix + QString::number(seconds);
    // Numbers of one length compare as texts as they do as numbers, so the taken ones
    // from `seconds` on are one range of the invoice index, read a page at a time until
    // the first gap. Texts in that range that are not "{prefix}{digits}" are skipped.
    const QString digits = QString::number(seconds);
    const QString last = prefix + QString(digits.size(), QLatin1Char('9'));
    static const QString sql = QStringLiteral(
        "SELECT invoice_no FROM orders WHERE invoice_no >= ? AND invoice_no <= ? ORDER BY invoice_no LIMIT %1")
                                   .arg(kRowsPerRead);
    qint64 candidate = seconds;
    QString from = prefix + digits;
    for (;;) {
        const auto rows = session.select_rows(sql, {from, last});
        for (const QVector<QVariant> &row : rows) {
            const qint64 n = number_of(row.value(0).toString(), prefix, digits.size());
            if (n == candidate)
                ++candidate;
            else if (n > candidate)
                return prefix + QString::number(candidate);
        }
        if (rows.size() < size_t(kRowsPerRead))
            return prefix + QString::number(candidate);
        from = rows.back().value(0).toString(); // read again as the next page's first row, and skipped
    }
}

bool taken(Session &session, const QString &invoice_no)
{
    return session.query<Order>().where(QStringLiteral("invoice_no"), invoice_no).count() > 0;
}

} // namespace invoice_numbers
