// Output masks and the board models' rule.
#include <gtest/gtest.h>

#include "common/engines/motion/outputtoggle.h"
#include "kq7panel/kq7models.h"
#include "tests/common/engines/scriptedsend.h"

using namespace kinovar;
using test::Script;

namespace {
const ModelProfile& kq7(const char* model) { return profileOf(kq7Family(), model); }
}  // namespace

TEST(MainOutputs, MasksAndBoardModels)
{
    // Output n is bit n-1, so output 3 has weight 4: set in 5 (binary 101), it is cleared, leaving
    // 1.
    EXPECT_EQ(toggledMask(5, 3), 1);
    EXPECT_EQ(toggledMask(5, 2), 7);
    EXPECT_EQ(toggledMask(0, 4), 8);
    EXPECT_EQ(toggledMask(300, 1), 301);
    // Clearing keeps just the low eight bits: 301 & 254 is 44, whereas setting bit 1 in 300 above
    // kept the higher bits.
    EXPECT_EQ(toggledMask(301, 1), 44);
    EXPECT_EQ(outputClearMask(8), 127);
    EXPECT_FALSE(outputToggleAllowed(kq7("KVR-KQ7-QZV"), OutputGroup::Digital, 5));
    EXPECT_TRUE(outputToggleAllowed(kq7("KVR-KQ7-QZV-F"), OutputGroup::Digital, 4));
    EXPECT_FALSE(outputToggleAllowed(kq7("KVR-KQ7-SA"), OutputGroup::Enable, 5));

    Script s;
    s.replies["DO"] = "oops";
    EXPECT_EQ(toggleOutput(s.fn(), kq7("KVR-KQ7-SA"), OutputGroup::Digital, 1), ToggleResult::Unreadable);
    // The read is the sole command sent: with no number to toggle, no mask is written.
    EXPECT_EQ(s.sent, (std::vector<std::string>{"DO"}));

    // A failed read writes nothing; a failed write is a failure too.
    s.sent.clear();
    s.replies["EO"] = "!";
    EXPECT_EQ(toggleOutput(s.fn(), kq7("KVR-KQ7-SA"), OutputGroup::Enable, 2), ToggleResult::Failed);
    EXPECT_EQ(s.sent, (std::vector<std::string>{"EO"}));
    s.replies["DO"] = "5";
    // Toggling output 3 in the read value 5 gives 1, so this key must match that write for the
    // failure to occur there.
    s.replies["DO=1"] = "!";
    EXPECT_EQ(toggleOutput(s.fn(), kq7("KVR-KQ7-SA"), OutputGroup::Digital, 3), ToggleResult::Failed);
}
