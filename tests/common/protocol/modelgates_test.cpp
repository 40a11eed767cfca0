// Identification, memory probes, firmware and board gates and the About
// text, over the KQ7 family's data.
#include <gtest/gtest.h>

#include "common/protocol/modelgates.h"
#include "kq7panel/kq7models.h"

using namespace kinovar;

namespace {
const ModelProfile& kq7(const char* model) { return profileOf(kq7Family(), model); }
}  // namespace

TEST(MainGates, IdentificationAndProbes)
{
    // Model words are matched with their case: the lower-case SA reply at the end identifies
    // nothing.
    const ModelFamily& f = kq7Family();
    const MemoryProbe& probe = f.memoryProbe;
    EXPECT_EQ(identifyModel(f, "Kinovar-KQ7-QZV")->programLines, 8388607);
    EXPECT_EQ(identifyModel(f, "Kinovar-KQ7-QZV-F")->model, "KVR-KQ7-QZV-F");
    EXPECT_TRUE(identifyModel(f, "Kinovar-KQ7-ZQ8")->needsProbe);
    EXPECT_EQ(identifyModel(f, "Kinovar-KQ7-SA")->model, "KVR-KQ7-SA");
    EXPECT_FALSE(identifyModel(f, "kinovar-kq7-sa"));
    EXPECT_EQ(probe.first, "SA1784");
    // A "?" to the first probe means that line is absent, so the second probe asks lower, at 1529;
    // any other answer sends it higher, to 3229.
    EXPECT_EQ(secondProbe(probe, "?"), "SA1529");
    EXPECT_EQ(secondProbe(probe, ""), "SA3229");  // an empty line exists
    // The count is one more than the highest line that answered. Both refused leaves the floor of
    // 1275, "?" then "LINE" gives 1529 + 1 = 1530, and an empty first reply then "?" gives 1784 +
    // 1 = 1785.
    EXPECT_EQ(probedProgramLines(probe, "?", "?NO"), 1275);
    EXPECT_EQ(probedProgramLines(probe, "?", "LINE"), 1530);
    EXPECT_EQ(probedProgramLines(probe, "", "?"), 1785);
    EXPECT_EQ(probedProgramLines(probe, "X", ""), 3230);
}

TEST(MainGates, FirmwareNumber)
{
    EXPECT_EQ(firmwareFromVersionReply("V161"), 161);
    // At most three digits are read after the V, so 15599 becomes 155.
    EXPECT_EQ(firmwareFromVersionReply("V15599"), 155);
    EXPECT_EQ(firmwareFromVersionReply("V1"), 1);
    EXPECT_FALSE(firmwareFromVersionReply("Vabc"));
    EXPECT_FALSE(firmwareFromVersionReply("V"));
    EXPECT_FALSE(firmwareFromVersionReply(""));
}

TEST(MainGates, ControlGatesByModelAndFirmware)
{
    auto g = [](const char* model, int fw) { return controlGates(kq7(model), fw); };
    // The default gates are those of an SA at firmware 156. Each older SA below copies the one
    // before, so the losses add up as the firmware goes down.
    ControlGates all;
    EXPECT_EQ(g("KVR-KQ7-SA", 156), all);
    ControlGates sa155 = all;
    sa155.decel = sa155.onTheFly = false;
    EXPECT_EQ(g("KVR-KQ7-SA", 155), sa155);
    ControlGates sa150 = sa155;
    sa150.xThread = false;
    EXPECT_EQ(g("KVR-KQ7-SA", 150), sa150);
    ControlGates sa146 = sa150;
    sa146.latches = false;
    EXPECT_EQ(g("KVR-KQ7-SA", 146), sa146);

    ControlGates f104 = all;
    f104.analog = f104.view = false;
    f104.greyOutputs = true;
    EXPECT_EQ(g("KVR-KQ7-QZV-F", 104), f104);
    ControlGates f103 = f104;
    f103.decel = f103.onTheFly = false;
    EXPECT_EQ(g("KVR-KQ7-QZV-F", 103), f103);
    // Copied from f104 and not f103, so decel and onTheFly stay on. Even firmware 200 does not
    // bring back the gates this model lacks.
    ControlGates qzv = f104;
    qzv.clearSpace = false;
    EXPECT_EQ(g("KVR-KQ7-QZV", 200), qzv);

    EXPECT_FALSE(readsIdLabel(kq7("KVR-KQ7-SA"), 143));
    EXPECT_TRUE(readsIdLabel(kq7("KVR-KQ7-SA"), 144));
    EXPECT_TRUE(readsIdLabel(kq7("KVR-KQ7-QZV"), 1));
    // Reading the deceleration is a separate rule from the decel gate: QZV-F at 103 is read
    // although its gate is off there.
    EXPECT_FALSE(readsDeceleration(kq7("KVR-KQ7-SA"), 155));
    EXPECT_TRUE(readsDeceleration(kq7("KVR-KQ7-QZV-F"), 103));

    // The board rules and the memory bracket, by model.
    EXPECT_TRUE(isBoardModel(kq7Family(), "KVR-KQ7-QZV-F"));
    EXPECT_FALSE(isBoardModel(kq7Family(), "KVR-KQ7-SA"));
    // The bracket does not follow the board rule: QZV-F is a board model and still does not use
    // it.
    EXPECT_TRUE(usesSdMemoryBracket(kq7Family(), "KVR-KQ7-QZV"));
    EXPECT_FALSE(usesSdMemoryBracket(kq7Family(), "KVR-KQ7-QZV-F"));
}

TEST(MainGates, AboutText)
{
    auto about = [](const char* model, int fw) { return aboutText("147", model, kq7(model), fw); };
    const std::string head160 =
        "Software Version: 147\r\rModel: KVR-KQ7-SA\r\rFirmware Version: V160\r\r";
    EXPECT_EQ(about("KVR-KQ7-SA", 160), head160);
    // No feature list follows for this model, even at firmware 100, while an SA at 158 gets one.
    EXPECT_EQ(about("KVR-KQ7-QZV", 100),
              "Software Version: 147\r\rModel: KVR-KQ7-QZV\r\rFirmware Version: V100\r\r");
    EXPECT_EQ(about("KVR-KQ7-SA", 158),
              "Software Version: 147\r\rModel: KVR-KQ7-SA\r\rFirmware Version: V158\r\r"
              "The following GUI features are not supported by this firmware:\r"
              "\r - Standalone error polarity\r - Digital input polarity");
    const std::string t146 = about("KVR-KQ7-SA", 146);
    // Each unsupported feature starts with "\r - ", so counting that mark counts the features.
    size_t lines = 0;
    for (size_t at = t146.find("\r - "); at != std::string::npos; at = t146.find("\r - ", at + 1))
        ++lines;
    EXPECT_EQ(lines, 14u);
    EXPECT_TRUE(t146.ends_with("\r - Latch support\r - Larger radius for circular interpolation"));
}
