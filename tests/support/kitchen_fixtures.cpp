/*
 * Looks up and changes menu categories through short sessions of its own, and finds buttons by
 * their exact text.
 */
#include "support/kitchen_fixtures.h"

#include "database/db.h"
#include "services/kitchen_stations.h"

#include <QPushButton>

// The category must exist, since the first match is dereferenced directly.
qint64 category_id(const QString &name)
{
    Session session = SessionLocal();
    return session.query<Category>().where(QStringLiteral("name"), name).first()->id;
}

void set_station(const QString &category, const QString &station)
{
    const qint64 id = category_id(category);
    Session session = SessionLocal();
    KitchenStations::set_station(session, id, station);
    session.commit();
}

QPushButton *button_named(QWidget *widget, const QString &text)
{
    for (QPushButton *button : widget->findChildren<QPushButton *>())
        if (button->text() == text)
            return button;
    return nullptr;
}
