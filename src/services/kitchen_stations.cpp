/*
 * Splits an order's lines between stations by way of product and category, and keeps two tables
 * beside the order's status: one row per finished station part, and one row for the moment the
 * order became "Ready". Marking a part ready and recalling an order open their own session and
 * commit or roll back there; the other methods work in the caller's session and leave the commit
 * to it. Finishing the last part also finishes the order, and a recall deletes the rows that such
 * a finish left behind, so the same steps can run again.
 */
#include "services/kitchen_stations.h"

#include "database/db.h"
#include "utils/clock.h"

#include <algorithm>
#include <map>
#include <set>

namespace {

// The placeholders of an IN list: 3 gives "?, ?, ?". The count has to match the number of values
// bound with the statement.
QString marks(qsizetype count)
{
    QStringList list;
    for (qsizetype i = 0; i < count; ++i)
        list << QStringLiteral("?");
    return list.join(QStringLiteral(", "));
}

// Limits how many values one statement binds: 1200 orders are read in three statements of 500, 500
// and 200 keys.
constexpr qsizetype kKeysPerRead = 500;

// The stations of one order's lines, by name, and whether some line has none.
struct OrderParts
{
    std::set<QString> stations;
    // Kept apart from the names because such lines have no station that could finish them, so they
    // keep the order from becoming "Ready" by station presses alone.
    bool has_unassigned = false;
};

OrderParts parts_of(const std::vector<KitchenStations::StationLines> &groups)
{
    OrderParts parts;
    for (const auto &group : groups) {
        if (group.station.isEmpty())
            parts.has_unassigned = true;
        else
            parts.stations.insert(group.station);
    }
    return parts;
}

} // namespace

QString KitchenStations::station_of(Session &session, qint64 category_id)
{
    const auto rows = session.select_rows(QStringLiteral("SELECT station FROM category_stations WHERE category_id = ?"),
                                          {id_value(category_id)});
    return rows.empty() ? QString() : rows.front().value(0).toString();
}

void KitchenStations::set_station(Session &session, qint64 category_id, const QString &station)
{
    const QString name = station.trimmed();
    // Having no station is stored as having no row, so a blank text is never written here.
    if (name.isEmpty()) {
        session.execute(QStringLiteral("DELETE FROM category_stations WHERE category_id = ?"), {id_value(category_id)});
        return;
    }
    // One statement covers both the first assignment and a change: when the category already has a
    // row, the conflict on its key turns the insert into an update.
    session.execute(QStringLiteral("INSERT INTO category_stations (category_id, station) VALUES (?, ?) "
                                   "ON CONFLICT (category_id) DO UPDATE SET station = excluded.station"),
                    {id_value(category_id), name});
}

std::unordered_map<qint64, QString> KitchenStations::stations_by_category(Session &session)
{
    // Joined with the categories: the station of a deleted category is no one's.
    std::unordered_map<qint64, QString> out;
    for (const auto &row : session.select_rows(QStringLiteral(
             "SELECT s.category_id, s.station FROM category_stations s JOIN categories c ON c.id = s.category_id")))
        out.emplace(row.value(0).toLongLong(), row.value(1).toString());
    return out;
}

std::unordered_map<qint64, std::vector<QString>> KitchenStations::finished_parts(Session &session,
                                                                                 const std::vector<qint64> &order_ids)
{
    std::unordered_map<qint64, std::vector<QString>> out;
    // With no orders the loop does not run, so a statement with an empty IN list is never built.
    // An order without a finished part gets no entry in the result, which callers have to allow
    // for.
    for (size_t from = 0; from < order_ids.size(); from += kKeysPerRead) {
        const size_t to = std::min(order_ids.size(), from + size_t(kKeysPerRead));
        QVector<QVariant> binds;
        for (size_t i = from; i < to; ++i)
            binds << id_value(order_ids[i]);
        const QString sql = QStringLiteral("SELECT order_id, station FROM kitchen_station_parts "
                                           "WHERE ready_at IS NOT NULL AND order_id IN (%1) ORDER BY station")
                                .arg(marks(binds.size()));
        for (const auto &row : session.select_rows(sql, binds))
            out[row.value(0).toLongLong()].push_back(row.value(1).toString());
    }
    return out;
}

std::vector<KitchenStations::StationLines> KitchenStations::lines_by_station(Session &session, qint64 order_id)
{
    const auto items = relations::items_of(session, {order_id});
    const auto found = items.find(order_id);
    if (found == items.end() || found->second.empty())
        return {};
    std::vector<qint64> product_ids;
    for (const OrderItem &item : found->second)
        if (item.product_id)
            product_ids.push_back(*item.product_id);
    // Products and stations are read once for the whole order, so the loop below only looks things
    // up in memory.
    const auto products = relations::products_by_id(session, product_ids);
    const auto stations = stations_by_category(session);

    // The ordered map is what puts the stations in name order. Lines are appended as they come, so
    // each group keeps the order in which they were read.
    std::map<QString, std::vector<OrderItem>> by_station;
    std::vector<OrderItem> unassigned;
    for (const OrderItem &item : found->second) {
        // Stays empty when any link is missing: the line has no product, the product is gone or
        // has no category, or the category has no station. All four cases end among the unassigned
        // lines.
        QString station;
        if (item.product_id) {
            const auto product = products.find(*item.product_id);
            if (product != products.end() && product->second.category_id) {
                const auto named = stations.find(*product->second.category_id);
                if (named != stations.end())
                    station = named->second;
            }
        }
        (station.isEmpty() ? unassigned : by_station[station]).push_back(item);
    }
    std::vector<StationLines> out;
    for (auto &entry : by_station)
        out.push_back({entry.first, std::move(entry.second)});
    // Added last and only when there are such lines, so a group with an empty station name always
    // means that something is left outside the stations.
    if (!unassigned.empty())
        out.push_back({QString(), std::move(unassigned)});
    return out;
}

