#include "ui/drop_shadow.h"

#include <QColor>
#include <QEvent>
#include <QGraphicsEffect>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QPixmap>
#include <QWidget>
#include <QtMath>

#include <map>
#include <tuple>
#include <utility>

// Qt's own blur, the one its drop shadow effect uses, so that a kept shadow looks as that
// effect's does (exported by Qt Widgets, though not in its public headers).
void qt_blurImage(QPainter *p, QImage &blurImage, qreal radius, bool quality, bool alphaOnly, int transposed = 0);

namespace {

struct Shadow
{
    QPoint offset; // from the widget's top left corner
    QImage image;
};

QRectF shadow_bounds(const QRectF &rect, double blur_radius, double offset_down)
{
    return rect.united(rect.translated(0, offset_down).adjusted(-blur_radius, -blur_radius, blur_radius, blur_radius));
}

// The shadow of `widget`, made as Qt's drop shadow effect makes it: the widget drawn on the
// area its shadow reaches, moved down, its outline blurred and filled with the shadow's
// colour. Kept by size and look, as widgets of one kind share their outline.
const Shadow &shadow_of(QWidget *widget, double blur_radius, int alpha, double offset_down)
{
    static std::map<std::tuple<int, int, double, int, double>, Shadow> kept;
    const auto key = std::make_tuple(widget->width(), widget->height(), blur_radius, alpha, offset_down);
    const auto found = kept.find(key);
    if (found != kept.end())
        return found->second;
    if (kept.size() >= 32) // widgets resized again and again
        kept.clear();

    const QRect area = shadow_bounds(QRectF(widget->rect()), blur_radius, offset_down).toAlignedRect();
    QPixmap drawn(area.size());
    drawn.fill(Qt::transparent);
    widget->render(&drawn, -area.topLeft(), QRegion(), QWidget::DrawChildren);

    QImage moved(area.size(), QImage::Format_ARGB32_Premultiplied);
    moved.fill(0);
    QPainter mover(&moved);
    mover.setCompositionMode(QPainter::CompositionMode_Source);
    mover.drawPixmap(QPointF(0, offset_down), drawn);
    mover.end();
    QImage image(area.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(0);
    QPainter blurrer(&image);
    qt_blurImage(&blurrer, moved, blur_radius, false, true);
    blurrer.end();
    QPainter tint(&image);
    tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
    tint.fillRect(image.rect(), QColor(0, 0, 0, alpha));
    tint.end();
    return kept.emplace(key, Shadow{area.topLeft(), image}).first->second;
}

// The kept shadow beneath the widget, which then draws itself as it would without it.
class DropShadow : public QGraphicsEffect
{
public:
    DropShadow(QWidget *widget, double blur_radius, int alpha, double offset_down)
        : QGraphicsEffect(widget), widget_(widget), blur_radius_(blur_radius), alpha_(alpha), offset_down_(offset_down)
    {
    }

    QRectF boundingRectFor(const QRectF &rect) const override { return shadow_bounds(rect, blur_radius_, offset_down_); }

protected:
    void draw(QPainter *painter) override
    {
        const Shadow &shadow = shadow_of(widget_, blur_radius_, alpha_, offset_down_);
        painter->drawImage(shadow.offset, shadow.image);
        drawSource(painter);
    }

private:
    QWidget *widget_;
    double blur_radius_;
    int alpha_;
    double offset_down_;
};

} // namespace

void add_drop_shadow(QWidget *widget, double blur_radius, int alpha, double offset_down)
{
    widget->setGraphicsEffect(new DropShadow(widget, blur_radius, alpha, offset_down));
}

ChildShadows::ChildShadows(QWidget *host, const QString &child_name, double blur_radius, int alpha, double offset_down)
    : QObject(host), host_(host), child_name_(child_name), blur_radius_(blur_radius), alpha_(alpha),
      offset_down_(offset_down)
{
    host->installEventFilter(this);
}

bool ChildShadows::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != host_ || event->type() != QEvent::Paint)
        return false;
    const QRect exposed = static_cast<QPaintEvent *>(event)->rect();
    const int reach = qCeil(blur_radius_ + offset_down_);
    QPainter painter(host_);
    for (QObject *object : host_->children()) {
        auto *child = qobject_cast<QWidget *>(object);
        if (!child || child->objectName() != child_name_ || child->isWindow() || !child->isVisible() ||
            child->graphicsEffect())
            continue;
        if (!child->geometry().adjusted(-reach, -reach, reach, reach).intersects(exposed))
            continue;
        const Shadow &shadow = shadow_of(child, blur_radius_, alpha_, offset_down_);
        painter.drawImage(child->pos() + shadow.offset, shadow.image);
    }
    return false; // the host paints itself on top as usual
}
