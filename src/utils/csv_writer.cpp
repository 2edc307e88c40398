/*
 * Builds CSV text in memory: record() sends its values through field() and joins the results, and
 * the caller writes the text out.
 */
#include "utils/csv_writer.h"

namespace csv {

QString field(const QString &text)
{
    const bool needs_quotes = text.contains(QLatin1Char(',')) || text.contains(QLatin1Char('"'))
        || text.contains(QLatin1Char('\r')) || text.contains(QLatin1Char('\n'));
    if (!needs_quotes)
        return text;
    QString quoted = text;
    // Inner quotes are doubled before the outer ones go on: a"b becomes "a""b".
    quoted.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QString record(const QStringList &fields)
{
    QString line;
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (i > 0)
            line += QLatin1Char(',');
        line += field(fields.at(i));
    }
    line += QLatin1String("\r\n");
    return line;
}

} // namespace csv