bool KitchenStations::mark_station_ready(qint64 order_id, const QString &station, const QString &shown_status)
{
    if (station.isEmpty() || shown_status != vocab::kPreparing)
        return false;
    Session session = SessionLocal();
    // Works on the lines as they are assigned now: if the category was moved to another station
    // since the card was drawn, the old station finds no lines and nothing is written.
    const OrderParts parts = parts_of(lines_by_station(session, order_id));
    if (!parts.stations.count(station))
        return false;
    // Only while the order still shows what the card showed: a card another screen moved
    // on, or an order voided meanwhile, changes nothing.
    // The conditional write takes the store's write lock and checks the status in one step.
    const int still_shown = session.execute(QStringLiteral("UPDATE orders SET status = status WHERE id = ? AND status = ?"),
                                            {id_value(order_id), shown_status});
    // A part that is already finished hits the conflict and changes 0 rows, so a second press ends
    // in the same rollback as an outdated card and the first finishing time is kept.
    const int marked = still_shown == 0 ? 0
                                        : session.execute(QStringLiteral("INSERT INTO kitchen_station_parts (order_id, station, ready_at) "
                                                                         "VALUES (?, ?, ?) ON CONFLICT (order_id, station) DO NOTHING"),
                                                          {id_value(order_id), station, Clock::now_utc().to_db_text()});
    if (marked == 0) {
        session.rollback();
        return false;
    }
    // Read after the insert and in the same session, so the part just marked is among the finished
    // ones.
    const auto finished = finished_parts(session, {order_id});
    const std::vector<QString> &done = finished.count(order_id) ? finished.at(order_id) : std::vector<QString>{};
    // With lines for "Bar" and "Kitchen", the press at "Bar" leaves the order "Preparing" and the
    // later one at "Kitchen" makes it "Ready". One additional line without a station keeps this
    // false after both presses.
    const bool all_done = !parts.has_unassigned && std::all_of(parts.stations.begin(), parts.stations.end(), [&](const QString &s) {
        return std::find(done.begin(), done.end(), s) != done.end();
    });
    // The ready time is recorded only when this update changed the order, and in the same commit,
    // so the status and its time are stored together.
    if (all_done && session.execute(QStringLiteral("UPDATE orders SET status = ? WHERE id = ? AND status = ?"),
                                    {vocab::kReady, id_value(order_id), vocab::kPreparing}) > 0)
        record_ready(session, order_id);
    session.commit();
    return true;
}

void KitchenStations::record_ready(Session &session, qint64 order_id)
{
    // An order has one ready time; becoming "Ready" again replaces it, which starts the recall
    // period anew.
    session.execute(QStringLiteral("INSERT INTO kitchen_ready_times (order_id, ready_at) VALUES (?, ?) "
                                   "ON CONFLICT (order_id) DO UPDATE SET ready_at = excluded.ready_at"),
                    {id_value(order_id), Clock::now_utc().to_db_text()});
}

std::vector<KitchenStations::Recallable> KitchenStations::recallable(Session &session, const QString &station)
{
    // Timestamps count microseconds: 15 minutes are 15 * 60 * 1000000 = 900000000. The limit is
    // then bound in the same text form in which record_ready writes the times.
    const Timestamp since{Clock::now_utc().usec - qint64(kRecallMinutes) * 60 * 1000000};
    const auto rows = session.select_rows(
        QStringLiteral("SELECT o.id, o.invoice_no, r.ready_at FROM kitchen_ready_times r JOIN orders o ON o.id = r.order_id "
                       "WHERE r.ready_at >= ? AND o.status = ? ORDER BY r.ready_at DESC, o.id DESC"),
        {since.to_db_text(), vocab::kReady});
    std::vector<Recallable> out;
    for (const auto &row : rows) {
        const qint64 order_id = row.value(0).toLongLong();
        // Reads the order's lines again for each candidate, so this costs several statements per
        // order, but only for those that became "Ready" within the recall period. The
        // whole-kitchen view skips it.
        if (!station.isEmpty() && !parts_of(lines_by_station(session, order_id)).stations.count(station))
            continue;
        out.push_back({order_id, row.value(1).toString(), Timestamp::from_db_text(row.value(2).toString()).value_or(Timestamp{})});
    }
    return out;
}

bool KitchenStations::recall(qint64 order_id, const QString &station)
{
    Session session = SessionLocal();
    // Comes first because it decides everything: when the order is no longer "Ready", no row
    // changes and the deletes below are not reached.
    if (session.execute(QStringLiteral("UPDATE orders SET status = ? WHERE id = ? AND status = ?"),
                        {vocab::kPreparing, id_value(order_id), vocab::kReady}) == 0) {
        session.rollback();
        return false;
    }
    // Without this row the order is gone from the recall list until it becomes "Ready" again.
    session.execute(QStringLiteral("DELETE FROM kitchen_ready_times WHERE order_id = ?"), {id_value(order_id)});
    // From a station only its own row goes. Parts that other stations finished stay finished, so
    // they need not press again.
    if (station.isEmpty())
        session.execute(QStringLiteral("DELETE FROM kitchen_station_parts WHERE order_id = ?"), {id_value(order_id)});
    else
        session.execute(QStringLiteral("DELETE FROM kitchen_station_parts WHERE order_id = ? AND station = ?"),
                        {id_value(order_id), station});
    session.commit();
    return true;
}
