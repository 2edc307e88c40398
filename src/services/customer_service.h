#pragma once

#include "database/models.h"

#include <QString>

#include <vector>

class Session;

// The customers' rules: the list and its search, the texts of a row, and the key a new
// customer is stored under.
class CustomerService
{
public:
    CustomerService() = delete;

    // Every customer whose name or mobile number contains `search_text` (A to Z compared
    // without case; a typed "%" or "_" is a wildcard), all of them when the text is empty;
    // by name in the byte order of the stored text, so "Zoe" comes before "adam". One
    // statement, the text bound as a value.
    static std::vector<Customer> matching(Session &session, const QString &search_text);

    // Takes the key for a new customer inside the session's write transaction: above
    // every key in `customers`, every customer key an order names and every key a
    // customer list has shown (customer_keys). The store alone would hand a deleted
    // customer's key to the next one, whose sale an open list still offering the old
    // entry would then be stored for. One statement takes and records the key, so two
    // tills adding at once get different keys; committing the session keeps it taken.
    static qint64 next_customer_id(Session &session);

    // Every customer, by name, for a list that offers them by key (the till's chooser):
    // reads them and records their highest key in customer_keys, committed, so that no
    // key the list shows is handed out again while it stands. A store that refuses the
    // write still gives the list.
    static std::vector<Customer> offered_list(Session &session);

    // Whether `entry_text`, the text a list showed for the customer with key `id`, still
    // names that customer as stored now: false when it was deleted or changed since.
    static bool still_reads_as(Session &session, qint64 id, const QString &entry_text);

    // Queues the insert of a new customer under next_customer_id(); the returned copy
    // belongs to the session and carries the key.
    static Customer &add_new(Session &session, Customer customer);

    // Stores a new customer under next_customer_id() and commits; returns it with its key.
    // When another till stored a customer under the same key in the meantime, the insert
    // is tried again with the next key. Throws DatabaseError for any other failure, with
    // nothing stored.
    static Customer store_new(Session &session, const Customer &customer);

    struct Row
    {
        QString name;
        QString mobile;
        QString email;
        QString address;
        QString loyalty_points;
    };
    // A row of the customers table: missing values empty, the points a whole number.
    static Row row(const Customer &customer);
};
