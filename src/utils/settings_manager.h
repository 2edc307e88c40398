#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

class Session;

// Settings rows: one text value per key. Each reader passes its own default, used only
// when the row is missing (an existing empty value is returned as it is).
namespace settings {

QString read(Session &session, const QString &key, const QString &fallback);
// Through a short session of its own.
QString read(const QString &key, const QString &fallback);
// The stored values by key, in one statement: of `keys`, or of every row when `keys` is
// empty. A missing row has no entry.
QHash<QString, QString> read_many(Session &session, const QStringList &keys = {});
// Changes the row's value or adds the row; written at the session's next commit.
void upsert(Session &session, const QString &key, const QString &value);

} // namespace settings

// The cached currency symbol: read once, then held until clear_currency_cache().
QString get_currency_symbol();
void clear_currency_cache();

inline const QString kDefaultCurrencySymbol = QStringLiteral("\u20B9");
