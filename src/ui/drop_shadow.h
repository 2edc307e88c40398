#pragma once

#include <QObject>
#include <QString>

class QWidget;

// Gives a card or panel its soft black shadow below it: blur radius, opacity (of 255)
// and downward offset in pixels. The shadow is blurred once per widget size and kept,
// not blurred again at every repaint as Qt's own drop shadow effect does.
void add_drop_shadow(QWidget *widget, double blur_radius, int alpha, double offset_down);

// Paints on `host`, beneath its shown child widgets of the object name `child_name`, the
// shadow add_drop_shadow would give each of them, so that many children need no effect
// each. A child with an effect of its own is left to it.
class ChildShadows : public QObject
{
public:
    ChildShadows(QWidget *host, const QString &child_name, double blur_radius, int alpha, double offset_down);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *host_;
    QString child_name_;
    double blur_radius_;
    int alpha_;
    double offset_down_;
};
