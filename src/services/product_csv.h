#pragma once

#include "database/models.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

class QIODevice;

#include <optional>
#include <utility>
#include <vector>

// The product file of the menu page: twelve columns, one record per product, as a
// spreadsheet writes and reads it. Export writes every product; import updates the
// products it names (by exact name, the lowest id of a name winning) and creates the
// others, in one transaction that stores the whole file or nothing.
class ProductCsvService
{
public:
    ProductCsvService() = delete;

    // The header, in file order.
    static const QStringList &columns();

    // The file's bytes for these products, in the order given: UTF-8 without a
    // byte-order mark, CR LF after every record.
    static QByteArray export_text(const std::vector<Product> &products);
    // Reads every product in ascending id and writes the file; empty text on success,
    // otherwise the reason (the system's text for a file failure).
    static QString export_products(const QString &path);

    // (number of records with a name, empty) on success; (none, what failed and where)
    // on failure, in which case the store is as before. Never throws.
    static std::pair<std::optional<int>, QString> import_products(const QString &path);
    // The same for the file's bytes, already read, and for an open device, read as a
    // stream: only the record being read is held whole.
    static std::pair<std::optional<int>, QString> import_bytes(const QByteArray &bytes);
    static std::pair<std::optional<int>, QString> import_from(QIODevice &device);
};
