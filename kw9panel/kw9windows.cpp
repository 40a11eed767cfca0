/*
 * Opens the KW9 secondary windows, each a local object built from the one data record and run with
 * exec(), so a show function returns after its window has closed.
 */
#include "kw9panel/kw9windows.h"

#include "commonui/programeditor.h"
#include "commonui/threadwindow.h"
#include "commonui/variablewindow.h"
#include "kw9panel/kw9models.h"

namespace kinovar {

AuxWindowData kw9AuxWindowData()
{
    AuxWindowData d;
    d.variableCount = 64;
    // Both bounds are included: V0 to V31, then V32 to V63, which together cover the 64 variables.
    d.variableGroups = {{QStringLiteral("Volatile Variables"), 0, 31},
                        {QStringLiteral("Non-Volatile Variables"), 32, 63}};
    d.variablesPerTick = 64;
    d.threads = 4;
    d.threadCountersFirst = true;
    d.threadAbortAxes = "XYZU";
    d.editorSharesMainText = false;
    return d;
}

void showKw9Variables(DeviceSession& session, QWidget* owner)
{
    VariableForm window(session, kw9AuxWindowData(), owner);
    window.exec();
}

void showKw9Threads(DeviceSession& session, QWidget* owner)
{
    MultiThread window(session, kw9AuxWindowData(), owner);
    window.exec();
}

void showKw9ProgramEditor(DeviceSession& session, QPlainTextEdit& mainProgram, bool comStatus, QWidget* owner)
{
    // The line limit is a callback, answered here with the constant whatever firmware is
    // connected.
    ProgramEdit2 window(
        session, kw9Family(), mainProgram, [] { return std::optional<int32_t>(kKw9ProgramLines); },
        kw9AuxWindowData(), kw9ProgramRules(), owner);
    window.setObjectName(QStringLiteral("ProgramEditForm"));
    window.comStatus = comStatus;
    window.exec();
}

}  // namespace kinovar
