/*
 * Builds the LQ7 family as plain data: its names, one model and the poll schedule. The family is
 * made once and handed out by reference, so callers share one constant object.
 */
#include "twoaxis_profile.h"

namespace kinovar::test {

namespace {

ModelFamily makeTwoAxisFamily()
{
    ModelFamily f;
    f.modelWord = "LQ7";
    f.windowTitle = "KVR LQ7 Series GUI";
    f.seriesTitle = "LQ7 Series Software";
    f.axisLetters = "XY";

    ModelProfile sa;
    sa.modelName = "KVR-LQ7-SA";
    sa.idReplies = {"Kinovar-LQ7-SA"};
    sa.programLines = 1275;
    sa.poll = {kAnyFirmware, 2, true, 8};
    f.models = {sa};
    // A controller whose model is not listed is polled like the SA.
    f.unlistedModel.poll = sa.poll;
    f.stopList = {"SR0=0", "SR1=0"};

    // A four-step rotation: the analog inputs in step 3, the I/O in step 4.
    using D = StatusDecoder;
    using R = PollRepeat;
    f.pollSchedule = {
        {0, {{"SLS%", D::Holdtrue}, {"DX%", D::Delta}}, R::PerAxis, true, true},
        {0, {{"SYN%S", D::Sync}}, R::PerAxis, false, true},
        {0, {{"PP", D::Position}, {"PE", D::Encoder}, {"PS", D::Speed}, {"MST", D::MotorStatus}},
         R::Once, false, true},
        {1, {{"TR", D::Tr}}, R::Once, false, true},
        {2, {{"SPC", D::ProgramIndex}, {"SASTAT", D::ProgramStatus}}, R::Once, false, true},
        {3, {{"AI%", D::Analog}}, R::PerAnalogInput, false, true},
        {4, {{"EO", D::EnableOutputs}, {"DI", D::DigitalInputs}, {"DO", D::DigitalOutputs}},
         R::Once, false, false},
    };
    // Must match the highest step number in the schedule above, here 4 for the I/O entry.
    f.slowSteps = 4;
    return f;
}

}  // namespace

const ModelFamily& twoAxisFamily()
{
    // Built on the first call and kept until the program ends, so references to it stay valid.
    static const ModelFamily family = makeTwoAxisFamily();
    return family;
}

}  // namespace kinovar::test
