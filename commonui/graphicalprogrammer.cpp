/*
 * Lets the user build a program of steps by picking a tool and clicking in a paged list, then
 * compiles, downloads and runs it through a GraphProgLink. The list area turns mouse pixels into
 * list units and keeps the hover up to date, a row in CurrentMajor_ or a gap in CurrentMinor_, on
 * which inserting and deleting act. The steps live in pages_; after a change the handlers call
 * RedrawPage, and syncSelector where the number of pages may differ. Form_Load needs the widgets
 * of buildControls, and Form_Unload takes effect once, whether done() or the destructor comes
 * first.
 */
#include "commonui/graphicalprogrammer.h"

#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include "common/engines/session/devicesession.h"
#include "common/engines/session/linkreporter.h"
#include "common/files/textfile.h"
#include "common/graphprog/generator.h"
#include "common/graphprog/gprfile.h"
#include "common/util/latin1.h"
#include "commonui/deferredclose.h"
#include "commonui/formbuild.h"
#include "commonui/messageservice.h"
#include "commonui/stepdialogs.h"
#include "commonui/viewcompiledform.h"

namespace kinovar {

using namespace graphprog;

// The position is the tool number used throughout: by the palette buttons, stepIcon,
// iconForStepText and CurrentIndex_. Moving a caption means changing the numbers in
// iconForStepText too.
const std::array<const char*, kToolCount> kProgBtnCaptions = {
    "Set Speed", "Move",   "Jog/Home", "Stop",   "Move Wait",   "Delay",   "Input Wait",
    "Input Move", "Digital Out", "Enable Out", "Custom", "Delete", "Circle Move", "Arc Move"};

// Finds the tool whose picture stands for a step by the words the step begins with, case included.
// None of the leads is the start of another, so their order does not matter. Several leads may
// share a tool: "JOG" and "HOME" both give 2. Tool 11, Delete, has no entry because it makes no
// step. Text that matches nothing gives -1, and the row then shows no picture.
int iconForStepText(const std::string& text)
{
    struct Lead {
        const char* word;
        int tool;
    };
    static constexpr Lead leads[] = {
        {"SET SPEED", 0},          {"MOVE", 1},           {"JOG", 2},
        {"HOME", 2},               {"STOP", 3},           {"ABORT", 3},
        {"WAIT FOR AXIS", 4},      {"DELAY", 5},          {"WAIT FOR INPUT BIT", 6},
        {"CHECK FOR INPUT BIT", 7}, {"SET DIGITAL OUTPUT", 8}, {"SET ENABLE OUTPUT", 9},
        {"CUSTOM CODE", 10},       {"CIRCLE MOVE", 12},   {"ARC MOVE", 13},
    };
    for (const Lead& l : leads)
        if (text.starts_with(l.word))
            return l.tool;
    return -1;
}

namespace {

// The list is laid out in these units: row r starts with a gap one unit high at 10 * r, and its
// nine units follow from 10 * r + 1. Row 2, for example, has its gap at unit 20, pixel 80, and its
// highlight from unit 21, pixel 84.
constexpr int kUnitPx = 4;          // one list unit on the screen
constexpr int kListUnits = 121;     // twelve rows and the gap below the last
constexpr int kPaletteCell = 80;    // 1200 twips
constexpr int kPaletteOrigin = 24;  // 360 twips
constexpr int kButtonSize = 65;     // 975 twips
// A button with eight pixels showing on each side: 65 + 2 * 8 = 81. ProgBtn_Click moves the square
// by the same eight pixels.
constexpr int kSquareSize = 81;     // 1215 twips

const QColor kRowHighlight(0, 255, 255);
const QColor kInsertionBar(128, 255, 128);

QPixmap stepIcon(int tool, int size)
{
    QPixmap pixmap(size, size);
    // Spreads the hues evenly over the tools: with 14 of them, tool 1 gets 360 / 14 = 25 and tool
    // 13 gets 4680 / 14 = 334.
    pixmap.fill(QColor::fromHsv((tool * 360 / kToolCount) % 360, 90, 235));
    QPainter p(&pixmap);
    QFont f = p.font();
    // The text scales with the picture: 57 pixels on a palette button give a 14 pixel font, 38
    // pixels in a list row give 9.
    f.setPixelSize(size / 4);
    p.setFont(f);
    p.drawText(pixmap.rect().adjusted(2, 2, -2, -2), Qt::AlignCenter | Qt::TextWordWrap,
               QString::fromLatin1(kProgBtnCaptions[tool]));
    return pixmap;
}

using form::button;

}  // namespace

// The list area: hands the pointer to the window in list units.
class StepListArea : public QWidget {
public:
    StepListArea(GraphicalProgrammer& window, QWidget* parent) : QWidget(parent), window_(window)
    {
        setObjectName(QStringLiteral("ListPicture"));
        // Without tracking, Qt reports moves only while a button is held, and the highlight would
        // not follow the pointer.
        setMouseTracking(true);
        setAutoFillBackground(true);
        QPalette pal = palette();
        pal.setColor(QPalette::Window, Qt::white);
        setPalette(pal);
        // 121 units of 4 pixels and one more make a height of 485.
        setFixedSize(440, kListUnits * kUnitPx + 1);
    }

protected:
    void mouseMoveEvent(QMouseEvent* e) override { window_.ListPicture_MouseMove(units(e)); }
    // The order matters. The move first brings the hover to the point of release, since
    // PText_Click and ListPicture_MouseUp act on the hover; then a click on text is handled, and
    // last a click in a gap.
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        const double y = units(e);
        window_.ListPicture_MouseMove(y);
        if (const int row = textRow(y); row >= 0)
            window_.PText_Click(row);
        window_.ListPicture_MouseUp();
    }
    // Qt sends a release before the double click, so PText_Click has already run for this row. The
    // two do not clash: that one acts only with the Delete tool, and PText_DblClick refuses it.
    void mouseDoubleClickEvent(QMouseEvent* e) override
    {
        if (const int row = textRow(units(e)); row >= 0)
            window_.PText_DblClick(row);
    }
    // -1 stands for a pointer that is off the list; clearHover uses the same value.
    void leaveEvent(QEvent*) override { window_.ListPicture_MouseMove(-1); }

private:
    static double units(QMouseEvent* e) { return e->position().y() / kUnitPx; }
    // The row whose text lies under y, or -1.
    static int textRow(double y)
    {
        // y = 25 gives row 2, whose text covers 22 to 29. y = 20.5 also gives r = 2 but lies above
        // the text, so the result is -1. The limits match the geometry that buildControls gives
        // PText.
        const int r = int(y) / 10;
        return r < kRowsPerPage && y >= 10.0 * r + 2 && y <= 10.0 * r + 9 ? r : -1;
    }

