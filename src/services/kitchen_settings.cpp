/*
 * Keeps the two age limits of the kitchen cards as texts in the settings and replaces each
 * unusable one with its own default.
 */
#include "services/kitchen_settings.h"

#include "utils/settings_manager.h"

namespace {

const QString kWarnKey = QStringLiteral("kitchen_warn_minutes");
const QString kLateKey = QStringLiteral("kitchen_late_minutes");

int minutes_of(Session &session, const QString &key, int fallback)
{
    bool ok = false;
    // The text "0" or "1000" parses but lies outside 1 to 999, so it gives the fallback just like
    // "abc".
    const int value = settings::read(session, key, QString()).trimmed().toInt(&ok);
    return ok && value >= 1 && value <= KitchenTimes::kMostMinutes ? value : fallback;
}

} // namespace

KitchenTimes KitchenTimes::load(Session &session)
{
    return {minutes_of(session, kWarnKey, kDefaultWarnMinutes), minutes_of(session, kLateKey, kDefaultLateMinutes)};
}

QString KitchenTimes::refusal() const
{
    // Equal times pass: with 10 and 10 the warning stage is simply skipped.
    if (late_minutes < warn_minutes)
        return QStringLiteral("The late time must not be shorter than the warning time.");
    return QString();
}

void KitchenTimes::save(Session &session) const
{
    settings::upsert(session, kWarnKey, QString::number(warn_minutes));
    settings::upsert(session, kLateKey, QString::number(late_minutes));
}
