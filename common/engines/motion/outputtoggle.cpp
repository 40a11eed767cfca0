/*
 * Flips one output by reading its group's mask, changing a single bit and writing the mask back,
 * so the other outputs keep the state the read reported. toggleOutput runs guard, read, bit
 * arithmetic and write in that order and returns at the first step that does not succeed. Nothing
 * is kept between clicks. outputSwitchCommand builds text for a route that needs no read.
 */
#include "common/engines/motion/outputtoggle.h"

#include "common/engines/session/stopbatch.h"
#include "common/protocol/statusdecode.h"
#include "common/util/bits.h"

namespace kinovar {

int32_t outputBit(int output) { return int32_t{1} << (output - 1); }
int32_t outputClearMask(int output) { return 255 - outputBit(output); }

int32_t toggledMask(int32_t mask, int output)
{
    // With mask 5, output 3 has bit 4, which is set, so 5 and 251 gives 1; output 2 has bit 2,
    // which is clear, so 5 or 2 gives 7.
    const int32_t bit = outputBit(output);
    if (BitAnd(mask, bit) != 0)
        return BitAnd(mask, outputClearMask(output));
    return BitOr(mask, bit);
}

bool outputToggleAllowed(const ModelProfile& model, OutputGroup group, int output)
{
    const int count = group == OutputGroup::Digital ? 8 : 4;
    if (output < 1 || output > count)
        return false;
    return !(group == OutputGroup::Digital && output >= 5 && model.boardModel);
}

std::string outputSwitchCommand(OutputGroup group, int output, bool lit)
{
    return (group == OutputGroup::Digital ? "DO" : "EO") + std::to_string(output) + (lit ? "=0" : "=1");
}

ToggleResult toggleOutput(const SendFn& send, const ModelProfile& model, OutputGroup group, int output,
                          std::string* refusal)
{
    if (!outputToggleAllowed(model, group, output))
        return ToggleResult::NotAllowed;
    // The commands are fixed and short: every link carries them.
    const auto refused = [&](const std::string& command, const std::string& reply) {
        if (refusal)
            *refusal = refusalText(command, reply);
        return ToggleResult::Refused;
    };
    const std::string read = group == OutputGroup::Digital ? "DO" : "EO";
    std::string reply;
    if (send(read, reply) < 0)
        return ToggleResult::Failed;
    if (isRefusal(reply))
        return refused(read, reply);
    const auto mask = replyInteger(reply);
    if (!mask)
        return ToggleResult::Unreadable;
    const std::string write = read + "=" + std::to_string(toggledMask(*mask, output));
    // Emptied so that the refusal test below cannot see the mask text left from the read.
    reply.clear();
    if (send(write, reply) < 0)
        return ToggleResult::Failed;
    if (isRefusal(reply))
        return refused(write, reply);
    return ToggleResult::Written;
}

}  // namespace kinovar
