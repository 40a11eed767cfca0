/*
 * Checks the opcode table that forModel builds from a model name and a firmware number. The table
 * tests walk the rows of kBranches, asking which slots a branch fills and under which opcode
 * number, so a branch without a row there escapes those loops. An unfilled slot reads as an empty
 * string, which differs from the valid opcode "0". The remaining tests pin single opcodes, the
 * firmware limits and the predicates that sort model names into families.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "progtranslator/models/model_table.h"

namespace kinovar {
namespace {

// The model and firmware are the input to forModel; the branch is the name the resulting table
// must report.
struct BranchModel {
    const char* branch;
    const char* model;
    int firmware;
};

// The firmware matters where one model has two rows: KVR-KQ7-SA gives KQ7 at 0 and KQ7+ at 156,
// KVR-KN7-SA gives KN7 at 217 and KN7+ at 218. KVR-LF3-SA has no row of its own, because
// BranchDetails compares it with KVR-LQ7-SA slot by slot.
const BranchModel kBranches[] = {
    {"KQ7", "KVR-KQ7-SA", 0},         {"KQ7+", "KVR-KQ7-SA", 156},   {"QZV", "KVR-KQ7-QZV-F", 0},
    {"KN7", "KVR-KN7-SA", 217},       {"KN7+", "KVR-KN7-SA", 218},   {"KW9", "KVR-KW9-SA", 0},
    {"LQ7/LF3", "KVR-LQ7-SA", 0},     {"HP5", "TRB-HP5", 0},         {"HZ3", "TRB-HZ3", 0},
    {"TRB-ETH", "TRB-ETH-E", 0},      {"HZ2", "TRB-HZ2", 0},         {"HP6", "TRB-HP6-CNV", 0},
    {"R11", "QDL-R-SA-11", 0},        {"R17", "QDL-R-SA-17/23", 0},  {"GV8", "QDL-GV8", 0},
    {"QDL-ETH", "QDL-ETH", 0},        {"W-SA", "QDL-W-SA", 0},
};

// The form belongs in the key because one name can have several slots, such as PWM:o, PWM:n and
// PWM:v. The cast indexes the array directly, so the SlotForm values must run from 0 to 3 in this
// order.
std::string slotText(const OpcodeSlot& s)
{
    static const char* forms[] = {"p", "o", "n", "v"};
    return s.name + ":" + forms[static_cast<int>(s.form)];
}

// Starts with the set of all slots and erases what each branch fills; what remains is a slot that
// no branch uses. The set drops duplicates, so its size of 295 also proves that no name and form
// pair occurs twice.
TEST(ModelTable, HasAllSlotsAndEachIsUsedByABranch)
{
    const auto& all = OpcodeTable::allSlots();
    EXPECT_EQ(all.size(), 295u);
    std::set<std::string> unused;
    for (const auto& s : all)
        unused.insert(slotText(s));
    EXPECT_EQ(unused.size(), 295u) << "slot names must be unique";
    for (const auto& b : kBranches) {
        const auto t = OpcodeTable::forModel(b.model, b.firmware);
        EXPECT_EQ(t.branch, b.branch);
        for (const auto& s : t.filledSlots())
            unused.erase(slotText(s));
    }
    // Reading the first element is valid here because the message is only built when the check
    // fails, and then the set is not empty.
    EXPECT_TRUE(unused.empty()) << "never filled: " << *unused.begin();
}

// Within a branch a number names one slot, except for the listed cases.
TEST(ModelTable, NumbersAreUniqueWithinABranchExceptTheKnownSharedOnes)
{
    // Keyed by branch, then opcode number, giving the complete set of slots that may share that
    // number.
    const std::map<std::string, std::map<std::string, std::set<std::string>>> allowed = {
        {"QZV",
         {{"20", {"PWM:o", "JOYTOL:v"}}, {"21", {"PWM:n", "JOYNO:n"}}, {"22", {"PWM:v", "JOYNO:v"}}}},
        {"KN7", {{"94", {"LTP:o", "TOC:n"}}}},
        {"KN7+", {{"94", {"LTP:o", "TOC:n"}}}},
        {"HZ3",
         {{"62", {"CPAR1:n", "EO<n>:o"}}, {"63", {"CPAR2:n", "EO<n>:n"}}, {"64", {"CPAR3:n", "EO<n>:v"}}}},
        {"R11", {{"62", {"EO<n>:o", "DL:o"}}, {"63", {"EO<n>:n", "DL:n"}}, {"64", {"EO<n>:v", "DL:v"}}}},
    };
    for (const auto& b : kBranches) {
        const auto t = OpcodeTable::forModel(b.model, b.firmware);
        std::map<std::string, std::set<std::string>> byNumber;
        for (const auto& s : t.filledSlots())
            byNumber[t.get(s.name, s.form)].insert(slotText(s));
        for (const auto& [number, slots] : byNumber) {
            if (slots.size() < 2)
                continue;
            auto br = allowed.find(b.branch);
            // The sets must be equal, so a third slot on number 94 of KN7 fails as well as a new
            // pair. A listed pair that stops sharing its number goes unreported, because numbers
            // with a single slot are skipped above.
            const bool ok = br != allowed.end() && br->second.count(number) && br->second.at(number) == slots;
            std::string names;
            for (const auto& s : slots)
                names += s + " ";
            EXPECT_TRUE(ok) << b.branch << " number " << number << " shared by " << names;
        }
    }
}

// The firmware number selects a different set of slots for the same model. KQ7 has HOMEX+ as 95
// and no HOME; at 156 HOME is 241 and HOMEX+ is empty. The pair 217 and 218 pins the exact step
// for KN7.
TEST(ModelTable, FirmwareGates)
{
    const auto kq7 = OpcodeTable::forModel("KVR-KQ7-SA", 0);
    EXPECT_EQ(kq7.get("HOMEX+"), "95");
    EXPECT_EQ(kq7.number("DEC"), "");
    EXPECT_EQ(kq7.get("HOME"), "");
    EXPECT_EQ(kq7.combinedHomeOpcode, 0);

    const auto kq7p = OpcodeTable::forModel("KVR-KQ7-SA", 156);
    EXPECT_EQ(kq7p.number("DEC"), "96");
    EXPECT_EQ(kq7p.get("HOME"), "241");
    EXPECT_EQ(kq7p.get("HOMEX+"), "");
    EXPECT_EQ(kq7p.get("ZHOMEX+"), "");
    EXPECT_EQ(kq7p.number("DN"), "206");
    EXPECT_EQ(kq7p.combinedHomeOpcode, -1);

    EXPECT_EQ(OpcodeTable::forModel("KVR-KN7-SA", 217).branch, "KN7");
    const auto kn7p = OpcodeTable::forModel("KVR-KN7-SA", 218);
    EXPECT_EQ(kn7p.branch, "KN7+");
    EXPECT_EQ(kn7p.get("HOME"), "120");
    EXPECT_EQ(kn7p.variable("DECU"), "241");
    EXPECT_EQ(kn7p.number("DN"), "");
}

// Model names match exactly: lower case or a trailing blank is enough to miss. The result is an
// empty table, not an error, and ABORT tells the two apart, being "0" in every row of kBranches
// and "" here.
TEST(ModelTable, UnknownModelsFillNothing)
{
    for (const char* m : {"kvr-kq7-sa", "", "KVR-KQ7-SA ", "KVR-XYZ"}) {
        const auto t = OpcodeTable::forModel(m, 200);
        EXPECT_TRUE(t.filledSlots().empty()) << m;
        EXPECT_EQ(t.get("ABORT"), "") << m;
        EXPECT_EQ(t.combinedHomeOpcode, -1);
    }
}

TEST(ModelTable, BoardModelWithoutSuffixIsTheQzvBranch)
{
    const auto plain = OpcodeTable::forModel("KVR-KQ7-QZV", 0);
    const auto f = OpcodeTable::forModel("KVR-KQ7-QZV-F", 0);
    EXPECT_EQ(plain.branch, "QZV");
    EXPECT_EQ(plain.filledSlots().size(), f.filledSlots().size());
    EXPECT_EQ(plain.number("PWM"), "21");
    EXPECT_TRUE(UsesCompiledImage("KVR-KQ7-QZV"));
    EXPECT_TRUE(IsFourAxisModel("KVR-KQ7-QZV"));
}

TEST(ModelTable, BranchDetails)
{
    const auto lq7 = OpcodeTable::forModel("KVR-LQ7-SA", 0);
    const auto lf3 = OpcodeTable::forModel("KVR-LF3-SA", 0);
    // The loop below only walks the slots of lq7, so without equal sizes an additional slot in lf3
    // would pass unnoticed.
    ASSERT_EQ(lq7.filledSlots().size(), lf3.filledSlots().size());
    for (const auto& s : lq7.filledSlots())
        EXPECT_EQ(lq7.get(s.name, s.form), lf3.get(s.name, s.form)) << s.name;
    EXPECT_EQ(lq7.get("SL"), "251");
    EXPECT_EQ(lq7.number("DECY"), "87");

    EXPECT_EQ(OpcodeTable::forModel("TRB-HZ3", 0).number("KPAR4"), "255");
    EXPECT_EQ(OpcodeTable::forModel("TRB-HZ3", 0).number("JOYENA"), "213");
    EXPECT_EQ(OpcodeTable::forModel("TRB-HZ3", 0).number("JOYENA2"), "214");
    EXPECT_EQ(OpcodeTable::forModel("QDL-W-SA", 0).number("DRVIT"), "90");
    EXPECT_EQ(OpcodeTable::forModel("QDL-W-SA", 0).variable("DRVIT"), "91");
    EXPECT_EQ(OpcodeTable::forModel("TRB-HP6-CNV", 0).number("LSPD"), "86");
    EXPECT_EQ(OpcodeTable::forModel("TRB-HP6-CNV", 0).variable("DN"), "");
    EXPECT_EQ(OpcodeTable::forModel("KVR-KW9-SA", 0).get("HLHOMEY-"), "234");
    EXPECT_EQ(OpcodeTable::forModel("KVR-KW9-SA", 0).operand("MIOU"), "254");
    for (const auto& b : kBranches) {
        const auto t = OpcodeTable::forModel(b.model, b.firmware);
        // Comparing two truth values checks both directions: R11 must have the slot and every
        // other row must lack it.
        EXPECT_EQ(t.has("DL", SlotForm::Number), std::string(b.branch) == "R11") << b.branch;
        EXPECT_EQ(t.has("T", SlotForm::Number), std::string(b.branch) == "HP5") << b.branch;
        EXPECT_EQ(t.get("ABORT"), "0") << b.branch;
    }
}

TEST(ModelTable, FamilyPredicates)
{
    EXPECT_TRUE(IsFourAxisModel("KVR-KQ7-QZV-S"));
    EXPECT_FALSE(IsFourAxisModel("KVR-KQ7-QZV-T"));
    EXPECT_TRUE(IsTwoAxisModel("KVR-LF3-SA"));
    EXPECT_TRUE(IsKW9Model("KVR-KW9-SA"));
    EXPECT_TRUE(IsSingleAxisModel("TRB-ETH-E"));
    EXPECT_TRUE(IsOtherSingleAxisModel("QDL-W-SA"));
    for (const auto& b : kBranches) {
        const std::string m = b.model;
        // Adding the truth values counts the families that claim the model. A sum of 0 would mean
        // an unclassified model and 2 an overlap; both fail.
        const int families = IsFourAxisModel(m) + IsTwoAxisModel(m) + IsKW9Model(m) + IsSingleAxisModel(m) +
                             IsOtherSingleAxisModel(m);
        EXPECT_EQ(families, 1) << m;
    }
    EXPECT_FALSE(IsFourAxisModel("kvr-kq7-sa"));
}

}  // namespace
}  // namespace kinovar
