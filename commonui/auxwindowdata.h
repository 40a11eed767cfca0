#pragma once
// What the shared auxiliary windows (terminal, variables, program threads,
// program editor) need to know of the program that shows them: a small set
// of the family's differences. KQ7Panel's windows talk over a port of their
// own (ownLink); a program whose windows share its main link leaves it empty.
#include <QString>

#include <optional>
#include <string>
#include <vector>

#include "common/engines/session/devicesession.h"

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
    // Variables read a timer tick (each tick goes on from where the last
    // stopped).
    int variablesPerTick = 1;
    // A failed variable exchange empties its box and the poll goes on (the
    // link has told the operator); otherwise the poll stops and tells.
    bool variablePollGoesOn = false;
    // F1 in the variables' command box recalls the last command, and Enter
    // on an empty box sends nothing; otherwise Enter sends the box as it is.
    bool variableRecall = false;
    // Program threads 0 to threads-1.
    int threads = 4;
    QString threadCaption = QStringLiteral("Multi-Thread Control");
    // The thread poll reads every counter ("SPC" n) before every state.
    bool threadCountersFirst = false;
    // Not empty: each thread's axis letter ("XYZU"); Stop and Pause then
    // send "ABORT" and the letter. Empty: Stop alone sends "ABORT".
    std::string threadAbortAxes;
    // The thread window takes no notice of how its exchanges end: a failed
    // one is neither told nor stops the poll (the link has said what it
    // says), every command of a button goes out whatever the one before it
    // got, a refused command is not shown, and a box takes the reply as it
    // came (a state that is not 0, 1, 2 or 4 leaves its box as it is).
    bool threadResultsIgnored = false;
    // The terminal's address box only shows the controller's address (the
    // launcher fills it; caption "IP:"), and the log reads ">" and the
    // command, then the reply alone. Otherwise the box is the device ID
    // ("ID:") that addresses an RS-485 bus.
    bool terminalShowsAddress = false;
    // The program editor starts from a copy of the main screen's program and
    // hands it back on "Close"; otherwise it starts empty and keeps its text.
    bool editorSharesMainText = true;
};

}  // namespace kinovar
