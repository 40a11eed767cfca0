#pragma once
// The KW9 parameter window as data: its values, the read with its firmware
// steps (108: the DO, EO and DI polarities and the power-up outputs; 109:
// auto-run 1 to 3 and the homing values; 114: the SA error polarity), the
// Down sequence (no store: "Store" is a button of its own) and the 10-line
// ".par" layout. A polarity row is one value: set for High, clear for Low.
#include "common/params/paramsheet.h"
#include "common/params/paramtable.h"
#include "common/params/parfile.h"

namespace kinovar {

ParamSheet kw9ParamSheet();
const ParamTable& kw9ParamTable();
const ParLayout& kw9ParLayout();
ParamContext kw9ParamContext(int32_t firmware);

}  // namespace kinovar
