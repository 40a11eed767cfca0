/*
 * Maps page rows and gaps to list positions and edits the list through them. An edit first checks
 * its row or gap against the current page, then changes the list, then moves CurrentPage if the
 * edit left the page.
 */
#include "common/graphprog/steppages.h"

#include <algorithm>

namespace kinovar::graphprog {

ListHit hitTestList(double y)
{
    // Gaps go first because the ranges overlap: y = 10.5 also fits row 0, but is gap 1.
    for (int g = 0; g <= kRowsPerPage; ++g)
        if (10.0 * g <= y && y <= 10.0 * g + 1)
            return {-1, g};
    for (int r = 0; r <= kRowsPerPage; ++r)
        if (10.0 * r + 1 < y && y <= 10.0 * r + 11)
            return {r, -1};
    return {};
}

int StepPages::pageCount() const { return std::max(1, (size() + kRowsPerPage - 1) / kRowsPerPage); }

int StepPages::rowsOnPage() const
{
    if (CurrentPage <= 0)
        return 0;
    return std::min(kRowsPerPage, size() - (CurrentPage - 1) * kRowsPerPage);
}

bool StepPages::rowHoldsStep(int row) const
{
    return CurrentPage >= 1 && row >= 0 && row < kRowsPerPage && positionOf(row) < size();
}

bool StepPages::gapOffered(int gap) const
{
    if (steps_.empty())
        return gap == 0;
    return gap >= 0 && gap <= rowsOnPage();
}

void StepPages::showPage(int page) { CurrentPage = std::clamp(page, 1, pageCount()); }

bool StepPages::insertAtGap(int gap, std::string text)
{
    if (!gapOffered(gap))
        return false;
    // Before the first page positionOf(0) is -12, so a first step skips it.
    if (steps_.empty()) {
        steps_.push_back(std::move(text));
        CurrentPage = 1;
        return true;
    }
    steps_.insert(steps_.begin() + positionOf(gap), std::move(text));
    // Gap 12 of page 1 is position 12, the first row of page 2.
    if (gap == kRowsPerPage)
        ++CurrentPage;
    return true;
}

bool StepPages::replaceRow(int row, std::string text)
{
    if (!rowHoldsStep(row))
        return false;
    steps_[positionOf(row)] = std::move(text);
    return true;
}

bool StepPages::removeRow(int row)
{
    if (!rowHoldsStep(row))
        return false;
    steps_.erase(steps_.begin() + positionOf(row));
    // Removing the 13th step leaves one page, so page 2 gives way to page 1.
    if (CurrentPage > pageCount())
        CurrentPage = pageCount();
    return true;
}

void StepPages::clear()
{
    steps_.clear();
    CurrentPage = 1;
}

void StepPages::load(std::vector<std::string> steps)
{
    steps_ = std::move(steps);
    CurrentPage = 1;
}

}  // namespace kinovar::graphprog
