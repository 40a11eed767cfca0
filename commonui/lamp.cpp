/*
 * Lamp draws its state as one filled circle and asks for a repaint only when the colour changes;
 * ClickLabel turns a left-button release into clicked().
 */
#include "commonui/lamp.h"

#include <QMouseEvent>
#include <QPainter>

namespace kinovar {

Lamp::Lamp(const QColor& color, QWidget* parent) : QWidget(parent), color_(color)
{
    setFixedSize(16, 16);
    QSizePolicy keep = sizePolicy();
    // A hidden lamp keeps its cell, so the grid around it does not shift.
    keep.setRetainSizeWhenHidden(true);
    setSizePolicy(keep);
}

void Lamp::setColor(const QColor& color)
{
    if (color == color_)
        return;
    color_ = color;
    update();
}

void Lamp::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::black);
    p.setBrush(color_);
    p.drawEllipse(rect().adjusted(1, 1, -2, -2));
}

void ClickLabel::mouseReleaseEvent(QMouseEvent* event)
{
    // A release after dragging off the label is not a click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
    QLabel::mouseReleaseEvent(event);
}

}  // namespace kinovar
