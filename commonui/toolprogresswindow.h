#pragma once
// The progress window of the batch tools: a bold heading, the stage text,
// an optional "Current Task:" bar, the overall bar and Cancel. The work
// runs elsewhere; the window only shows what it is told, reports Cancel and
// the close box, and is closed for good by its tool once the result file
// is written, so the GUI waiting for the tool never reads a stale result.
#include <QElapsedTimer>
#include <QSize>
#include <QWidget>

#include <cstdint>

class QCloseEvent;
class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

namespace kinovar {

class ToolProgressWindow : public QWidget {
    Q_OBJECT
public:
    // What the close box does while the tool has not finished. It never
    // closes the window then.
    enum class CloseBox {
        Reported,  // closeBoxClicked() only; the tool decides what it means
        Cancels,   // closeBoxClicked() and a Cancel, as if Cancel was clicked
    };

    // How a tool's window looks; every tool keeps its own.
    struct Look {
        // A fixed dialog of this size without minimise and maximise boxes,
        // centred on the screen; empty: an ordinary sizeable window.
        QSize fixedSize;
        int minimumWidth = 0;
        // "Current Task:" (Label2) over the bar CurrentTask and "Overall:"
        // (Label1) over Progress.
        bool taskBar = false;
        // Heading, stage text and Cancel centred; otherwise the texts lie
        // left and Cancel right.
        bool centred = true;
        bool barText = false;  // the bars show their percentage
        int overallMaximum = 100;
        bool namedHeading = true;  // the heading is the control ProgressLabel
        CloseBox closeBox = CloseBox::Reported;
    };

    explicit ToolProgressWindow(const Look& look, QWidget* parent = nullptr);

    void showHeading(const QString& text);
    void showStage(const QString& text);

    // The bars take 64-bit counts; a range over a million steps is shown
    // scaled down, and a value is held within its range. A bar moves at
    // most every kBarInterval ms: a value that comes sooner is held and
    // shown when the interval is over (as soon as the tool lets events
    // run), or at once when it is 0 or the maximum, with a new stage text
    // or when the window closes. The tools report every step; only the
    // drawing is spared.
    void setOverallRange(int64_t maximum);
    void showOverall(int64_t value);
    void showOverall(int64_t value, int64_t maximum);
    // Nothing happens when the look has no task bar.
    void setTaskRange(int64_t maximum);
    void showTask(int64_t value);
    void showTask(int64_t value, int64_t maximum);

    // Cancel was clicked (or the close box pressed under CloseBox::Cancels).
    bool cancelRequested() const { return cancelRequested_; }
    // closeFinished() has been called: the close box now closes the window.
    bool finished() const { return finished_; }
    // Closes the window for good; the tool calls it once its result is written.
    void closeFinished();

    static constexpr int kBarInterval = 40;

signals:
    // The first Cancel; later clicks are not reported again.
    void cancelClicked();
    // Every press of the close box before the tool has finished.
    void closeBoxClicked();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    struct Bar {
        QProgressBar* bar = nullptr;
        int64_t maximum = 0;
        int64_t scale = 1;
        int top = 0;          // the bar's maximum
        QElapsedTimer shown;  // since the bar last moved
        int held = 0;         // a value not shown yet
        bool holding = false;
        bool ranged = false;  // setRange has run
        // The values that gave the last call's step: the same step again
        // changes nothing, and costs one comparison.
        int64_t stepLow = 1, stepEnd = 0;
    };
    void setRange(Bar& bar, int64_t maximum);
    void setValue(Bar& bar, int64_t value);
    void moveBar(Bar& bar, int value);
    // Shows the values held back.
    void flushBars();
    void requestCancel();

    QLabel* heading_;
    QLabel* stage_;
    Bar task_;
    Bar overall_;
    QPushButton* cancel_;
    QTimer* flush_;
    CloseBox closeBox_;
    bool cancelRequested_ = false;
    bool finished_ = false;
};

}  // namespace kinovar
