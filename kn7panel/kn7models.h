#pragma once
// The KN7 family (one model, "KVR-KN7-SA"), KN7Panel's link rules over
// Ethernet, and the rules and buttons of its main screen's motion.
#include <vector>

#include "common/engines/session/devicesession.h"
#include "common/engines/motion/motionpanel.h"
#include "common/protocol/modelprofile.h"
#include "commonui/programpanel.h"

namespace kinovar::kn7 {

inline constexpr const char* kModelKN7SA = "KVR-KN7-SA";
inline constexpr const char* kSoftwareVersion = "131";
inline constexpr const char* kDefaultDeviceIp = "192.168.1.100";
inline constexpr const char* kSocketPort = "5001";
inline constexpr int32_t kProgramLines = 7650;
// How long an exchange waits for its reply, and a connection for the
// controller to accept it.
inline constexpr int kReplyTimeoutMs = 500;
inline constexpr int kConnectTimeoutMs = 3000;
// Below this firmware the deceleration, on-the-fly position, low-speed
// homing and multi-threading controls are disabled, and "DEC=" is not sent.
inline constexpr int32_t kFullFeatureFirmware = 218;

const ModelFamily& kn7Family();
const ModelProfile& kn7Profile();

// Over Ethernet: commands of at most 64 characters without CR, LF or NUL;
// replies of at most 65 characters; 5 ms after every exchange; a missing
// reply is told once per outage ("Comm Error! No resposne to command: ")
// and the link stays up.
SessionPolicies kn7LinkPolicies();

// The hand-motion rules at a firmware: whole numbers checked before
// sending, "DEC=" from 218 on, failures told by the link alone, "Set
// Speed" shows nothing.
MotionRules kn7MotionRules(int32_t firmware);
// The main screen's program area: the editor's text compiled as it stands,
// the count from CompileOut.txt, the transfers over Ethernet to the
// dialog's address with the four threads and all motion stopped first (each
// stop answered "OK"), the fixed memory of kProgramLines, the run buttons
// sending their one command, the listing viewer. The screen adds how it
// hands its link to the tool and takes it back.
ProgramPanelRules kn7ProgramRules();
// The per-axis buttons of the main screen, in screen order.
const std::vector<AxisButton>& kn7AxisButtons();

}  // namespace kinovar::kn7
