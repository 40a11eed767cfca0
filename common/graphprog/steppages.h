#pragma once
// The step list of a graphical program as the programmer window pages it:
// twelve rows to a page, insertion gaps between the rows (gap g lies above
// row g; gap 12 lies below the twelfth row), and the pointer's hit test in
// list units (10 units a row). The pages follow from the list's size, so
// no page is ever empty but the first page of an empty program.
#include <string>
#include <vector>

namespace kinovar::graphprog {

inline constexpr int kRowsPerPage = 12;

// What the pointer at height y (list units) lies on: a row or a gap, or
// neither (both -1).
struct ListHit {
    int row = -1;
    int gap = -1;
    bool operator==(const ListHit&) const = default;
};
ListHit hitTestList(double y);

class StepPages {
public:
    const std::vector<std::string>& steps() const { return steps_; }
    int size() const { return int(steps_.size()); }

    // The page shown: 0 until a file is opened or a first step inserted.
    int CurrentPage = 0;
    // Pages of the list (at least 1), the page selector's maximum.
    int pageCount() const;
    // Rows of the current page that hold a step: 0 before the first page,
    // negative on a page past the end of the list.
    int rowsOnPage() const;
    // List position of row (or gap) `row` of the current page.
    int positionOf(int row) const { return (CurrentPage - 1) * kRowsPerPage + row; }
    bool rowHoldsStep(int row) const;
    bool gapOffered(int gap) const;

    void showPage(int page);
    // Inserts at an offered gap of the current page; an insert at gap 12
    // opens the next page. False when the gap is not offered.
    bool insertAtGap(int gap, std::string text);
    // Replaces or removes the step of a row of the current page; false when
    // the row holds none. A removal that empties the last page shows the page
    // before it.
    bool replaceRow(int row, std::string text);
    bool removeRow(int row);
    // New: an empty program on page 1. Open: the steps, page 1.
    void clear();
    void load(std::vector<std::string> steps);

private:
    std::vector<std::string> steps_;
};

}  // namespace kinovar::graphprog
