#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// CSV as spreadsheets read it: commas between fields, a field in double quotes only when
// it holds a comma, a double quote, a carriage return or a line feed (inner quotes
// doubled), an empty field as nothing, every record ended by CR LF. Shared by the product
// export and the sales report.
namespace csv {

// One field, quoted only where needed.
QString field(const QString &text);
// One record with its CR LF.
QString record(const QStringList &fields);
// The UTF-8 byte-order mark that tells spreadsheets the file's encoding.
inline const QByteArray kUtf8Bom = QByteArrayLiteral("\xEF\xBB\xBF");

} // namespace csv
