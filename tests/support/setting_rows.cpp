/*
 * Puts one row of the settings table into a chosen state, stored or absent, and supplies test data
 * that pairs such a state with the text a window should show.
 */
#include "support/setting_rows.h"

#include "database/db.h"
#include "utils/settings_manager.h"

#include <QtTest>

void store_setting_row(const QString &key, const std::optional<QString> &value)
{
    Session session = SessionLocal();
    if (value)
        settings::upsert(session, key, *value);
    else
        session.execute(QStringLiteral("DELETE FROM settings WHERE \"key\" = ?"), {key});
    session.commit();
}

void shop_name_rows()
{
    QTest::addColumn<bool>("row_present");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("shown");
    QTest::newRow("stored") << true << QStringLiteral("Curry House") << QStringLiteral("Curry House");
    QTest::newRow("stored empty") << true << QString() << QString();
    QTest::newRow("stored, markup characters") << true << QStringLiteral("<b>Curry</b> & Grill") << QStringLiteral("<b>Curry</b> & Grill");
    // Only the absent row expects the fallback name; a stored empty value is expected to stay
    // empty.
    QTest::newRow("missing row") << false << QString() << QStringLiteral("Tavolix");
}

void store_shop_name_row(bool row_present, const QString &value)
{
    // An empty value with row_present true still fills the optional, so the row is written empty
    // and not deleted.
    store_setting_row(QStringLiteral("restaurant_name"), row_present ? std::optional<QString>(value) : std::nullopt);
}