    GraphicalProgrammer& window_;
};

GraphicalProgrammer::GraphicalProgrammer(BuilderLink& link, QWidget* parent)
    : GraphicalProgrammer(std::make_unique<BuilderGraphProgLink>(link), nullptr, QStringLiteral("Graphical Programmer"),
                          parent)
{
}

GraphicalProgrammer::GraphicalProgrammer(GraphProgLink& link, const QString& caption, QWidget* parent)
    : GraphicalProgrammer(nullptr, &link, caption, parent)
{
}

// Exactly one of own and link must be set. With own the window keeps the link alive itself;
// otherwise the caller owns it and must keep it until the window is gone, because the destructor
// may still call unload on it. link_ is taken from ownLink_, as own is empty after the move.
GraphicalProgrammer::GraphicalProgrammer(std::unique_ptr<GraphProgLink> own, GraphProgLink* link,
                                         const QString& caption, QWidget* parent)
    : QDialog(parent), ownLink_(std::move(own)), link_(ownLink_ ? *ownLink_ : *link)
{
    setObjectName(QStringLiteral("GraphicalProgrammer"));
    setWindowTitle(caption);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    buildControls();
    Form_Load();
}

// Covers a window destroyed without passing through done(); after done() has unloaded, this call
// does nothing.
GraphicalProgrammer::~GraphicalProgrammer() { Form_Unload(); }

