#pragma once
// What the main screens build their controls from: named boxes, buttons,
// labels and lamps, the lamp that takes clicks through a transparent label,
// the scrolling page that lets a screen fit a small display, and the
// setters that touch a control only when what it shows changes.
#include <QColor>
#include <QString>

#include <optional>
#include <string>

class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
class QWidget;

namespace kinovar {

class ClickLabel;
class Lamp;

namespace form {

// A line box named `name` holding `text`, `width` pixels wide.
QLineEdit* box(QWidget* parent, const QString& name, const QString& text = QString(), bool readOnly = false,
               int width = 70);
// A push button that is never the dialog's default.
QPushButton* button(QWidget* parent, const QString& name, const QString& caption);
// A label; named only when `name` is given.
QLabel* label(QWidget* parent, const QString& text, const QString& name = QString());
// A lamp of `color`, named `name`.
Lamp* lamp(QWidget* parent, const QString& name, const QColor& color = QColor(Qt::transparent));
// A 16x16 lamp named `lampName` under a transparent label named `clickName`
// that takes the clicks; returns the holder to lay out.
QWidget* switchLamp(QWidget* parent, const QString& lampName, const QString& clickName, const QColor& color,
                    Lamp*& lamp, ClickLabel*& click);

// Shows `text` when there is one and it differs from what the box shows.
void setText(QLineEdit* box, const std::optional<std::string>& text);
// Lights `lamp` in `color`, or puts it out, when there is a state.
void setLamp(Lamp* lamp, const std::optional<bool>& on, const QColor& color);

// The controls of a main screen sit on one page inside a scroll area:
// where the screen is smaller than the page, the window takes what the
// screen has and the page scrolls. The page keeps the margins the window
// would have had, and holds a left and a right column in a row that takes
// more columns.
struct ScrollPage {
    QScrollArea* scroll = nullptr;  // "MainScroll"
    QWidget* page = nullptr;        // "MainPage"
    QHBoxLayout* top = nullptr;     // the row of columns
    QVBoxLayout* left = nullptr;
    QVBoxLayout* right = nullptr;
};
ScrollPage scrollPage(QWidget* window);

// A line box named `name` at most `width` pixels wide: narrower where its
// layout has less room.
QLineEdit* narrowBox(QWidget* parent, const QString& name, int width, bool readOnly = false);
// A lamp of `color`, named `name`, that keeps its place in the layout while
// hidden, so the lamps beside it do not move.
Lamp* steadyLamp(QWidget* parent, const QString& name, const QColor& color);

}  // namespace form
}  // namespace kinovar
