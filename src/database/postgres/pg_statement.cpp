#include "database/postgres/pg_statement.h"

#include "database/db.h"
#include "database/postgres/pg_connection.h"

#include <libpq-fe.h>

#include <QDateTime>
#include <QRegularExpression>

#include <cstdlib>

namespace {

// Type OIDs of the PostgreSQL catalogue (pg_type.dat), fixed since the first releases.
constexpr Oid kBool = 16, kInt8 = 20, kInt2 = 21, kInt4 = 23, kOid = 26, kFloat4 = 700, kFloat8 = 701,
              kNumeric = 1700, kTimestamp = 1114;

bool is_word_char(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); }

// "2026-12-21 03:50:58.12" -> "2026-12-21 03:50:58.120000", as Timestamp writes it.
QByteArray db_timestamp_text(QByteArrayView text)
{
    QByteArray out(text.data(), text.size());
    const qsizetype dot = out.indexOf('.');
    if (dot < 0)
        return out + ".000000";
    const qsizetype digits = out.size() - dot - 1;
    if (digits < 6)
        out.append(6 - digits, '0');
    return out;
}

QByteArray real_text(double v) { return QByteArray::number(v, 'g', 17); }

} // namespace

PgSqlText PgSqlText::translate(const QString &sql)
{
    PgSqlText out;
    QString text;
    text.reserve(sql.size() + 16);
    QChar quote;
    for (qsizetype i = 0; i < sql.size(); ++i) {
        const QChar c = sql[i];
        if (!quote.isNull()) {
            text += c;
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
            text += c;
        } else if (c == QLatin1Char('?')) {
            text += QLatin1Char('$') + QString::number(++out.parameters);
        } else if ((c == QLatin1Char('L') || c == QLatin1Char('l')) && (i == 0 || !is_word_char(sql[i - 1]))
                   && sql.mid(i, 4).compare(QLatin1String("LIKE"), Qt::CaseInsensitive) == 0
                   && (i + 4 >= sql.size() || !is_word_char(sql[i + 4]))) {
            text += QStringLiteral("ILIKE");
            i += 3;
        } else {
            text += c;
        }
    }
    static const QRegularExpression insert(QStringLiteral("^\\s*INSERT\\s+INTO\\s+\"?(\\w+)\"?\\s*\\(\\s*\"?(\\w+)\"?"),
                                           QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = insert.match(text);
    if (m.hasMatch() && !text.contains(QLatin1String("RETURNING"), Qt::CaseInsensitive)) {
        out.table = m.captured(1);
        for (const TableDefinition &def : Base::tables())
            if (def.name == out.table && def.create_sql.contains(QLatin1String("PRIMARY KEY (id)"))) {
                out.returns_id = true;
                out.explicit_key = m.captured(2) == QLatin1String("id");
            }
        if (out.returns_id)
            text += QStringLiteral(" RETURNING id");
    }
    out.sql = text.toUtf8();
    return out;
}

PgStatement::PgStatement(PgConnection &connection, const QString &sql)
    : connection_(connection), text_(PgSqlText::translate(sql)), name_(connection.next_statement_name()),
      values_(size_t(text_.parameters)), nulls_(size_t(text_.parameters), 1)
{
    // Prepared now, as SQLite does, so that a wrong statement fails where it is made.
    PQclear(connection_.run([this]() -> PGresult * {
        PGresult *r = PQprepare(connection_.handle(), name_.constData(), text_.sql.constData(), text_.parameters, nullptr);
        if (PQresultStatus(r) == PGRES_COMMAND_OK)
            prepared_generation_ = connection_.generation();
        return r;
    }));
}

PgStatement::~PgStatement()
{
    PQclear(result_);
    // A statement made for one use (a catalogue look-up, a tool's count) is not left
    // prepared on a connection that serves on.
    PGconn *conn = connection_.handle();
    if (prepared_generation_ == connection_.generation() && PQstatus(conn) == CONNECTION_OK
        && PQtransactionStatus(conn) != PQTRANS_INERROR)
        PQclear(PQexec(conn, ("DEALLOCATE " + name_).constData()));
}

void PgStatement::set_parameter(int index, QByteArray value, bool null)
{
    if (index < 1 || index > text_.parameters)
        return;
    values_[size_t(index - 1)] = std::move(value);
    nulls_[size_t(index - 1)] = null ? 1 : 0;
}

void PgStatement::bind(const QVector<QVariant> &values)
{
    reset();
    for (int i = 0; i < values.size() && i < text_.parameters; ++i) {
        const QVariant &v = values[i];
        bool null = v.isNull();
        QByteArray text;
        if (!null) {
            switch (v.typeId()) {
            case QMetaType::Bool: text = v.toBool() ? "1" : "0"; break;
            case QMetaType::Int:
            case QMetaType::UInt:
            case QMetaType::LongLong: text = QByteArray::number(v.toLongLong()); break;
            case QMetaType::Double: text = real_text(v.toDouble()); break;
            case QMetaType::QDateTime: text = v.toDateTime().toString(Qt::ISODateWithMs).toUtf8(); break;
            case QMetaType::QString: {
                const QString &s = *static_cast<const QString *>(v.constData());
                null = s.isNull();
                text = s.toUtf8();
                break;
            }
            default: text = v.toString().toUtf8(); break;
            }
        }
        set_parameter(i + 1, std::move(text), null);
    }
}

void PgStatement::bind_null(int index) { set_parameter(index, QByteArray(), true); }
void PgStatement::bind_integer(int index, qint64 value) { set_parameter(index, QByteArray::number(value), false); }
void PgStatement::bind_real(int index, double value) { set_parameter(index, real_text(value), false); }
void PgStatement::bind_utf8(int index, std::string_view text)
{
    set_parameter(index, QByteArray(text.data() ? text.data() : "", qsizetype(text.size())), false);
}

PGresult *PgStatement::attempt()
{
    PGconn *conn = connection_.handle();
    if (prepared_generation_ != connection_.generation()) {
        PGresult *r = PQprepare(conn, name_.constData(), text_.sql.constData(), text_.parameters, nullptr);
        if (PQresultStatus(r) != PGRES_COMMAND_OK)
            return r;
        PQclear(r);
        prepared_generation_ = connection_.generation();
    }
    std::vector<const char *> pointers(values_.size());
    for (size_t i = 0; i < values_.size(); ++i)
        pointers[i] = nulls_[i] ? nullptr : values_[i].constData();
    return PQexecPrepared(conn, name_.constData(), text_.parameters, pointers.data(), nullptr, nullptr, 0);
}

void PgStatement::run()
{
    PQclear(result_);
    result_ = nullptr;
    result_ = connection_.run([this] { return attempt(); });
    ran_ = true;
    row_ = -1;
    rows_ = PQntuples(result_);
    const char *tuples = PQcmdTuples(result_);
    changes_ = tuples && *tuples ? std::atoi(tuples) : 0;
    const int columns = PQnfields(result_);
    types_.assign(size_t(columns), 0);
    for (int c = 0; c < columns; ++c)
        types_[size_t(c)] = PQftype(result_, c);
    converted_.assign(size_t(columns), QByteArray());
    if (text_.returns_id && rows_ > 0) {
        last_id_ = std::strtoll(PQgetvalue(result_, 0, 0), nullptr, 10);
        if (text_.explicit_key)
            move_sequence_past(last_id_);
    }
}

void PgStatement::move_sequence_past(qint64 key)
{
    // GREATEST keeps a sequence that is already further on where it is.
    const QByteArray seq = QString(QLatin1Char('"') + text_.table + QStringLiteral("_id_seq\"")).toUtf8();
    const QByteArray sql = "SELECT setval('" + seq + "', GREATEST(" + QByteArray::number(key) + ", last_value)) FROM " + seq;
    PQclear(connection_.run([&] { return PQexec(connection_.handle(), sql.constData()); }));
}

bool PgStatement::step()
{
    if (!ran_)
        run();
    if (row_ + 1 >= rows_)
        return false;
    ++row_;
    for (QByteArray &c : converted_)
        c.clear();
    return true;
}

void PgStatement::reset()
{
    PQclear(result_);
    result_ = nullptr;
    ran_ = false;
    row_ = -1;
    rows_ = 0;
    for (size_t i = 0; i < values_.size(); ++i) {
        values_[i].clear();
        nulls_[i] = 1;
    }
}

int PgStatement::column_count() const { return result_ ? PQnfields(result_) : 0; }

QVariant PgStatement::column(int index) const
{
    if (PQgetisnull(result_, row_, index))
        return QVariant(QMetaType::fromType<QString>());
    const char *value = PQgetvalue(result_, row_, index);
    switch (types_[size_t(index)]) {
    case kBool: return QVariant(value[0] == 't');
    case kInt2:
    case kInt4:
    case kInt8:
    case kOid: return QVariant(static_cast<qlonglong>(std::strtoll(value, nullptr, 10)));
    case kFloat4:
    case kFloat8:
    case kNumeric: return QVariant(QByteArray::fromRawData(value, PQgetlength(result_, row_, index)).toDouble());
    case kTimestamp: return QVariant(QString::fromUtf8(db_timestamp_text(QByteArrayView(value, PQgetlength(result_, row_, index)))));
    default: return QVariant(QString::fromUtf8(value, PQgetlength(result_, row_, index)));
    }
}

QByteArrayView PgStatement::text_view(int index) const
{
    if (PQgetisnull(result_, row_, index))
        return QByteArrayView();
    const char *value = PQgetvalue(result_, row_, index);
    const int length = PQgetlength(result_, row_, index);
    switch (types_[size_t(index)]) {
    case kBool: return QByteArrayView(value[0] == 't' ? "1" : "0", 1);
    case kTimestamp: {
        QByteArray &converted = converted_[size_t(index)];
        if (converted.isEmpty())
            converted = db_timestamp_text(QByteArrayView(value, length));
        return converted;
    }
    default: return QByteArrayView(value, length);
    }
}

double PgStatement::real(int index) const
{
    if (PQgetisnull(result_, row_, index))
        return 0.0;
    const char *value = PQgetvalue(result_, row_, index);
    if (types_[size_t(index)] == kBool)
        return value[0] == 't' ? 1.0 : 0.0;
    return QByteArray::fromRawData(value, PQgetlength(result_, row_, index)).toDouble();
}