void GraphicalProgrammer::buildControls()
{
    auto* list = new QWidget(this);
    auto* listRow = new QHBoxLayout(list);
    listRow->setContentsMargins(0, 0, 0, 0);
    ListPicture = new StepListArea(*this, list);
    SelectedList = new QFrame(ListPicture);
    SelectedList->setObjectName(QStringLiteral("SelectedList"));
    SelectedList->setAutoFillBackground(true);
    SelectedList->setGeometry(0, 0, ListPicture->width(), 0);
    SelectedList->hide();
    QFont small = font();
    small.setPointSize(7);
    for (int r = 0; r < kRowsPerPage; ++r) {
        ProgImage[r] = new QLabel(ListPicture);
        ProgImage[r]->setObjectName(QStringLiteral("ProgImage%1").arg(r));
        // The picture spans pixels 2 to 42 across, and the highlight starts at 44, so neither
        // covers the other.
        ProgImage[r]->setGeometry(2, (10 * r + 1) * kUnitPx, 10 * kUnitPx, 10 * kUnitPx);
        // The row labels let the mouse through, so StepListArea receives the events and works out
        // the row itself.
        ProgImage[r]->setAttribute(Qt::WA_TransparentForMouseEvents);
        PText[r] = new QLabel(ListPicture);
        PText[r]->setObjectName(QStringLiteral("PText%1").arg(r));
        PText[r]->setFont(small);
        // Starts at unit 10 * r + 2 and is 7 units high, the same span that textRow accepts;
        // change both together.
        PText[r]->setGeometry(12 * kUnitPx, (10 * r + 2) * kUnitPx, ListPicture->width() - 12 * kUnitPx - 2,
                              7 * kUnitPx);
        PText[r]->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        PText[r]->setAttribute(Qt::WA_TransparentForMouseEvents);
        PText[r]->setAttribute(Qt::WA_TranslucentBackground);
    }
    VScroll = new QScrollBar(Qt::Vertical, list);
    VScroll->setObjectName(QStringLiteral("VScroll"));
    // Moves the bar's value from 0 to 1. The signal is connected further down, so VScroll_Change
    // does not run for it.
    VScroll->setRange(1, 1);
    VScroll->setPageStep(1);
    VScroll->setSingleStep(1);
    VScroll->setFixedHeight(ListPicture->height());
    listRow->addWidget(ListPicture);
    listRow->addWidget(VScroll);

    auto* palette = new QGroupBox(QStringLiteral("Graphic Language List"), this);
    // Four cells with the margin on both sides, less the 15 pixels that separate buttons, as none
    // follow the last: 48 + 320 - 15 = 353.
    palette->setFixedSize(2 * kPaletteOrigin + 4 * kPaletteCell - 15, 2 * kPaletteOrigin + 4 * kPaletteCell - 15);
    SelectedSquare = new QFrame(palette);
    SelectedSquare->setObjectName(QStringLiteral("SelectedSquare"));
    SelectedSquare->setAutoFillBackground(true);
    QPalette blue = SelectedSquare->palette();
    blue.setColor(QPalette::Window, QColor(0, 0, 255));
    SelectedSquare->setPalette(blue);
    SelectedSquare->resize(kSquareSize, kSquareSize);
    for (int i = 0; i < kToolCount; ++i) {
        auto* b = new QPushButton(palette);
        b->setObjectName(QStringLiteral("ProgBtn%1").arg(i));
        b->setToolTip(QString::fromLatin1(kProgBtnCaptions[i]));
        b->setAccessibleName(QString::fromLatin1(kProgBtnCaptions[i]));
        b->setIcon(stepIcon(i, kButtonSize - 8));
        b->setIconSize(QSize(kButtonSize - 8, kButtonSize - 8));
        b->setAutoDefault(false);
        // Four buttons to a row: tool 13 falls in column 1 of row 3, at x = 24 + 80 = 104 and y =
        // 24 + 240 = 264.
        b->setGeometry(kPaletteOrigin + kPaletteCell * (i % 4), kPaletteOrigin + kPaletteCell * (i / 4), kButtonSize,
                       kButtonSize);
        connect(b, &QPushButton::clicked, this, [this, i] { ProgBtn_Click(i); });
        ProgBtn[i] = b;
    }

    auto* file = new QGroupBox(QStringLiteral("Program File"), this);
    auto* fileRow = new QHBoxLayout(file);
    OpenProg = button(file, "OpenProg", "Open");
    SaveProg = button(file, "SaveProg", "Save");
    NewProg = button(file, "NewProg", "New");
    for (auto* b : {OpenProg, SaveProg, NewProg})
        fileRow->addWidget(b);

    Compile = button(this, "Compile", "Compile");
    Download = button(this, "Download", "Download");
    ViewCompiled = button(this, "ViewCompiled", "View");
    Lines = new QLabel(this);
    Lines->setObjectName(QStringLiteral("Lines"));

    auto* control = new QGroupBox(QStringLiteral("Program Control"), this);
    auto* grid = new QGridLayout(control);
    RunSAP = button(control, "RunSAP", "Run");
    StopSAP = button(control, "StopSAP", "Stop");
    PauseSAP = button(control, "PauseSAP", "Pause");
    ContinueSAP = button(control, "ContinueSAP", "Cont");
    PCStatus = new QLineEdit(control);
    PCStatus->setObjectName(QStringLiteral("PCStatus"));
    PCStatus->setReadOnly(true);
    ProgIndex = new QLineEdit(control);
    ProgIndex->setObjectName(QStringLiteral("ProgIndex"));
    ProgIndex->setReadOnly(true);
    RunOnBootOn = new QRadioButton(QStringLiteral("On"), control);
    RunOnBootOn->setObjectName(QStringLiteral("RunOnBootOn"));
    RunOnBootOff = new QRadioButton(QStringLiteral("Off"), control);
    RunOnBootOff->setObjectName(QStringLiteral("RunOnBootOff"));
    grid->addWidget(RunSAP, 0, 0);
    grid->addWidget(StopSAP, 0, 1);
    grid->addWidget(PauseSAP, 1, 0);
    grid->addWidget(ContinueSAP, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Status"), control), 2, 0);
    grid->addWidget(PCStatus, 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("Index"), control), 3, 0);
    grid->addWidget(ProgIndex, 3, 1);
    grid->addWidget(RunOnBootOn, 4, 0);
    grid->addWidget(RunOnBootOff, 4, 1);
    Close = button(this, "Close", "Close");

    auto* right = new QVBoxLayout;
    right->addWidget(palette);
    right->addWidget(file);
    auto* compileRow = new QHBoxLayout;
    compileRow->addWidget(Compile);
    compileRow->addWidget(Download);
    compileRow->addWidget(ViewCompiled);
    right->addLayout(compileRow);
    auto* linesRow = new QHBoxLayout;
    linesRow->addWidget(new QLabel(QStringLiteral("Lines"), this));
    linesRow->addWidget(Lines);
    linesRow->addStretch();
    right->addLayout(linesRow);
    right->addWidget(control);
    right->addStretch();
    right->addWidget(Close);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(list);
    layout->addLayout(right);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    // Only prepared here. Form_Load starts it for a link that polls on the window's timer.
    Timer1->setInterval(1);

    connect(VScroll, &QScrollBar::valueChanged, this, &GraphicalProgrammer::VScroll_Change);
    connect(NewProg, &QPushButton::clicked, this, &GraphicalProgrammer::NewProg_Click);
    connect(OpenProg, &QPushButton::clicked, this, &GraphicalProgrammer::OpenProg_Click);
    connect(SaveProg, &QPushButton::clicked, this, &GraphicalProgrammer::SaveProg_Click);
    connect(Compile, &QPushButton::clicked, this, &GraphicalProgrammer::Compile_Click);
    connect(Download, &QPushButton::clicked, this, &GraphicalProgrammer::Download_Click);
    connect(ViewCompiled, &QPushButton::clicked, this, &GraphicalProgrammer::ViewCompiled_Click);
    connect(RunSAP, &QPushButton::clicked, this, &GraphicalProgrammer::RunSAP_Click);
    connect(StopSAP, &QPushButton::clicked, this, &GraphicalProgrammer::StopSAP_Click);
    connect(PauseSAP, &QPushButton::clicked, this, &GraphicalProgrammer::PauseSAP_Click);
    connect(ContinueSAP, &QPushButton::clicked, this, &GraphicalProgrammer::ContinueSAP_Click);
    connect(Close, &QPushButton::clicked, this, &GraphicalProgrammer::Close_Click);
    connect(Timer1, &QTimer::timeout, this, &GraphicalProgrammer::Timer1_Timer);
    // done() asks this object before it lets the window go; the condition is the link's own
    // mayUnload.
    closing_ = new DeferredClose(*this, [this] { return link_.mayUnload(); });
}

