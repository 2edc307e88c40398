/*
 * Marks a container with a dynamic property named after the kind, which widgets look for up their
 * parent chain; host the sheet before building them, as apply_shared_look checks only when called.
 */
#include "ui/shared_look.h"

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <QWidget>

namespace {

QByteArray property_of(const char *kind) { return QByteArray("tavolix_shared_look_") + kind; }

} // namespace

void host_shared_look(QWidget *host, const char *kind, const QString &sheet)
{
    const QByteArray property = property_of(kind);
    // The mark makes a second call for the same kind do nothing, so the sheet is not appended
    // twice.
    if (host->property(property.constData()).toBool())
        return;
    host->setProperty(property.constData(), true);
    const QString own = host->styleSheet();
    host->setStyleSheet(own.isEmpty() ? sheet : own + QLatin1Char('\n') + sheet);
}

bool has_shared_look(const QWidget *parent, const char *kind)
{
    const QByteArray property = property_of(kind);
    for (const QWidget *w = parent; w; w = w->parentWidget())
        if (w->property(property.constData()).toBool())
            return true;
    return false;
}

void apply_shared_look(QWidget *widget, QWidget *parent, const char *kind, const QString &sheet)
{
    if (!has_shared_look(parent, kind))
        widget->setStyleSheet(sheet);
}
