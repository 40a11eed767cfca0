#pragma once
// The KN7 parameter window as data: its controls, the read and the Down
// sequence with their firmware gates (218 and 225), and the 57-line ".par"
// layout.
#include <cstdint>

#include "common/params/paramsheet.h"
#include "common/params/paramtable.h"
#include "common/params/parfile.h"

namespace kinovar::kn7 {

// Below this firmware the boot-up, output polarity and EDEC controls and
// EOPOL(0) are disabled and their replies unused; below the second,
// EOPOL(1) to EOPOL(3) are disabled too.
inline constexpr int32_t kParamFirmware = 218;
inline constexpr int32_t kEnablePolarityFirmware = 225;

// Every control of SetupParam with its value at load ("0" in text boxes,
// an empty IPAddr), and IPAddrRead, the address as last read.
ParamSheet kn7ParamSheet();
const ParamTable& kn7ParamTable();
const ParLayout& kn7ParLayout();
ParamContext kn7ParamContext(int32_t firmware);

}  // namespace kinovar::kn7
