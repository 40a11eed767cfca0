// The tools' progress window: Cancel and the close box under both close box
// policies, closing for good, and the controls and bars of a look.
#include "commonui/toolprogresswindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <gtest/gtest.h>

#include "uitest.h"

namespace kinovar {
namespace {

QApplication& app() { return test::testApplication(); }

struct Reports {
    int cancels = 0;
    int closeBoxes = 0;
    explicit Reports(ToolProgressWindow& w)
    {
        QObject::connect(&w, &ToolProgressWindow::cancelClicked, [this] { ++cancels; });
        QObject::connect(&w, &ToolProgressWindow::closeBoxClicked, [this] { ++closeBoxes; });
    }
};

TEST(ToolProgressWindow, CloseBoxAndCancelUntilClosedForGood)
{
    app();
    const struct {
        ToolProgressWindow::CloseBox closeBox;
        bool closeBoxCancels;
    } cases[] = {{ToolProgressWindow::CloseBox::Reported, false}, {ToolProgressWindow::CloseBox::Cancels, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.closeBoxCancels ? "Cancels" : "Reported");
        ToolProgressWindow::Look look;
        look.closeBox = c.closeBox;
        ToolProgressWindow w(look);
        Reports reports(w);
        w.show();

        // The close box never closes a running tool's window.
        EXPECT_FALSE(w.close());
        EXPECT_TRUE(w.isVisible());
        EXPECT_EQ(reports.closeBoxes, 1);
        EXPECT_EQ(w.cancelRequested(), c.closeBoxCancels);
        EXPECT_EQ(reports.cancels, c.closeBoxCancels ? 1 : 0);

        // Cancel is reported once, however often it is asked for.
        auto* cancel = w.findChild<QPushButton*>("Cancel");
        ASSERT_NE(cancel, nullptr);
        cancel->click();
        cancel->click();
        EXPECT_FALSE(w.close());
        EXPECT_TRUE(w.cancelRequested());
        EXPECT_EQ(reports.cancels, 1);
        EXPECT_EQ(reports.closeBoxes, 2);
        EXPECT_TRUE(w.isVisible());

        w.closeFinished();
        EXPECT_TRUE(w.finished());
        EXPECT_FALSE(w.isVisible());
        EXPECT_EQ(reports.closeBoxes, 2);
    }
}

TEST(ToolProgressWindow, ToolThatEndsOnTheCloseBoxLetsItClose)
{
    app();
    ToolProgressWindow w(ToolProgressWindow::Look{});
    QObject::connect(&w, &ToolProgressWindow::closeBoxClicked, &w, [&w] { w.closeFinished(); });
    w.show();
    EXPECT_TRUE(w.close());
    EXPECT_FALSE(w.isVisible());
    EXPECT_TRUE(w.finished());
}

TEST(ToolProgressWindow, ControlsAndBarsOfALook)
{
    app();
    ToolProgressWindow::Look dialog;
    dialog.fixedSize = QSize(370, 204);
    dialog.taskBar = true;
    ToolProgressWindow withTask(dialog);
    EXPECT_EQ(withTask.size(), QSize(370, 204));
    EXPECT_EQ(withTask.minimumSize(), withTask.maximumSize());
    for (const char* name : {"ProgressLabel", "label", "Label2", "Label1"})
        EXPECT_NE(withTask.findChild<QLabel*>(name), nullptr) << name;
    EXPECT_EQ(withTask.findChild<QLabel*>("ProgressLabel")->text(), "Progress");
    EXPECT_EQ(withTask.findChild<QPushButton*>("Cancel")->text(), "Cancel");
    auto* task = withTask.findChild<QProgressBar*>("CurrentTask");
    auto* overall = withTask.findChild<QProgressBar*>("Progress");
    ASSERT_NE(task, nullptr);
    ASSERT_NE(overall, nullptr);

    // A count beyond an int is shown scaled and held within its range.
    withTask.showTask(1500000000, 3000000000);
    EXPECT_LE(task->maximum(), 1000000);
    EXPECT_EQ(task->value() * 2, task->maximum());
    withTask.showTask(4000000000);
    EXPECT_EQ(task->value(), task->maximum());
    withTask.showTask(-5);
    EXPECT_EQ(task->value(), 0);
    withTask.setOverallRange(1000);
    withTask.showOverall(1200);
    EXPECT_EQ(overall->maximum(), 1000);
    EXPECT_EQ(overall->value(), 1000);

    ToolProgressWindow::Look plain;
    plain.namedHeading = false;
    plain.overallMaximum = 1000;
    ToolProgressWindow without(plain);
    for (const char* name : {"ProgressLabel", "Label2", "Label1"})
        EXPECT_EQ(without.findChild<QLabel*>(name), nullptr) << name;
    EXPECT_EQ(without.findChild<QProgressBar*>("CurrentTask"), nullptr);
    EXPECT_EQ(without.findChild<QProgressBar*>("Progress")->maximum(), 1000);
    without.showTask(1, 2);  // no task bar: nothing to show
    without.showHeading("SA1=X");
    EXPECT_EQ(without.findChildren<QLabel*>().front()->text(), "SA1=X");
}

// A million steps move each bar a few dozen times a second at most, and the
// last value is shown once events run; a stage text shows a held value at
// once.
TEST(ToolProgressWindow, BarsMoveAFewDozenTimesASecond)
{
    app();
    ToolProgressWindow::Look look;
    look.taskBar = true;
    ToolProgressWindow w(look);
    w.show();
    auto* overall = w.findChild<QProgressBar*>("Progress");
    auto* task = w.findChild<QProgressBar*>("CurrentTask");
    int overallMoves = 0, taskMoves = 0;
    QObject::connect(overall, &QProgressBar::valueChanged, [&] { ++overallMoves; });
    QObject::connect(task, &QProgressBar::valueChanged, [&] { ++taskMoves; });

    constexpr int64_t n = 1000000;
    w.setOverallRange(n);
    w.setTaskRange(n);
    QElapsedTimer clock;
    clock.start();
    for (int64_t i = 1; i < n; ++i) {
        w.showOverall(i);
        w.showTask(n - 1 - i / 2);
    }
    const qint64 ms = clock.elapsed();
    const int bound = static_cast<int>(ms / ToolProgressWindow::kBarInterval) + 2;
    EXPECT_LE(overallMoves, bound) << ms << " ms";
    EXPECT_LE(taskMoves, bound) << ms << " ms";
    EXPECT_TRUE(test::processUntil([&] { return overall->value() == n - 1 && task->value() == n / 2; }));

    // A value held back is shown with the next stage text.
    w.showOverall(10);
    w.showOverall(11);
    w.showStage("next");
    EXPECT_EQ(overall->value(), 11);
}

}  // namespace
}  // namespace kinovar
