/*
 * Keeps a drawing in image_ and lays a movable marker over it at paint time, so moving the marker
 * never needs the vector list again. draw() hands drawVectorList a sink of callbacks that paint
 * into the image. Surface units are divided by unitsPerPixel() on the way to the screen, and mouse
 * positions are multiplied by it on the way back to the signals.
 */
#include "commonui/vectorpreview.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace kinovar {

namespace {

constexpr double kMarkerSize = 100;
const QColor kMarkerColour(255, 0, 0);

}  // namespace

VectorPreview::VectorPreview(int pixels, QWidget* parent)
    : QWidget(parent), side_(pixels), image_(pixels, pixels, QImage::Format_RGB32)
{
    setObjectName(QStringLiteral("Picture1"));
    setFixedSize(pixels, pixels);
    // Without tracking Qt reports moves only while a button is down; the click focus below is what
    // lets focusLost() follow a click.
    setMouseTracking(true);
    setFocusPolicy(Qt::ClickFocus);
    setCursor(Qt::CrossCursor);
    // Qt need not erase the background, since the image has the widget's fixed size and covers it
    // whole.
    setAttribute(Qt::WA_OpaquePaintEvent);
    image_.fill(Qt::white);
}

RangeResult VectorPreview::draw(const std::vector<std::string>& entries, double strokeLength, double pulses,
                                double length)
{
    image_.fill(Qt::white);
    QPainter p(&image_);
    // A width of 0 is a cosmetic pen: lines stay one pixel wide.
    p.setPen(QPen(palette().color(QPalette::ButtonText), 0));
    p.setBrush(Qt::NoBrush);
    // At 505 pixels one pixel is 10 units, so k is 0.1 and x = 2500 is drawn at 250.
    const double k = 1.0 / unitsPerPixel();
    PreviewSink sink;
    sink.segment = [&](int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
        p.drawLine(QPointF(x1 * k, y1 * k), QPointF(x2 * k, y2 * k));
    };
    sink.circle = [&](int32_t x, int32_t y, int32_t r) {
        p.drawEllipse(QPointF(x * k, y * k), r * k, r * k);
    };
    // An arc is drawn whole: on this surface its 0.001-radian chords and
    // the arc itself cover the same pixels.
    sink.arc = [&](double x, double y, double r, double a0, double a1) {
        constexpr double kDegrees = 180 / 3.1416;  // the walk's own pi
        const QRectF box((x - r) * k, (y - r) * k, 2 * r * k, 2 * r * k);
        QPainterPath path;
        // Moves to the arc's start first; otherwise arcTo would add a line from the path's origin.
        // An angle of 1.5708 becomes 90 degrees, and a negative sweep runs the other way round.
        path.arcMoveTo(box, a0 * kDegrees);
        path.arcTo(box, a0 * kDegrees, (a1 - a0) * kDegrees);
        p.drawPath(path);
    };
    const RangeResult result = drawVectorList(entries, strokeLength, pulses, length, &sink);
    p.end();
    update();
    return result;
}

void VectorPreview::setMarker(double left, double top, bool lit)
{
    marker_ = QPointF(left, top);
    markerLit_ = lit;
    update();
}

void VectorPreview::setMarkerVisible(bool visible)
{
    markerVisible_ = visible;
    update();
}

void VectorPreview::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.drawImage(0, 0, image_);
    // marker_ is empty until the first setMarker, so until then only the image is shown.
    if (!marker_ || !markerVisible_)
        return;
    const double k = 1.0 / unitsPerPixel();
    p.setPen(QPen(kMarkerColour, 1));
    p.setBrush(markerLit_ ? QBrush(kMarkerColour) : QBrush(Qt::NoBrush));
    p.drawEllipse(QRectF(marker_->x() * k, marker_->y() * k, kMarkerSize * k, kMarkerSize * k));
}

QPointF VectorPreview::units(const QPointF& pixel) const { return pixel * unitsPerPixel(); }

void VectorPreview::mouseMoveEvent(QMouseEvent* event)
{
    const QPointF u = units(event->position());
    emit pointerMoved(u.x(), u.y());
}

void VectorPreview::mouseReleaseEvent(QMouseEvent* event)
{
    const QPointF u = units(event->position());
    emit pointerReleased(u.x(), u.y());
}

void VectorPreview::mouseDoubleClickEvent(QMouseEvent*) { emit doubleClicked(); }

void VectorPreview::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    emit focusLost();
}

}  // namespace kinovar
