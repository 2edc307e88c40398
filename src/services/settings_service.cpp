/*
 * Loads and stores the shop settings as plain texts under fixed keys. load fills gaps with
 * defaults without writing them back, so a default becomes a row only through save. save does not
 * check the values itself: call gst_refusal on the percentage first.
 */
#include "services/settings_service.h"

#include "database/db.h"
#include "utils/format.h"
#include "utils/settings_manager.h"

#include <QHash>

#include <cmath>
#include <optional>

namespace {
const QString kShopName = QStringLiteral("restaurant_name");
const QString kPrinterName = QStringLiteral("printer_name");
const QString kGstPercentage = QStringLiteral("gst_percentage");
const QString kCurrencySymbol = QStringLiteral("currency_symbol");
} // namespace

ShopSettings SettingsService::load(Session &session)
{
    const QHash<QString, QString> stored = settings::read_many(session);
    return {stored.value(kShopName, QStringLiteral("Tavolix")), stored.value(kPrinterName, QStringLiteral("POS-58")),
            stored.value(kGstPercentage, QStringLiteral("5")), stored.value(kCurrencySymbol, kDefaultCurrencySymbol)};
}

QString SettingsService::gst_refusal(const QString &text)
{
    const std::optional<double> percent = fmt::parse_decimal(text);
    // Both ends are allowed: "0" and "100" pass, "100.5" and "-1" do not. A text that cannot be
    // parsed gets the same refusal.
    if (percent && std::isfinite(*percent) && *percent >= 0.0 && *percent <= 100.0)
        return QString();
    return QStringLiteral("GST percentage must be a number from 0 to 100.");
}

void SettingsService::save(Session &session, const ShopSettings &values)
{
    // An exception from any of these skips the commit and goes to the caller, to whom the rollback
    // is left.
    settings::upsert(session, kShopName, values.shop_name);
    settings::upsert(session, kPrinterName, values.printer_name);
    settings::upsert(session, kGstPercentage, values.gst_percentage);
    settings::upsert(session, kCurrencySymbol, values.currency_symbol);
    session.commit();
}
