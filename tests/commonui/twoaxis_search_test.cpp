// The start window and the port search on the data of another family than
// KQ7: the LQ7 edition of the 2-axis family, against simulated controllers of both
// families on pseudo-terminals. Only the family's own controller is taken.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <ostream>

#include "common/engines/session/devicesession.h"
#include "commonui/commtype.h"
#include "commonui/messageservice.h"
#include "commonui/panelapp.h"
#include "commonui/programend.h"
#include "commonui/searchcom.h"
#include "commonui/windowreporter.h"
#include "sim/core/sim.h"
#include "lq7panel/twoaxisedition.h"
#include "uitest.h"

using namespace kinovar;
using namespace kinovar::sim;

namespace {

struct SearchCase {
    const char* name;
    const char* button;
    QStringList shown;
    QStringList lists;  // port, baud, ID after the search
};

void PrintTo(const SearchCase& c, std::ostream* os) { *os << c.name; }

// Port 2 (9600) holds a KQ7 as device "00", the first ID the search asks at
// the first baud rate. Port 5 (38400) is a bus with a KQ7 as "02" and the
// 2-axis controller as "03": the search meets the KQ7s first on both ports.
const SearchCase kCases[] = {
    {"Search", "SearchQDL", {"KVR-LQ7-SA Found on Port:5 Baud:38400 ID:03"}, {"COM5", "38400", "03"}},
    {"SearchAll", "SearchAllQDL", {"Found on Com Port:5 Baud:38400 ID:03\r\n"}, {"COM1", "9600", "01"}},
};

class TwoAxisSearch : public ::testing::TestWithParam<SearchCase> {
protected:
    void SetUp() override
    {
        session_.setExeFolder(QString::fromStdString(sim_.tempDir()) + "/EXE");
        test::beginWindowCase(messages_);
    }
    void TearDown() override { test::endWindowCase(); }

    QStringList lists(CommType& w) const
    {
        QStringList out;
        for (const char* name : {"combo", "baudCom", "DeviceIDCombo"})
            out << w.findChild<QComboBox*>(name)->currentText();
        return out;
    }

    // The scanner runs modally; its timer is made to tick as fast as the
    // event loop allows once it is up.
    void search(CommType& w, const char* button)
    {
        bool scannerSeen = false;
        test::whenModal([&scannerSeen](QWidget* modal) {
            auto* scanner = qobject_cast<SearchCom*>(modal);
            if (!scanner)
                return;
            scannerSeen = true;
            scanner->findChild<QTimer*>("StatusTimer")->setInterval(1);
        });
        auto* b = w.findChild<QPushButton*>(button);
        ASSERT_TRUE(b) << button;
        b->click();
        EXPECT_TRUE(scannerSeen);
    }

    SimHarness sim_;
    test::RecordingMessages messages_;
    WindowReporter reporter_;
    DeviceSession session_{reporter_, SessionPolicies{}};
    const ModelFamily& family_ = lq7Edition().family;
    PanelApp app_{session_, family_, QStringLiteral("7"), QString::fromStdString(family_.models.at(0).modelName),
                  [](QWidget* owner) -> QDialog* { return new QDialog(owner); }};
};

INSTANTIATE_TEST_SUITE_P(Buttons, TwoAxisSearch, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

TEST_P(TwoAxisSearch, FindsOnlyTheFamilysController)
{
    const SearchCase& c = GetParam();
    auto kq7Alone = sim_.device(kq7Model(), "00");
    auto kq7OnBus = sim_.device(kq7Model(), "02");
    auto lq7 = sim_.device(lq7Model(), "03");
    const std::string appFolder = sim_.tempDir();
    sim_.serialOnComPort(appFolder, 2, 9600, kq7Alone);
    SimSerialLine& bus = sim_.serialOnComPort(appFolder, 5, 38400, kq7OnBus);
    bus.attach(lq7);

    CommType w(app_);
    EXPECT_EQ(w.windowTitle(), "KVR LQ7 Series GUI");
    EXPECT_EQ(w.findChild<QLabel*>("Label1")->text(), "LQ7 Series Software");
    search(w, c.button);

    EXPECT_EQ(messages_.shown, c.shown);
    EXPECT_EQ(lists(w), c.lists);

    // Both KQ7s were asked and answered with their own model word: they were
    // reached and passed over, not merely out of the search's way.
    const auto events = sim_.transcript().events();
    auto answeredDn = [&](const std::string& device, const std::string& reply) {
        return std::any_of(events.begin(), events.end(), [&](const SimEvent& e) {
            return e.kind == EventKind::Exchange && e.device == device && e.command == "DN" && e.reply == reply;
        });
    };
    EXPECT_TRUE(answeredDn("00", "KQ700")) << sim_.transcript().dump();
    EXPECT_TRUE(answeredDn("02", "KQ702")) << sim_.transcript().dump();
    EXPECT_TRUE(answeredDn("03", "LQ703")) << sim_.transcript().dump();

    // The search only moves the lists: the link is not chosen.
    EXPECT_EQ(session_.LinkType, DeviceSession::LinkNone);
    EXPECT_FALSE(session_.hasLink());
}
