// The drawing set-up window's fields and the pen files.
#include "common/files/drawsetupform.h"
#include "common/files/penfiles.h"
#include "common/files/textfile.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kinovar;

TEST(DrawSetupForm, FieldsFromValuesAndLinesAsTyped)
{
    DrawSetupFields f = drawSetupFields(DrawSetup::defaults());
    EXPECT_EQ(f, (DrawSetupFields{"100", "1", "1", true, "1000", "100", "300"}));
    DrawSetup inch;
    inch.E = 2;
    inch.A = 12.5;
    EXPECT_FALSE(drawSetupFields(inch).mm);
    EXPECT_EQ(drawSetupFields(inch).XStroke, "12.5");
    EXPECT_STREQ(unitWord(false), "inch");

    f.mm = false;
    f.HSPD = "";
    f.PulseFactor = "1000";
    f.LengthFactor = "25.4";
    EXPECT_EQ(drawSetupFileLines(f),
              (std::vector<std::string>{"A100", "B100", "C1000", "D25.4", "E2", "H", "L100", "G300"}));
    // An empty speed is written as typed; reading it back gives the defaults.
    DrawSetup read = DrawSetup::zeros();
    EXPECT_TRUE(applyScreenSetupLines(drawSetupFileLines(f), read, true).has_value());
}

TEST(DrawSetupForm, RefusesAZeroScale)
{
    const DrawSetupFields good = drawSetupFields(DrawSetup::defaults());
    EXPECT_FALSE(drawSetupRefusal(good));
    struct Case {
        std::string DrawSetupFields::*field;
        const char* text;
        const char* refusal;  // nullptr: accepted
    };
    const Case cases[] = {
        {&DrawSetupFields::XStroke, "0", "Max Stroke Length can not be 0."},
        {&DrawSetupFields::PulseFactor, "0.0", "Pulses can not be 0."},
        {&DrawSetupFields::LengthFactor, "-0", "Length can not be 0."},
        {&DrawSetupFields::LengthFactor, "0.001", nullptr},
        {&DrawSetupFields::HSPD, "0", nullptr},        // speeds are not checked
        {&DrawSetupFields::PulseFactor, "abc", nullptr},  // the load falls back to defaults
    };
    for (const Case& c : cases) {
        DrawSetupFields f = good;
        f.*c.field = c.text;
        const auto refusal = drawSetupRefusal(f);
        if (c.refusal)
            EXPECT_EQ(refusal, c.refusal) << c.text;
        else
            EXPECT_FALSE(refusal) << c.text;
    }
}

TEST(PenFiles, MissingFileIsCreatedAndSavingAddsNoLines)
{
    QTemporaryDir dir;
    const std::string path = dir.path().toStdString() + "/penup.txt";
    EXPECT_EQ(loadPenFile(path), "");
    EXPECT_EQ(readFileBytes(path), "");

    // Typed without a final line end, and saved again after each load.
    ASSERT_TRUE(savePenFile(path, "DO=1\r\nDELAY=200"));
    EXPECT_EQ(readFileBytes(path), "DO=1\r\nDELAY=200\r\n");
    for (int i = 0; i < 3; ++i) {
        const std::string box = loadPenFile(path);
        EXPECT_EQ(box, "DO=1\r\nDELAY=200\r\n");
        ASSERT_TRUE(savePenFile(path, box));
    }
    EXPECT_EQ(readFileBytes(path), "DO=1\r\nDELAY=200\r\n");

    // Empty lines the operator typed stay; an empty box empties the file.
    ASSERT_TRUE(savePenFile(path, "DO=1\r\n\r\nDO=0\n"));
    EXPECT_EQ(readFileBytes(path), "DO=1\r\n\r\nDO=0\r\n");
    ASSERT_TRUE(savePenFile(path, ""));
    EXPECT_EQ(readFileBytes(path), "");
}
