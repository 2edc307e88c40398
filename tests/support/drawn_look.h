#pragma once

#include <QString>

class QWidget;

// Whether a widget is drawn with the given look, whichever style sheet gives it: a few
// declarations separated by ";", each checked on what the widget paints.
//  "border: Npx solid C"    the middle of its left edge is C
//  "background-color: C"    its inside, just past the left edge, is C
//  "background: C"          its top-left inside is C, or close to it (a gradient's start)
//  "color: C"               its text colour is C
// Other declarations are not checked. `why` receives what was found instead.
bool drawn_with(QWidget *widget, const QString &declarations, QString *why = nullptr);
