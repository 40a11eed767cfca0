#pragma once
// What the shared auxiliary windows (terminal, variables, program threads,
// program editor) need to know of the program that shows them: a small set
// of the family's differences. KQ7Panel's windows talk over a port of their
// own (ownLink); a program whose windows share its main link leaves it empty.
#include <QString>

#include <optional>
#include <vector>

#include "common/engines/devicesession.h"

namespace kinovar {

struct VariableGroup {
    QString caption;  // the frame's heading
    int first = 0;    // the first and last variable it holds
    int last = 0;
};

struct AuxWindowData {
    // The windows' own exchange routine (a port of their own under these
    // policies); empty: the program's main link.
    std::optional<SessionPolicies> ownLink;
    // Variables "V0" to "V<variableCount-1>", shown in these frames.
    int variableCount = 100;
    std::vector<VariableGroup> variableGroups{{QStringLiteral("Volatile Variables"), 0, 49},
                                              {QStringLiteral("Non-Volatile Variables"), 50, 99}};
    // Program threads 0 to threads-1.
    int threads = 4;
    QString threadCaption = QStringLiteral("Multi-Thread Control");
};

}  // namespace kinovar