// ---------------------------------------------------------------- load and unload

void GraphicalProgrammer::Form_Load()
{
    iconOf_.fill(-1);
    RedrawPage();
    ProgBtn_Click(0);
    clearHover();
    Lines->setText(QStringLiteral("0"));
    // The link writes to the window through these callbacks, which capture this. They are filled
    // in before load takes them over, and Form_Unload calls the link's unload before the window is
    // gone.
    GraphProgDisplay display;
    display.programStatus = [this](const std::string& text) { PCStatus->setText(latin1Text(text)); };
    display.programIndex = [this](const std::string& text) { ProgIndex->setText(latin1Text(text)); };
    display.tell = [this](const QString& text) { showMessage(this, text); };
    link_.load(std::move(display));
    if (!link_.viewAllowed())
        ViewCompiled->setEnabled(false);
    if (link_.pollsOnWindowTimer())
        Timer1->start();
}

void GraphicalProgrammer::Form_Unload()
{
    if (unloaded_)
        return;
    // Set before the link is unloaded, so that a nested call returns at once and Timer1_Timer no
    // longer ticks.
    unloaded_ = true;
    Timer1->stop();
    link_.unload();
}

// Qt brings the Escape key and the title bar's close button here as well as Close_Click, so the
// hold applies to them all. While hold returns true the window stays open and loaded. Once it has
// been unloaded, the link is not asked again.
void GraphicalProgrammer::done(int result)
{
    // The link may want its stops to go out first.
    if (!unloaded_ && closing_->hold(result))
        return;
    closing_->stop();
    Form_Unload();
    QDialog::done(result);
}

