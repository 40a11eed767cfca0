/*
 * Creates the small controls the forms share, with their common settings, and fills them from
 * polled values. Controls are made under the parent passed in, which owns them, so callers do not
 * delete the returned pointers. In setText() and setLamp() an empty optional means "not read" and
 * leaves the control unchanged.
 */
#include "commonui/formbuild.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "common/util/latin1.h"
#include "commonui/lamp.h"

namespace kinovar::form {

QLineEdit* box(QWidget* parent, const QString& name, const QString& text, bool readOnly, int width)
{
    auto* b = new QLineEdit(text, parent);
    b->setObjectName(name);
    b->setReadOnly(readOnly);
    b->setFixedWidth(width);
    return b;
}

QPushButton* button(QWidget* parent, const QString& name, const QString& caption)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    // Inside a dialog, push buttons are auto-default unless told otherwise, and Enter typed in a
    // box could then press one.
    b->setAutoDefault(false);
    return b;
}

QLabel* label(QWidget* parent, const QString& text, const QString& name)
{
    auto* l = new QLabel(text, parent);
    if (!name.isEmpty())
        l->setObjectName(name);
    return l;
}

Lamp* lamp(QWidget* parent, const QString& name, const QColor& color)
{
    auto* l = new Lamp(color, parent);
    l->setObjectName(name);
    return l;
}

// Stacks a click label over a lamp in one 16 by 16 holder. The caller places the returned holder
// and gets the two parts through the reference parameters.
QWidget* switchLamp(QWidget* parent, const QString& lampName, const QString& clickName, const QColor& color,
                    Lamp*& lampOut, ClickLabel*& click)
{
    auto* holder = new QWidget(parent);
    holder->setFixedSize(16, 16);
    lampOut = lamp(holder, lampName, color);
    lampOut->move(0, 0);
    click = new ClickLabel(QStringLiteral("      "), holder);
    click->setObjectName(clickName);
    click->setAttribute(Qt::WA_TranslucentBackground);
    click->setGeometry(0, 0, 16, 16);
    // The label covers the whole lamp and must be on top to get the clicks; its blank text and
    // translucent background let the colour show through.
    click->raise();
    return holder;
}

void setText(QLineEdit* b, const std::optional<std::string>& text)
{
    // Setting a line edit's text moves the cursor and drops the selection, so an unchanged text is
    // not set again.
    if (text && b->text() != latin1Text(*text))
        b->setText(latin1Text(*text));
}

void setLamp(Lamp* l, const std::optional<bool>& on, const QColor& color)
{
    if (on)
        l->setColor(*on ? color : QColor(Qt::transparent));
}

ScrollPage scrollPage(QWidget* window)
{
    ScrollPage p;
    auto* outer = new QVBoxLayout(window);
    // The default margins are read before being zeroed and given to the page's layout, so the
    // scroll area reaches the window's edges while the controls keep their spacing.
    const QMargins margins = outer->contentsMargins();
    outer->setContentsMargins(0, 0, 0, 0);
    p.scroll = new QScrollArea(window);
    p.scroll->setObjectName(QStringLiteral("MainScroll"));
    p.scroll->setFrameShape(QFrame::NoFrame);
    p.scroll->setWidgetResizable(true);
    p.scroll->setFocusPolicy(Qt::NoFocus);  // the tab order runs through the controls only
    outer->addWidget(p.scroll);
    // Made without a parent: setWidget() below hands it to the scroll area.
    p.page = new QWidget;
    p.page->setObjectName(QStringLiteral("MainPage"));
    p.top = new QHBoxLayout(p.page);
    p.top->setContentsMargins(margins);
    p.scroll->setWidget(p.page);
    p.left = new QVBoxLayout;
    p.right = new QVBoxLayout;
    p.top->addLayout(p.left);
    p.top->addLayout(p.right);
    return p;
}

QLineEdit* narrowBox(QWidget* parent, const QString& name, int width, bool readOnly)
{
    auto* b = new QLineEdit(parent);
    b->setObjectName(name);
    b->setMaximumWidth(width);
    b->setReadOnly(readOnly);
    return b;
}

Lamp* steadyLamp(QWidget* parent, const QString& name, const QColor& color)
{
    Lamp* l = lamp(parent, name, color);
    // sizePolicy() returns a copy, so the changed policy has to be set back.
    QSizePolicy keep = l->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    l->setSizePolicy(keep);
    return l;
}

}  // namespace kinovar::form
