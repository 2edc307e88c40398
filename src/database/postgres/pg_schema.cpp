/*
 * Rewrites a SQLite CREATE TABLE statement as one for PostgreSQL. pg_create_table_sql() takes the
 * statement apart with a pattern, splits its body into items and handles each by its first word:
 * foreign keys are dropped, other table constraints are copied, and columns get their type from
 * pg_type_for(). Text that does not fit the expected shape raises std::logic_error, so an unknown
 * definition stops the creation.
 */
#include "database/postgres/pg_schema.h"

#include <QRegularExpression>
#include <QStringList>

#include <stdexcept>

namespace {

// The items of "(a, b (c, d), e)" split on the commas outside inner parentheses.
QStringList top_level_items(const QString &body)
{
    QStringList items;
    // Only a comma at depth 0 separates items: "a INTEGER, UNIQUE (b, c)" gives two, because the
    // comma between b and c is met at depth 1.
    int depth = 0;
    QString current;
    for (const QChar c : body) {
        if (c == QLatin1Char('('))
            ++depth;
        else if (c == QLatin1Char(')'))
            --depth;
        if (c == QLatin1Char(',') && depth == 0) {
            items << current.trimmed();
            current.clear();
        } else {
            current += c;
        }
    }
    // No comma follows the last item, so it is added here; an empty body gives an empty list.
    if (!current.trimmed().isEmpty())
        items << current.trimmed();
    return items;
}

} // namespace

// Ignores case and keeps a length: VARCHAR(50) becomes varchar(50). A type not listed throws, so a
// new column type has to be added here first.
QString pg_type_for(const QString &declared_type)
{
    const QString upper = declared_type.toUpper();
    if (upper == QLatin1String("INTEGER"))
        return QStringLiteral("integer");
    if (upper == QLatin1String("VARCHAR"))
        return QStringLiteral("varchar");
    if (upper.startsWith(QLatin1String("VARCHAR(")))
        return declared_type.toLower();
    // double precision has the 8 bytes of a C++ double; PostgreSQL's real would lose digits.
    if (upper == QLatin1String("FLOAT"))
        return QStringLiteral("double precision");
    if (upper == QLatin1String("BOOLEAN"))
        return QStringLiteral("boolean");
    if (upper == QLatin1String("DATETIME"))
        return QStringLiteral("timestamp without time zone");
    if (upper == QLatin1String("TEXT"))
        return QStringLiteral("text");
    throw std::logic_error("no PostgreSQL type for " + declared_type.toStdString());
}

QString pg_create_table_sql(const QString &sqlite_create_sql)
{
    // The body pattern is greedy and runs to the last closing parenthesis, so inner ones stay
    // inside it. Anything after that parenthesis, even a semicolon, makes the match fail.
    static const QRegularExpression shape(QStringLiteral("^\\s*CREATE\\s+TABLE\\s+(\"?\\w+\"?)\\s*\\((.*)\\)\\s*$"),
                                          QRegularExpression::DotMatchesEverythingOption
                                              | QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = shape.match(sqlite_create_sql);
    if (!m.hasMatch())
        throw std::logic_error("unexpected table definition: " + sqlite_create_sql.toStdString());
    const QString table = m.captured(1);
    const QStringList items = top_level_items(m.captured(2));
    static const QRegularExpression id_key(QStringLiteral("^PRIMARY\\s+KEY\\s*\\(\\s*\"?id\"?\\s*\\)$"),
                                           QRegularExpression::CaseInsensitiveOption);
    // Found in a pass of its own, since the PRIMARY KEY item may follow the id column. Only a
    // separate key over id alone counts; a key over several columns, or one written within the
    // column, leaves id a plain integer.
    bool sequence_key = false;
    for (const QString &item : items)
        sequence_key = sequence_key || id_key.match(item).hasMatch();

    static const QRegularExpression column(QStringLiteral("^(\"[^\"]+\"|\\w+)\\s+(VARCHAR\\s*\\(\\s*\\d+\\s*\\)|\\w+)(.*)$"),
                                           QRegularExpression::DotMatchesEverythingOption);
    QStringList out;
    for (const QString &item : items) {
        const QString head = item.section(QLatin1Char(' '), 0, 0).toUpper();
        // Leaves out foreign keys written as separate items, so the server does not enforce them.
        if (head == QLatin1String("FOREIGN") || head.startsWith(QLatin1String("FOREIGN(")))
            continue;
        if (head == QLatin1String("PRIMARY") || head == QLatin1String("UNIQUE") || head.startsWith(QLatin1String("UNIQUE("))
            || head == QLatin1String("CHECK") || head == QLatin1String("CONSTRAINT")) {
            out << item;
            continue;
        }
        const QRegularExpressionMatch c = column.match(item);
        if (!c.hasMatch())
            throw std::logic_error("unexpected column definition: " + item.toStdString());
        const QString name = c.captured(1);
        QString type = pg_type_for(c.captured(2));
        // serial is an integer fed by a sequence, so an insert without an id receives the next
        // number. "id INTEGER NOT NULL" becomes "id serial NOT NULL".
        if (sequence_key && (name == QLatin1String("id") || name == QLatin1String("\"id\"")) && type == QLatin1String("integer"))
            type = QStringLiteral("serial");
        // Everything after the type is copied as it stands: "rate FLOAT DEFAULT 5.0" becomes "rate
        // double precision DEFAULT 5.0". Defaults must therefore be written so that both databases
        // accept them.
        out << name + QLatin1Char(' ') + type + c.captured(3);
    }
    return QStringLiteral("CREATE TABLE %1 (%2)").arg(table, out.join(QStringLiteral(", ")));
}
