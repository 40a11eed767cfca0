// The main screen's start-up of both editions against the simulated 2-axis
// controller: the transcript and the gates at the firmware steps, a serial
// controller of another model, and failures on the way.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "lq7panel/startup.h"
#include "sim/core/sim.h"

using namespace kinovar;
using namespace kinovar::sim;

namespace {

using Commands = std::vector<std::string>;
using C = TwoAxisControls;

// Runs the start-up without a window: runStartup sends through a StartupIo whose send lambda notes
// each command in sent_ and passes it to a simulated controller. A test plugs in a model at a
// chosen firmware, then compares the transcript and reads gates, flags and values from the
// StartupResult. sent_ grows from run to run, so it is cleared before a further run whose commands
// are checked. Whole vectors are compared, so the order in both heads counts.
const Commands kLq7Head = {"DN", "ID", "VER", "DN", "POLX", "POLX+0", "EOX", "HSPD", "LSPD", "ACC"};
const Commands kLf3Head = {"DN", "ID", "VER", "DN", "POLX", "POLX+0", "EOX", "SSPDMX", "SSPDMY", "HSPD", "LSPD", "ACC"};

// Takes the head by value, so the shared constants stay unchanged while the extra commands go on
// the end.
Commands with(Commands a, const Commands& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

struct StepCase {
    const char* name;
    const TwoAxisEdition& edition;
    sim::ModelProfile (*model)();
    int firmware;
    Commands sent;
    C controls;
    bool decelRead;
};
void PrintTo(const StepCase& c, std::ostream* os) { *os << c.name; }

// The rows step over the gates: from LQ7 118 to 119 "DEC" joins the transcript and the second and
// fourth controls open, and 121 opens the third. The rows copy the heads during static
// initialization, so the heads must be defined above them.
const StepCase kSteps[] = {
    {"Lq7At118", lq7Edition(), &lq7Model, 118, with(kLq7Head, {"SSPDMX", "SSPDMY"}), {true, false, false, false}, false},
    {"Lq7At119", lq7Edition(), &lq7Model, 119, with(kLq7Head, {"DEC", "SSPDMX", "SSPDMY"}), {true, true, false, true}, true},
    {"Lq7At121", lq7Edition(), &lq7Model, 121, with(kLq7Head, {"DEC", "SSPDMX", "SSPDMY"}), {true, true, true, true}, true},
    {"Lf3At114", lf3Edition(), &lf3Model, 114, kLf3Head, {false, false, false, false}, false},
    {"Lf3At115", lf3Edition(), &lf3Model, 115, kLf3Head, {true, true, true, false}, false},
    {"Lf3At116", lf3Edition(), &lf3Model, 116, with(kLf3Head, {"DEC"}), {true, true, true, true}, true},
};

class Startup : public ::testing::Test {
protected:
    // The firmware goes into the profile before the device is made from it. The values stored
    // afterwards are markers for the result checks: "2000" must come back as r.high and "7" as
    // r.sspdmY.
    std::shared_ptr<SimDevice> plug(sim::ModelProfile model, int firmware)
    {
        model.firmware = firmware;
        device_ = harness_.device(model);
        device_->withState([](SimState& s) {
            s.params["HSPD"] = "2000";
            s.params["DEC"] = "450";
            s.params["SSPDMY"] = "7";
            s.values["eo.X"] = "1";
        });
        return device_;
    }
    StartupIo io(bool serial, bool usbDevice = false)
    {
        StartupIo io;
        // Noting the command before the exchange keeps a silenced one in the transcript, which is
        // why the failure test expects "VER" at the end of its list.
        io.send = [this](const std::string& c, std::string& r) {
            sent_.push_back(c);
            const SimOutcome out = device_->exchange(c);
            r = out.text;
            return out.replies ? 0 : -1;
        };
        io.hasUsbDevice = [usbDevice] { return usbDevice; };
        io.serialLink = serial;
        return io;
    }

    SimHarness harness_;
    std::shared_ptr<SimDevice> device_;
    Commands sent_;
};

class StartupSteps : public Startup, public ::testing::WithParamInterface<StepCase> {};

TEST_P(StartupSteps, TranscriptAndGates)
{
    const StepCase& c = GetParam();
    plug(c.model(), c.firmware);
    const StartupResult r = runStartup(c.edition, io(true));
    EXPECT_EQ(sent_, c.sent);
    ASSERT_TRUE(r.controls);
    EXPECT_EQ(*r.controls, c.controls);
    EXPECT_TRUE(r.panelLinkUp);
    EXPECT_TRUE(r.timerOn);
    EXPECT_FALSE(r.commError);
    EXPECT_TRUE(r.moveModeAbs);
    EXPECT_EQ(r.firmware, c.firmware);
    EXPECT_EQ(r.version, "V" + std::to_string(c.firmware));
    EXPECT_EQ(r.id, c.model().idReply);
    EXPECT_EQ(r.high, "2000");
    EXPECT_EQ(r.sspdmY, "7");
    EXPECT_EQ(r.eoxLit, true);
    // The device holds "450" at firmware 118 too, so an empty optional there shows that start-up
    // did not ask for it.
    EXPECT_EQ(r.decel, c.decelRead ? std::optional<std::string>("450") : std::nullopt);

    // On USB the start-up sends no first "DN".
    sent_.clear();
    runStartup(c.edition, io(false));
    EXPECT_EQ(sent_, Commands(c.sent.begin() + 1, c.sent.end()));
}

INSTANTIATE_TEST_SUITE_P(Editions, StartupSteps, ::testing::ValuesIn(kSteps),
                         [](const auto& info) { return std::string(info.param.name); });

// An RS-485 controller of the other edition: the screen stays dead without
// a message; LF3Panel still applies every gate.
TEST_F(Startup, SerialControllerOfAnotherModel)
{
    // Firmware 121 is as high as the highest step in kSteps, so what stays closed below is due to
    // the model and not to the firmware.
    plug(lf3Model(), 121);
    StartupResult r = runStartup(lq7Edition(), io(true));
    EXPECT_EQ(sent_, Commands{"DN"});
    EXPECT_FALSE(r.panelLinkUp);
    EXPECT_FALSE(r.timerOn);
    EXPECT_FALSE(r.commError);
    // An empty optional means no gates were applied; LF3Panel below returns a value with four
    // closed controls instead.
    EXPECT_FALSE(r.controls);
    EXPECT_TRUE(r.moveModeAbs);

    plug(lq7Model(), 121);
    sent_.clear();
    r = runStartup(lf3Edition(), io(true));
    EXPECT_EQ(sent_, Commands{"DN"});
    EXPECT_FALSE(r.panelLinkUp);
    EXPECT_FALSE(r.timerOn);
    ASSERT_TRUE(r.controls);
    EXPECT_EQ(*r.controls, (C{false, false, false, false}));
    EXPECT_TRUE(r.moveModeAbs);

    // With a device of the edition on USB, start-up goes on over the serial
    // link, but the screen's flag stays down.
    sent_.clear();
    r = runStartup(lf3Edition(), io(true, true));
    EXPECT_EQ(sent_, with(kLf3Head, {"DEC"}));
    EXPECT_FALSE(r.panelLinkUp);
}

TEST_F(Startup, FailuresEndTheStartup)
{
    for (const TwoAxisEdition* e : {&lq7Edition(), &lf3Edition()}) {
        plug(e == &lq7Edition() ? lq7Model() : lf3Model(), 121);
        device_->addFault(SimFault::silence("VER"));
        sent_.clear();
        const StartupResult r = runStartup(*e, io(false));
        EXPECT_EQ(sent_, (Commands{"ID", "VER"})) << e->programName;
        EXPECT_TRUE(r.commError);
        EXPECT_FALSE(r.panelLinkUp);
        EXPECT_FALSE(r.timerOn);
        EXPECT_FALSE(r.controls);
        EXPECT_FALSE(r.moveModeAbs);
        // "ID" was answered before "VER" fell silent, so its reply stays in the result of a failed
        // start-up.
        EXPECT_EQ(r.id, device_->model().idReply);
    }
    // "POLX+" is not judged.
    plug(lq7Model(), 121);
    device_->addFault(SimFault::silence("POLX+"));
    sent_.clear();
    EXPECT_FALSE(runStartup(lq7Edition(), io(false)).commError);
    // A polarity reply holding a line break is not sent back.
    plug(lq7Model(), 121);
    device_->addFault(SimFault::refusal("POLX", "5\nSTORE"));
    sent_.clear();
    runStartup(lq7Edition(), io(false));
    // Sent back unchanged, the reply would become "POLX+5" followed by "STORE" on a line of its
    // own.
    EXPECT_EQ(std::count_if(sent_.begin(), sent_.end(), [](const std::string& c) { return c.starts_with("POLX+"); }), 0);

    // LF3Panel: a failed "DEC" leaves the timer on and "Move Mode" as it was.
    plug(lf3Model(), 116);
    // "DEC" is the last command LF3Panel sends at 116, so the controls are already decided when it
    // fails.
    device_->addFault(SimFault::silence("DEC"));
    const StartupResult r = runStartup(lf3Edition(), io(false));
    EXPECT_TRUE(r.commError);
    EXPECT_FALSE(r.panelLinkUp);
    EXPECT_TRUE(r.timerOn);
    EXPECT_TRUE(r.controls);
    EXPECT_FALSE(r.moveModeAbs);
}

}  // namespace