void GraphicalProgrammer::Close_Click() { done(QDialog::Accepted); }

// Stays silent while the program is ending, so no message box holds up the shutdown.
void GraphicalProgrammer::tell(const QString& text)
{
    if (!link_.session().reporter().programEnding())
        showMessage(this, text);
}

// ---------------------------------------------------------------- the list

int GraphicalProgrammer::rowIcon(int row) const { return iconOf_.at(size_t(row)); }

QString GraphicalProgrammer::rowText(int row) const { return PText.at(size_t(row))->text(); }

// Empties all the rows first, then fills those the current page has steps for, so rows left from a
// fuller page do not stay. It leaves the scroll bar and the hover alone; callers see to those.
void GraphicalProgrammer::RedrawPage()
{
    for (int r = 0; r < kRowsPerPage; ++r) {
        PText[r]->clear();
        ProgImage[r]->clear();
        ProgImage[r]->setFrameStyle(QFrame::NoFrame);
        iconOf_[r] = -1;
    }
    if (pages_.CurrentPage < 1)
        return;  // no page yet
    // With 12 rows to a page and 15 steps, page 2 starts at o = 12, and the loop ends at min(11,
    // 15 - 12 - 1) = 2, filling rows 0 to 2. With no steps left the limit is -1 and nothing is
    // filled.
    const int o = (pages_.CurrentPage - 1) * kRowsPerPage;
    for (int i = 0; i <= std::min(kRowsPerPage - 1, pages_.size() - o - 1); ++i) {
        const std::string& step = pages_.steps()[size_t(o + i)];
        ProgImage[i]->setFrameStyle(QFrame::Box | QFrame::Plain);
        QString shown = latin1Text(step);
        // A step separates its lines with a carriage return, which the label needs as a newline.
        // Only the shown copy changes; the step in pages_ keeps its own form.
        shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
        PText[i]->setText(shown);
        iconOf_[i] = iconForStepText(step);
        // The 40 pixel label has a frame one pixel wide, which leaves 38 for the picture.
        if (iconOf_[i] >= 0)
            ProgImage[i]->setPixmap(stepIcon(iconOf_[i], 10 * kUnitPx - 2));
    }
}

// Takes top and height in list units; a height of 0 or less hides the highlight.
void GraphicalProgrammer::showHighlight(int top, int height, const QColor& colour)
{
    if (height <= 0) {
        SelectedList->hide();
        return;
    }
    QPalette pal = SelectedList->palette();
    pal.setColor(QPalette::Window, colour);
    SelectedList->setPalette(pal);
    SelectedList->setGeometry(11 * kUnitPx, top * kUnitPx, ListPicture->width() - 11 * kUnitPx,
                              std::max(1, height * kUnitPx));
    // Kept below the row labels, whose transparent background lets the colour show behind the
    // text.
    SelectedList->lower();
    SelectedList->show();
}

