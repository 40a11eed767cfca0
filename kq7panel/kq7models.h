#pragma once
// The KQ7 family and its three models, and KQ7Panel's link rules.
#include "common/engines/builders/builderlink.h"
#include "common/engines/session/devicesession.h"
#include "common/protocol/modelprofile.h"

namespace kinovar {

inline constexpr const char* kModelKQ7SA = "KVR-KQ7-SA";
inline constexpr const char* kModelKQ7QZV = "KVR-KQ7-QZV";
inline constexpr const char* kModelKQ7QZVF = "KVR-KQ7-QZV-F";

const ModelFamily& kq7Family();

// KQ7Panel's link rules: on RS-485 a 200 ms pause after "STORE", "DN=..."
// and "Z...", 300 ms after a command holding "SR", 100 empty reads of 1 ms,
// a failure takes the link down; on USB an empty reply ends the program.
SessionPolicies kq7LinkPolicies();

// The graphical programmer's link: its own send routine waits 1000 ms after
// a command holding "SR" on RS-485 (otherwise the rules above); it sends
// "VER" before "ID" and probes a second line after a refused first probe.
BuilderLinkRules kq7GraphicalProgrammerLink();

// The DXF screen's link: the session's own send rules (300 ms after "SR"
// on RS-485), no "VER" before "ID", and the smallest memory size at once
// after a refused first probe.
BuilderLinkRules kq7DxfScreenLink();

}  // namespace kinovar
