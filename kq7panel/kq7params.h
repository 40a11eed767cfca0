#pragma once
// The KQ7 parameter window as data: its controls, the read and the Down
// sequence with their model and firmware gates, the 103-line ".par" layout,
// and the link rules of KQ7Panel's secondary windows.
#include <string>

#include "common/engines/session/devicesession.h"
#include "common/params/paramsheet.h"
#include "common/params/paramtable.h"
#include "common/params/parfile.h"

namespace kinovar {

// Every control of SetupParam, with its starting value ("0" in text boxes).
ParamSheet kq7ParamSheet();
const ParamTable& kq7ParamTable();
const ParLayout& kq7ParLayout();
// The gates' view of a connected model.
ParamContext kq7ParamContext(const std::string& modelName, int32_t firmware);

// The secondary windows' link: 1000 ms after a command holding "SR", stale
// input dropped, a failed exchange (also a failed USB transfer or a link
// that is down) returned as a failure, never the end of the program.
SessionPolicies kq7FormLinkPolicies();

}  // namespace kinovar
