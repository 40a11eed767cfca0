// The controls that both program-builder windows of KQ7Panel must show,
// looked for in the shown windows: the Close button, which a real click
// makes unload the window and release the port, and the captions of the DXF
// screen's limit and home lamps.
#include "prog_fixture.h"

#include <QSerialPort>
#include <QTest>

#include "common/engines/builders/builderlink.h"
#include "commonui/graphicalprogrammer.h"
#include "kq7panel/dxf/dxfconverter.h"
#include "kq7panel/kq7models.h"

using namespace kinovar;
using namespace kinovar::sim;
using namespace kinovar::test;

namespace {

enum class Builder { DxfScreen, GraphicalProgrammer };

struct ControlCase {
    const char* name;
    Builder window;
    const char* caption;  // a label over `control`; nullptr: the Close button
    const char* control;
};

class BuilderWindows : public ProgramScreenTest {};

TEST_F(BuilderWindows, ShowTheirControls)
{
    plug(kq7Model(1275), Via::Serial);
    writeFile("screensetup.txt", "A100\r\nB100\r\nC1\r\nD1\r\nE1\r\nH1000\r\nL100\r\nG300\r\n");
    const ControlCase cases[] = {
        {"DXF screen: +L over the X limit lamp", Builder::DxfScreen, "+L", "PLimX"},
        {"DXF screen: H over the X home lamp", Builder::DxfScreen, "H", "HomeX"},
        {"DXF screen: -L over the X limit lamp", Builder::DxfScreen, "-L", "NLimX"},
        {"DXF screen: Close", Builder::DxfScreen, nullptr, nullptr},
        {"graphical programmer: Close", Builder::GraphicalProgrammer, nullptr, nullptr},
    };
    for (const ControlCase& c : cases) {
        SCOPED_TRACE(c.name);
        const bool dxf = c.window == Builder::DxfScreen;
        BuilderLink link(session_, kq7Family(), dxf ? kq7DxfScreenLink() : kq7GraphicalProgrammerLink());
        std::unique_ptr<QDialog> window;
        if (dxf)
            window = std::make_unique<DXFConverter>(link);
        else
            window = std::make_unique<GraphicalProgrammer>(link);
        window->findChild<QTimer*>("Timer1")->stop();
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        ASSERT_TRUE(session_.serialPort() && session_.serialPort()->isOpen());
        if (c.caption) {
            EXPECT_EQ(captionProblem(window.get(), QString::fromLatin1(c.caption),
                                     window->findChild<QWidget*>(QString::fromLatin1(c.control))),
                      "");
            continue;
        }
        auto* close = window->findChild<QPushButton*>("Close");
        ASSERT_TRUE(close);
        EXPECT_EQ(close->text(), "Close");
        QTest::mouseClick(close, Qt::LeftButton);
        EXPECT_FALSE(window->isVisible());
        EXPECT_TRUE(session_.PollingSuspended);
        EXPECT_FALSE(session_.serialPort()->isOpen()) << "the window's port is released";
    }
}

}  // namespace
