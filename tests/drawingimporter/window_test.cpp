// DrawingImporter's progress window in process: its controls, the Cancel
// button and the close box (neither stops the run) and a whole conversion
// driven by its own timer.
#include "common/files/textfile.h"
#include "drawingimporter/savedrawconfiguration.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include "uitest.h"

using namespace kinovar;

namespace {

QApplication& app() { return test::testApplication(); }

}  // namespace

TEST(SaveDrawConfigurationWindow, CancelAndCloseBoxDoNotStopTheRun)
{
    app();
    QTemporaryDir dir;
    const std::string folder = dir.path().toStdString();
    ASSERT_TRUE(writeFileBytes(folder + "/screensetup.txt", "A100\r\nC1\r\nD1\r\nH1\r\nL1\r\nG1\r\n"));
    ASSERT_TRUE(writeFileBytes(folder + "/d.dxf", "LINE\r\n10\r\n0\r\n20\r\n0\r\n11\r\n1\r\n21\r\n1\r\n"));
    ASSERT_TRUE(writeFileBytes(folder + "/drawhelper_setup.txt", "FIL:" + folder + "/d.dxf\r\n"));
    // An earlier run's program must not survive a closed window.
    ASSERT_TRUE(writeFileBytes(folder + "/DXFConversionOut.prg", "old\r\n"));

    SaveDrawConfiguration window(folder);
    window.show();
    EXPECT_EQ(window.windowTitle(), "DXF Converter");
    EXPECT_NE(window.findChild<QLabel*>("label"), nullptr);
    EXPECT_NE(window.findChild<QProgressBar*>("Progress"), nullptr);
    auto* cancel = window.findChild<QPushButton*>("Cancel");
    ASSERT_NE(cancel, nullptr);
    EXPECT_EQ(cancel->text(), "Cancel");

    // Before the first tick: Cancel and the close box change nothing.
    cancel->click();
    EXPECT_FALSE(window.close());
    EXPECT_TRUE(window.isVisible());

    // Also while the run goes on; a guard ends the loop should it hang.
    QTimer::singleShot(0, &window, [&] {
        cancel->click();
        window.close();
    });
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    guard.start(30000);
    EXPECT_EQ(app().exec(), 0);
    EXPECT_TRUE(window.conversion().finished());
    EXPECT_FALSE(window.isVisible());

    const auto out = readTextLines(folder + "/DXFConversionOut.prg");
    ASSERT_TRUE(out);
    ASSERT_GT(out->size(), 8u);
    EXPECT_EQ((*out)[6], "X0Y0");
    EXPECT_EQ((*out)[8], "X1Y1");
}
