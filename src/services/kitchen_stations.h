#pragma once

#include "database/models.h"

#include <QString>

#include <optional>
#include <unordered_map>
#include <vector>

class Session;

// Kitchen stations ("Kitchen", "Bar", ...): a category belongs to at most one station,
// and an order's lines are split between the stations of their products' categories.
// A line whose product has no category, whose category was deleted or belongs to no
// station, belongs to no station: the whole-kitchen view prepares it.
//
// At a station, "Mark Ready" finishes that station's part of an order; the order itself
// becomes "Ready" once every station with lines in it has finished and it has no line
// outside the stations. The whole-kitchen view's "Mark Ready" finishes the whole order,
// so a station that no screen shows never holds an order back.
class KitchenStations
{
public:
    KitchenStations() = delete;

    static constexpr int kRecallMinutes = 15;

    // ---- the category form --------------------------------------------------------------
    // The station of one category, empty when it has none.
    static QString station_of(Session &session, qint64 category_id);
    // Sets (trimmed) or, for an empty text, clears the station of a category; written at
    // the session's next commit.
    static void set_station(Session &session, qint64 category_id, const QString &station);

    // ---- reads for the screens and kitchen tickets --------------------------------------
    // The station of every category that has one and still exists, in one read.
    static std::unordered_map<qint64, QString> stations_by_category(Session &session);
    // The stations whose part of each order is finished, for many orders in a fixed
    // number of statements.
    static std::unordered_map<qint64, std::vector<QString>> finished_parts(Session &session,
                                                                           const std::vector<qint64> &order_ids);

    struct StationLines
    {
        QString station;               // empty: the lines of no station
        std::vector<OrderItem> lines;  // in the order they were stored
    };
    // An order's lines grouped by station: the stations by name, then the lines of no
    // station (when there are any). An order without lines gives no group.
    static std::vector<StationLines> lines_by_station(Session &session, qint64 order_id);

    // ---- status changes ----------------------------------------------------------------
    // Finishes `station`'s part of the order when the order still has the status the card
    // showed (`shown_status`, "Preparing") and the part was not finished yet; then, when
    // every part is finished, moves the order from "Preparing" to "Ready". One commit.
    // Returns whether anything changed: false when another screen moved the order on,
    // it was voided or deleted, or the station has no lines in it.
    static bool mark_station_ready(qint64 order_id, const QString &station, const QString &shown_status);

    // Records now as the moment the order became "Ready"; written at the next commit.
    static void record_ready(Session &session, qint64 order_id);

    struct Recallable
    {
        qint64 order_id = 0;
        QString invoice_no;
        Timestamp ready_at;
    };
    // The orders still "Ready" that became so in the last 15 minutes, newest first; at a
    // station (non-empty `station`) only those with lines of that station.
    static std::vector<Recallable> recallable(Session &session, const QString &station = QString());
    // Sets a recalled order back from "Ready" to "Preparing" and reopens the station's part
    // (every part, from the whole-kitchen view). False when it is no longer "Ready".
    static bool recall(qint64 order_id, const QString &station = QString());
};
