#pragma once

class QWidget;

// Makes `control` (a spin box or combo box inside a scrolled list, such as a table row)
// take the mouse wheel only while it has the keyboard focus. Without the focus the wheel
// scrolls what holds it, as it does over the rest of the list, and the wheel never
// gives the control the focus: scrolling a list over its controls changes no value.
// A click or Tab gives the focus as before. One shared event filter serves every control.
void take_wheel_only_with_focus(QWidget *control);
