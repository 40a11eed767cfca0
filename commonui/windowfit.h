#pragma once
// Fitting a window to the free area of its screen (the screen less its
// panels). A window opens at the size it asks for where that fits, and
// otherwise as large as the free area allows; it never grows beyond it, and
// it is placed so that its frame lies inside it.
#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

class QScrollArea;

namespace kinovar {

struct WindowFit {
    QRect geometry;     // the client area, frame left out
    QSize maximumSize;  // the largest client area the free area holds
    bool reduced = false;  // smaller than asked for: the content must scroll
};

// `wanted`: the client size the window asks for; `available`: the free area
// of its screen; `frame`: what the window system adds around the client area
// (empty where not known); `centre`: where the window would be centred (its
// owner's centre, or the free area's); `scrollBar`: the thickness of the
// scroll bars of the window's content. Where the width is cut, the content
// scrolls sideways and the window asks that much more height for the bar,
// and where the height is cut, that much more width.
WindowFit fitWindow(const QSize& wanted, const QRect& available, const QMargins& frame,
                    const QPoint& centre, int scrollBar = 0);

// Applies fitWindow to a top-level window about to be shown, for a client
// size `wanted`, on the screen it will show on: sets its size and its
// maximum size. Where it had to be cut to the free area, it is placed as
// fitWindow says, centred on its owner window where it has one; otherwise
// its placement is left as it was.
void fitToScreen(QWidget* window, const QSize& wanted, int scrollBar = 0);
// The same for a window whose content is the page of `scroll`: the page's
// size hint is wanted, with room for the scroll area's bars.
void fitToScreen(QWidget* window, const QScrollArea* scroll);

}  // namespace kinovar
