/*
 * Fills in the settings that adapt the shared variable, thread and editor windows to the two-axis
 * controller, and opens each of them. Each show function builds its window on the stack and blocks
 * in exec() until the user closes it.
 */
#include "lq7panel/twoaxiswindows.h"

#include "commonui/programeditor.h"
#include "commonui/threadwindow.h"
#include "commonui/variablewindow.h"

namespace kinovar {

AuxWindowData twoAxisAuxWindowData()
{
    AuxWindowData d;
    d.variableCount = 64;
    // The two ranges include both ends and together cover the 64 variables, so variableCount and
    // the groups have to change together.
    d.variableGroups = {{QStringLiteral("Volatile Variables"), 0, 31},
                        {QStringLiteral("Non-Volatile Variables"), 32, 63}};
    d.variablesPerTick = 1;
    d.variablePollGoesOn = true;
    d.threads = 2;
    d.threadCountersFirst = true;
    d.threadAbortAxes = "XY";
    d.threadResultsIgnored = true;
    d.editorSharesMainText = false;
    return d;
}

void showTwoAxisVariables(DeviceSession& session, VariablePoll& place, QWidget* owner)
{
    VariableForm window(session, twoAxisAuxWindowData(), place, owner);
    window.exec();
}

void showTwoAxisThreads(DeviceSession& session, QWidget* owner)
{
    MultiThread window(session, twoAxisAuxWindowData(), owner);
    window.setObjectName(QStringLiteral("XThreadForm"));
    window.exec();
}

void showTwoAxisProgramEditor(const TwoAxisEdition& edition, DeviceSession& session, QPlainTextEdit& mainProgram,
                              bool comStatus, QWidget* owner)
{
    // Uses the edition's first model, so the list must not be empty. A model without a stated
    // program size gives 0 lines.
    const int32_t lines = edition.family.models.front().programLines.value_or(0);
    ProgramEdit2 window(
        session, edition.family, mainProgram, [lines] { return std::optional<int32_t>(lines); },
        twoAxisAuxWindowData(), ProgramToolRules{}, owner);
    window.setObjectName(QStringLiteral("ProgramEditForm"));
    window.comStatus = comStatus;
    window.exec();
}

}  // namespace kinovar
