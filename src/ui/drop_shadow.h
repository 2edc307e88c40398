#pragma once

class QWidget;

// Gives a card or panel its soft black shadow below it: blur radius, opacity (of 255)
// and downward offset in pixels.
void add_drop_shadow(QWidget *widget, double blur_radius, int alpha, double offset_down);
