#pragma once
// The vector preview of the DXF screens (Picture1): a square drawing
// surface of 5050 units that keeps what is drawn on it, so a repaint only
// shows the kept image. Draw paints a vector list through the shared range
// test (common/dxf/rangecheck), so the preview and DrawingImporter's check
// always agree. The pointer is reported in surface units; the position
// marker (CurPosCircle) is a small red circle drawn over the image.
#include <QImage>
#include <QWidget>
#include <optional>
#include <string>
#include <vector>

#include "common/dxf/rangecheck.h"

namespace kinovar {

class VectorPreview : public QWidget {
    Q_OBJECT
public:
    // `pixels`: the side of the surface on the screen.
    explicit VectorPreview(int pixels = 505, QWidget* parent = nullptr);

    // Clears the surface and draws the list with the drawing values A, C, D.
    RangeResult draw(const std::vector<std::string>& entries, double strokeLength, double pulses,
                     double length);
    // The marker's top-left corner in surface units (its circle is 100
    // units across); lit: filled red, else only its outline.
    void setMarker(double left, double top, bool lit);
    bool markerLit() const { return markerLit_; }
    // A hidden marker keeps its place and is not painted.
    void setMarkerVisible(bool visible);
    bool markerVisible() const { return markerVisible_; }
    std::optional<QPointF> markerCorner() const { return marker_; }

    // Surface units per pixel.
    double unitsPerPixel() const { return 5050.0 / side_; }
    // The kept drawing.
    const QImage& image() const { return image_; }

signals:
    void pointerMoved(double x, double y);     // MouseMove, surface units
    void pointerReleased(double x, double y);  // MouseUp
    void doubleClicked();                      // DblClick
    void focusLost();                          // LostFocus

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    QPointF units(const QPointF& pixel) const;

    int side_;
    QImage image_;
    std::optional<QPointF> marker_;
    bool markerLit_ = false;
    bool markerVisible_ = true;
};

}  // namespace kinovar