void GraphicalProgrammer::ListPicture_MouseMove(double y)
{
    const ListHit hit = hitTestList(y);
    // An unchanged hit leaves the highlight as it is, even if the steps beneath have changed. That
    // is why the handlers call clearHover when another page comes up.
    if (hit.row == CurrentMajor_ && hit.gap == CurrentMinor_)
        return;
    // With n steps on the page, rows 0 to n - 1 can light up and so can gaps 0 to n, the last one
    // being the place after the final step. An empty program offers gap 0.
    const int n = pages_.rowsOnPage();
    if (hit.row >= 0 && hit.row < n)
        showHighlight(10 * hit.row + 1, 9, kRowHighlight);
    else if (hit.gap >= 0 && (hit.gap <= n || (pages_.size() == 0 && hit.gap == 0)))
        showHighlight(10 * hit.gap, 1, kInsertionBar);
    else
        showHighlight(0, 0, {});
    // Recorded even where nothing is lit, so the click handlers check for themselves that the row
    // holds a step or the gap is offered.
    CurrentMajor_ = hit.row;
    CurrentMinor_ = hit.gap;
}

void GraphicalProgrammer::clearHover() { ListPicture_MouseMove(-1); }

void GraphicalProgrammer::ProgBtn_Click(int index)
{
    SelectedSquare->move(kPaletteOrigin - 8 + kPaletteCell * (index % 4), kPaletteOrigin - 8 + kPaletteCell * (index / 4));
    SelectedSquare->lower();
    CurrentIndex_ = index;
}

void GraphicalProgrammer::syncSelector()
{
    // Setting the range or value would otherwise signal VScroll_Change, which shows a page and
    // redraws. With signals blocked, the caller has to call RedrawPage itself.
    const QSignalBlocker block(VScroll);
    VScroll->setRange(1, pages_.pageCount());
    // The bar starts at 1, while CurrentPage is below 1 as long as there is no page.
    VScroll->setValue(std::max(1, pages_.CurrentPage));
}

void GraphicalProgrammer::VScroll_Change(int value)
{
    // The highlight belongs to a row of the page being left, so it goes before the new page is
    // shown.
    clearHover();
    pages_.showPage(value);
    RedrawPage();
}

bool GraphicalProgrammer::runDialog(StepKind kind, StepValues& values)
{
    auto dialog = makeStepDialog(kind, this);
    const bool ok = dialog->showFor(values);
    // Remembered for each kind of step even when the dialog was cancelled; the next insertion or
    // edit of that kind gets these values as its previous ones.
    lastValues_[kind] = dialog->values;
    return ok;
}

void GraphicalProgrammer::ListPicture_MouseUp()
{
    // Acts only on a gap. Over a row CurrentMinor_ does not name one, and this release inserts
    // nothing.
    if (CurrentMinor_ < 0 || !pages_.gapOffered(CurrentMinor_))
        return;
    const auto kind = kindOfTool(CurrentIndex_);
    if (!kind)
        return;
    const auto last = lastValues_.find(*kind);
    StepValues values = insertDefaults(*kind, last == lastValues_.end() ? nullptr : &last->second);
    // Copied before the dialog opens: the pointer leaves the list area then, and the leave resets
    // CurrentMinor_ to no gap.
    const int gap = CurrentMinor_;
    if (!runDialog(*kind, values))
        return;
    // Inserting may bring up another page, and the hover would then point at a place on the old
    // one.
    const int page = pages_.CurrentPage;
    pages_.insertAtGap(gap, buildStepText(values, StepBuild::Insert));
    syncSelector();
    if (pages_.CurrentPage != page)
        clearHover();
    RedrawPage();
}

void GraphicalProgrammer::PText_DblClick(int index)
{
    if (CurrentIndex_ == kDeleteTool || !pages_.rowHoldsStep(index))
        return;
    const std::string text = pages_.steps()[size_t(pages_.positionOf(index))];
    // A step that is not recognised has no dialog to edit it, so the double click does nothing.
    const auto kind = recogniseStep(text);
    if (!kind)
        return;
    const auto last = lastValues_.find(*kind);
    StepValues values = readStepText(text, *kind, last == lastValues_.end() ? nullptr : &last->second);
    if (!runDialog(*kind, values))
        return;
    // The step is replaced in its place and the number of steps stays the same, so the scroll bar
    // needs no syncSelector.
    pages_.replaceRow(index, buildStepText(values, StepBuild::Edit));
    RedrawPage();
}

