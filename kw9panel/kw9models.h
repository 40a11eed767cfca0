#pragma once
// The KW9 controller as data: its family (model word, axes, the one model
// and its program memory, the stop list, the status poll of 22 exchanges),
// KW9Panel's link rules, the firmware gates of its main screen and the
// About box.
#include <cstdint>
#include <string>

#include "common/engines/session/devicesession.h"
#include "common/engines/program/programops.h"
#include "common/protocol/modelprofile.h"

namespace kinovar {

inline constexpr const char* kModelKW9SA = "KVR-KW9-SA";
inline constexpr const char* kKw9GuiVersion = "V118";
inline constexpr const char* kKw9MainCaption = "KVR-KW9-SA V118";
inline constexpr int32_t kKw9ProgramLines = 1785;

const ModelFamily& kw9Family();

// KW9Panel's link rules (USB only): a transfer the layer reports as failed
// closes the device and tells the operator; the program goes on without a
// link. An empty reply is a reply.
SessionPolicies kw9LinkPolicies();

// The program panel's hand-off to the tools: "COM:USB", "POR:1", "BAU:9600",
// "LIN: 1785" (after a blank in a download and a clear), no "VER:", 100 ms
// before and after the device is released, the line count from
// CompileOut.txt.
ProgramToolRules kw9ProgramRules();

// What the main screen's firmware gate leaves enabled.
struct Kw9Controls {
    bool lHoming = true;  // "L-", "L+", "HL-", "HL+"
    bool xThread = true;  // "X-Thread"
    bool operator==(const Kw9Controls&) const = default;
};
Kw9Controls kw9Controls(int32_t firmware);

// The About box for a "VER" reply, each line ended by CR LF.
std::string kw9AboutText(const std::string& versionReply);

}  // namespace kinovar
