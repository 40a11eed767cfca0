#pragma once
// The round lamps of the main screen and the transparent labels laid over
// them that take the operator's clicks.
#include <QColor>
#include <QLabel>
#include <QWidget>

namespace kinovar {

class Lamp : public QWidget {
    Q_OBJECT
public:
    explicit Lamp(const QColor& color, QWidget* parent = nullptr);
    QColor color() const { return color_; }
    void setColor(const QColor& color);
    QSize sizeHint() const override { return {16, 16}; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QColor color_;
};

class ClickLabel : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;

signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
};

}  // namespace kinovar