void GraphicalProgrammer::PText_Click(int index)
{
    if (pages_.CurrentPage < 1 || !pages_.rowHoldsStep(index) || CurrentIndex_ != kDeleteTool || CurrentMajor_ < 0)
        return;
    // The question takes the pointer: the list area's leave clears the
    // hover while it is open, so the row is the one under the pointer now.
    const int row = CurrentMajor_;
    if (askQuestion(this, QStringLiteral("Delete?"), QString(), Buttons::YesNo) != Answer::Yes)
        return;
    // Removing the last step of a page may change the current page, which is noticed by comparing
    // with this value.
    const int page = pages_.CurrentPage;
    pages_.removeRow(row);
    syncSelector();
    if (pages_.CurrentPage != page)
        clearHover();
    RedrawPage();
}

// ---------------------------------------------------------------- files

void GraphicalProgrammer::NewProg_Click()
{
    pages_.clear();
    RedrawPage();
    clearHover();
    syncSelector();
}

void GraphicalProgrammer::OpenProg_Click()
{
    const QString name = messages().openFileName(this, QStringLiteral("Open Kinovar Graphical Program"),
                                                 QStringLiteral("Kinovar Graphical Program Files (*.gpr)"), {});
    // A cancelled dialog gives an empty name. A name with an asterisk is a pattern rather than a
    // file and is passed over too.
    if (!name.isEmpty() && !name.contains(QLatin1Char('*'))) {
        if (!QFileInfo(name).isFile()) {
            tell(QStringLiteral("File ") + name + QStringLiteral(" does not exist!"));
        } else if (const auto bytes = readFileBytes(name.toStdString())) {
            // Replaces the program only once the file's bytes have been read; until then the steps
            // on screen stay.
            pages_.load(parseGprFile(*bytes));
            syncSelector();
            RedrawPage();
        }
    }
    clearHover();
}

void GraphicalProgrammer::SaveProg_Click()
{
    const QString name = messages().saveFileName(this, QStringLiteral("Save Graphical Program As"),
                                                 QStringLiteral("Kinovar Program Files (*.gpr)"), {});
    if (name.isEmpty() || name.contains(QLatin1Char('*')))
        return;
    if (writeFileBytes(name.toStdString(), gprFileBytes(pages_.steps())))
        tell(QStringLiteral("Save Done!"));
}

// ---------------------------------------------------------------- compile, download, run

void GraphicalProgrammer::Compile_Click()
{
    // Warnings are told as they come up while the text is being built, and do not stop the compile
    // by themselves. Only a generation that is not done() ends it here.
    const Generation g =
        BuildProgramText(pages_.steps(), [this](const std::string& warning) { tell(latin1Text(warning)); });
    if (!g.done()) {
        // ProgText_ and the link keep what an earlier compile gave them, which no longer matches
        // the steps. The flag makes Download_Click refuse until a later compile gets through.
        compileAbandoned_ = true;
        tell(latin1Text(g.message));
        return;
    }
    ProgText_ = g.text;
    const auto count = link_.compile(g.text);
    compileAbandoned_ = false;
    // The link may give no count; the label then keeps its previous number.
    if (count)
        Lines->setText(QString::number(*count));
    clearHover();
}

void GraphicalProgrammer::Download_Click()
{
    if (compileAbandoned_) {
        tell(QStringLiteral("The last Compile was abandoned, so the compiled program is not this one: "
                            "nothing was downloaded. Compile again first."));
        return;
    }
    link_.download();
}

void GraphicalProgrammer::ViewCompiled_Click()
{
    // The link decides whether the compiled program appears as a listing or as plain text.
    showCompiledProgram(link_.session(), this, link_.listingView() ? CompiledView::Listing : CompiledView::Text);
}

// The four control buttons only pass their command on. PCStatus and ProgIndex are written by the
// callbacks set in Form_Load, not here.
void GraphicalProgrammer::RunSAP_Click() { link_.command(ProgramCommand::Run); }
void GraphicalProgrammer::StopSAP_Click() { link_.command(ProgramCommand::Stop); }
void GraphicalProgrammer::PauseSAP_Click() { link_.command(ProgramCommand::Pause); }
void GraphicalProgrammer::ContinueSAP_Click() { link_.command(ProgramCommand::Continue); }

void GraphicalProgrammer::Timer1_Timer()
{
    // Guards against a timeout that is still delivered once the link has been unloaded.
    if (!unloaded_)
        link_.tick();
}

}  // namespace kinovar
