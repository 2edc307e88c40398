#pragma once

class QString;
class QWidget;

// One style sheet for many widgets of one kind (product cards, cart lines): a screen's
// container carries it once, so that Qt parses it once rather than once per widget; a
// widget built outside such a container (shown on its own) carries the sheet itself.

// Adds the kind's sheet to `host`'s own and marks it as carrying it.
void host_shared_look(QWidget *host, const char *kind, const QString &sheet);
// Whether `parent` or one of its ancestors carries the kind's sheet.
bool has_shared_look(const QWidget *parent, const char *kind);
// Gives `widget` the kind's sheet unless `parent` or one of its ancestors carries it.
void apply_shared_look(QWidget *widget, QWidget *parent, const char *kind, const QString &sheet);
