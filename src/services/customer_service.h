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

    // The key for a new customer: above every key in `customers` and every customer key
    // that an order names. The store alone would hand a deleted customer's key to the
    // next one, and that customer's old orders would then show the newcomer.
    static qint64 next_customer_id(Session &session);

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
