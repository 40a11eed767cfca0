#pragma once
// The 2-axis parameter window as data, for either edition: its controls,
// the read, the Down by procedures with their firmware gates, the opening
// gates, and the 43-line ".par" layout.
#include "common/params/paramsheet.h"
#include "common/params/paramtable.h"
#include "common/params/parfile.h"
#include "lq7panel/twoaxisedition.h"

namespace kinovar {

// Every control of SetupParam with its starting value.
ParamSheet twoAxisParamSheet(const TwoAxisEdition& edition);
ParamTable twoAxisParamTable(const TwoAxisEdition& edition);
ParLayout twoAxisParLayout(const TwoAxisEdition& edition);
// The same, built once for each edition (the window keeps references).
const ParamTable& twoAxisParamTableOf(const TwoAxisEdition& edition);
const ParLayout& twoAxisParLayoutOf(const TwoAxisEdition& edition);
// The gates' view of the controller: one model, its firmware.
ParamContext twoAxisParamContext(int32_t firmware);

}  // namespace kinovar
