#include "commonui/windowfit.h"

#include <QStyle>

#include <QScrollArea>

#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace kinovar {

WindowFit fitWindow(const QSize& wanted, const QRect& available, const QMargins& frame,
                    const QPoint& centre, int scrollBar)
{
    const int frameWidth = frame.left() + frame.right();
    const int frameHeight = frame.top() + frame.bottom();
    WindowFit fit;
    fit.maximumSize = QSize(std::max(1, available.width() - frameWidth),
                            std::max(1, available.height() - frameHeight));
    QSize size = wanted.expandedTo(QSize(1, 1));
    if (wanted.width() > fit.maximumSize.width())
        size.rheight() += scrollBar;
    if (wanted.height() > fit.maximumSize.height())
        size.rwidth() += scrollBar;
    size = size.boundedTo(fit.maximumSize);
    fit.reduced = size.width() < wanted.width() || size.height() < wanted.height();

    // The outer rectangle, centred where asked, then moved the least that
    // brings it inside the free area (it is never larger than that area).
    const QSize outer(size.width() + frameWidth, size.height() + frameHeight);
    const int x = std::clamp(centre.x() - outer.width() / 2, available.left(),
                             std::max(available.left(), available.left() + available.width() - outer.width()));
    const int y = std::clamp(centre.y() - outer.height() / 2, available.top(),
                             std::max(available.top(), available.top() + available.height() - outer.height()));
    fit.geometry = QRect(QPoint(x + frame.left(), y + frame.top()), size);
    return fit;
}

namespace {

// The frame the window system puts around a shown window (empty when it has
// none, or is not shown yet).
QMargins frameOf(const QWidget* window)
{
    if (!window || !window->isVisible())
        return {};
    const QRect outer = window->frameGeometry();
    const QRect inner = window->geometry();
    const QMargins m(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                     outer.bottom() - inner.bottom());
    return m.left() >= 0 && m.top() >= 0 && m.right() >= 0 && m.bottom() >= 0 ? m : QMargins();
}

}  // namespace

void fitToScreen(QWidget* window, const QSize& wanted, int scrollBar)
{
    const QWidget* owner = window->parentWidget() ? window->parentWidget()->window() : nullptr;
    if (owner && !owner->isVisible())
        owner = nullptr;
    // The window opens on its owner's screen.
    QScreen* screen = owner ? owner->screen() : window->screen();
    if (!screen)
        return;
    const QRect available = screen->availableGeometry();
    // A window not yet shown has no frame of its own; its owner's tells what
    // the window system adds.
    QMargins frame = frameOf(window);
    if (frame.isNull())
        frame = frameOf(owner);
    const QPoint centre = owner && available.contains(owner->frameGeometry().center())
                              ? owner->frameGeometry().center()
                              : available.center();
    const WindowFit fit = fitWindow(wanted, available, frame, centre, scrollBar);
    window->setMaximumSize(fit.maximumSize);
    // A window that fits at its own size opens where it always has (a dialog
    // over its owner); one cut to the free area takes the place worked out.
    if (fit.reduced)
        window->setGeometry(fit.geometry);
    else
        window->resize(fit.geometry.size());
}

void fitToScreen(QWidget* window, const QScrollArea* scroll)
{
    fitToScreen(window, scroll->widget()->sizeHint(),
                window->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, scroll));
}

}  // namespace kinovar
