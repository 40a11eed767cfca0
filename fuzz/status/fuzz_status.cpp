// The main screen's reading of controller replies. The first byte picks
// the mode; replies are the rest split at CR:
//   0  single replies through decodeStatus: each reply's first byte picks
//      the decoder and the axis or input, over a layout the second byte
//      picks (1 to 4 axes, 0 to 8 DO lamps);
//   1  whole poll passes of the KQ7 family's schedule for a model and
//      firmware, a reply beginning with byte 1 being a failed exchange;
//   2  the "ID" reply and the memory probe's two replies.
#include "common/engines/polling/statuspoll.h"
#include "common/protocol/modelprofile.h"
#include "common/protocol/statusdecode.h"
#include "fuzz/support/fuzz_input.h"
#include "kq7panel/kq7models.h"

#include <array>
#include <cstdint>
#include <set>
#include <string>

using namespace kinovar;
using fuzz::require;

namespace {

constexpr StatusDecoder kDecoders[] = {
    StatusDecoder::Holdtrue,     StatusDecoder::Delta,         StatusDecoder::Sync,
    StatusDecoder::Position,     StatusDecoder::Encoder,       StatusDecoder::Speed,
    StatusDecoder::MotorStatus,  StatusDecoder::Tr,            StatusDecoder::ProgramIndex,
    StatusDecoder::ProgramStatus, StatusDecoder::Analog,       StatusDecoder::EnableOutputs,
    StatusDecoder::DigitalInputs, StatusDecoder::DigitalOutputs,
};

template <typename T, size_t N>
bool paintedFrom(const std::array<std::optional<T>, N>& boxes, size_t from)
{
    for (size_t i = from; i < N; ++i)
        if (boxes[i])
            return true;
    return false;
}

// What the screen can be asked to show.
void checkSnapshot(const StatusSnapshot& s, const StatusLayout& layout)
{
    static const std::set<std::string> holdtrue = {"IDLE",      "MOVING",      "CORRECTING", "STOPPING",
                                                   "ABORTING",  "JOGGING",     "HOMING",     "ZHOMING",
                                                   "ERR-RANGE", "ERR-ATTEMPT", "ERR-STALL",  "ERR-LIMIT",
                                                   "NA"};
    static const std::set<std::string> sync = {"OFF", "WAITING", "TRIGGERED", ""};
    static const std::set<std::string> program = {"Idle", "Running", "Paused", "Errored"};
    static const std::set<std::string> motor = {"Accelerating", "Decelerating", "Constant", "+LimError",
                                                "-LimError",    "AlarmError",   "Idle"};
    const size_t axes = static_cast<size_t>(layout.axes);
    for (size_t a = 0; a < kMaxAxes; ++a) {
        if (s.holdtrue[a])
            require(holdtrue.count(*s.holdtrue[a]) == 1);
        if (s.sync[a])
            require(sync.count(*s.sync[a]) == 1);
        if (s.motor[a])
            require(motor.count(s.motor[a]->text) == 1);
    }
    if (s.programStatus)
        require(program.count(*s.programStatus) == 1);
    // Nothing is painted for an axis or lamp the layout does not have.
    require(!paintedFrom(s.holdtrue, axes) && !paintedFrom(s.delta, axes) && !paintedFrom(s.sync, axes) &&
            !paintedFrom(s.position, axes) && !paintedFrom(s.encoder, axes) && !paintedFrom(s.speed, axes) &&
            !paintedFrom(s.motor, axes));
    require(!paintedFrom(s.digitalOutput, static_cast<size_t>(layout.digitalOutputs)));
}

void singleReplies(fuzz::Input& in)
{
    const uint8_t shape = in.byte();
    const StatusLayout layout{1 + shape % kMaxAxes, (shape >> 2) % 9};
    StatusSnapshot snap;
    while (!in.empty()) {
        const uint8_t choice = in.byte();
        const StatusDecoder decoder = kDecoders[choice % std::size(kDecoders)];
        const int index = static_cast<int>(choice / std::size(kDecoders)) % 11 - 1;  // -1 .. 9
        decodeStatus(decoder, index, in.until('\r'), layout, snap);
    }
    checkSnapshot(snap, layout);
}

void pollPasses(fuzz::Input& in)
{
    const ModelFamily& family = kq7Family();
    const char* const models[] = {kModelKQ7SA, kModelKQ7QZV, kModelKQ7QZVF, "KVR-KQ7-QZV-T", ""};
    const char* model = models[in.pick(std::size(models))];
    const int32_t firmware = in.byte() * 2;  // both sides of every gate
    const PollSchedule schedule = buildPollSchedule(family, model, firmware);
    size_t longestStep = 0;
    for (const auto& step : schedule.slow)
        longestStep = std::max(longestStep, step.size());

    const SendFn send = [&in](const std::string&, std::string& reply) {
        if (in.empty())
            return -1;
        const std::string_view r = in.until('\r');
        if (!r.empty() && r[0] == '\x01')
            return -1;
        reply.assign(r);
        return 0;
    };
    StatusPoller poller;
    while (!in.empty()) {
        const PassResult pass = poller.runPass(send, schedule);
        require(pass.exchanges >= 1 &&
                static_cast<size_t>(pass.exchanges) <= schedule.fast.size() + longestStep);
        require(pass.failed != pass.failedCommand.empty());
        checkSnapshot(pass.snapshot, schedule.layout);
        require(poller.SlowPollStep() >= 1 && poller.SlowPollStep() <= static_cast<int>(schedule.slow.size()));
    }
}

void identification(fuzz::Input& in)
{
    const ModelFamily& family = kq7Family();
    if (const auto id = identifyModel(family, in.until('\r')))
        require(id->needsProbe || id->programLines > 0);
    const std::string first(in.until('\r'));
    secondProbe(family.memoryProbe, first);
    probedProgramLines(family.memoryProbe, first, in.until('\r'));
    startsWithModelWord(family, in.rest());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Input in(data, size);
    switch (in.pick(3)) {
    case 0: singleReplies(in); break;
    case 1: pollPasses(in); break;
    case 2: identification(in); break;
    }
    return 0;
}
