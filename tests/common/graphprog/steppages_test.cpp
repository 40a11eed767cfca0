// The step list's pages, gaps and the pointer's hit test.
#include <gtest/gtest.h>

#include "common/graphprog/steppages.h"

namespace kinovar::graphprog {
namespace {

// The steps carry their index as the delay, which makes them distinct from each other and from an
// inserted "STOP".
StepPages withSteps(int n)
{
    StepPages p;
    std::vector<std::string> steps;
    for (int i = 0; i < n; ++i)
        steps.push_back("DELAY " + std::to_string(i) + " MSEC");
    p.load(steps);
    return p;
}

TEST(StepPages, HitTest)
{
    // A hit is a row or a gap, and the other member is -1. Gap n lies above row n, so gap 12 at
    // 121 is the one below the twelfth row.
    EXPECT_EQ(hitTestList(10), (ListHit{-1, 1}));  // the border counts as the gap
    EXPECT_EQ(hitTestList(1), (ListHit{-1, 0}));
    EXPECT_EQ(hitTestList(1.5), (ListHit{0, -1}));
    EXPECT_EQ(hitTestList(121), (ListHit{-1, 12}));
    EXPECT_EQ(hitTestList(-1), ListHit{});
}

TEST(StepPages, PagesFollowTheListSize)
{
    // A page holds twelve steps, and a thirteenth opens the next page.
    EXPECT_EQ(withSteps(12).pageCount(), 1);
    EXPECT_EQ(withSteps(13).pageCount(), 2);
    EXPECT_EQ(withSteps(25).pageCount(), 3);
    StepPages empty;
    // A list that was never filled is on page 0 and offers just gap 0. The first insert moves it
    // to page 1.
    EXPECT_EQ(empty.CurrentPage, 0);
    EXPECT_TRUE(empty.gapOffered(0));
    EXPECT_FALSE(empty.gapOffered(1));
    ASSERT_TRUE(empty.insertAtGap(0, "STOP"));
    EXPECT_EQ(empty.CurrentPage, 1);

    StepPages p = withSteps(14);
    p.showPage(2);
    // Page 2 of 14 steps has rows 0 and 1. Gap 2 below them is offered for appending, while row 2
    // holds no step.
    EXPECT_EQ(p.rowsOnPage(), 2);
    EXPECT_TRUE(p.gapOffered(2));
    EXPECT_FALSE(p.gapOffered(3));
    EXPECT_FALSE(p.rowHoldsStep(2));
}

TEST(StepPages, InsertAtTheLastGapOpensTheNextPage)
{
    StepPages p = withSteps(24);
    // Gap 12 of page 1 is index 12, the first row of page 2, so the view follows the new step
    // there.
    ASSERT_TRUE(p.insertAtGap(12, "STOP"));
    EXPECT_EQ(p.CurrentPage, 2);
    EXPECT_EQ(p.pageCount(), 3);
    EXPECT_EQ(p.steps()[12], "STOP");

    StepPages q = withSteps(12);
    // An insert within the page keeps the view, although the last step of the page moves over to
    // page 2.
    ASSERT_TRUE(q.insertAtGap(5, "STOP"));
    EXPECT_EQ(q.CurrentPage, 1);
    EXPECT_EQ(q.pageCount(), 2);
    EXPECT_EQ(q.steps()[5], "STOP");
}

TEST(StepPages, DeletingTheLastStepOfAPageStepsBack)
{
    StepPages p = withSteps(13);
    p.showPage(2);
    ASSERT_TRUE(p.removeRow(0));
    EXPECT_EQ(p.CurrentPage, 1);
    EXPECT_EQ(p.pageCount(), 1);
    // Also for a page made by inserting (no Open counted its pages).
    StepPages q = withSteps(12);
    ASSERT_TRUE(q.insertAtGap(12, "STOP"));
    ASSERT_EQ(q.CurrentPage, 2);
    ASSERT_TRUE(q.removeRow(0));
    EXPECT_EQ(q.CurrentPage, 1);
    StepPages one = withSteps(1);
    ASSERT_TRUE(one.removeRow(0));
    // A list emptied by deleting stays on page 1 and does not return to 0. A further delete is
    // refused.
    EXPECT_EQ(one.CurrentPage, 1);
    EXPECT_FALSE(one.removeRow(0));
}

}  // namespace
}  // namespace kinovar::graphprog
