#pragma once
// The DXF screen's device panel without widgets: the status poll of one
// timer tick (program state, X and Y positions and the pen marker, speeds,
// motor status, enable outputs, inputs and outputs), homing, ABORT and the
// double-click move of the preview. Everything goes through the window's
// send routine; the window paints what comes back and, when an exchange
// failed, takes the link down and says "Communication Error!".
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/engines/session/sendfn.h"
#include "common/engines/session/stopbatch.h"
#include "common/files/screensetup.h"
#include "common/protocol/statusdecode.h"

namespace kinovar {

// One tick's reading. A field left empty is not painted (its control keeps
// what it showed).
struct DxfPanelStatus {
    std::optional<std::string> programStatus;  // PCStatus
    std::optional<std::string> programIndex;   // ProgIndex
    std::optional<std::string> px, py;         // positions in drawing units
    std::optional<bool> penDown;               // the marker lit
    std::optional<double> markerLeft, markerTop;  // the marker's corner, surface units
    std::optional<std::string> sx, sy;         // speeds
    std::array<std::optional<MotorStatus>, 2> motor;
    std::array<std::optional<bool>, 2> enable;  // EO1, EO2
    std::optional<std::array<bool, 8>> inputs;  // DI1..DI8
    // DO1..DO4, and DO5..DO8 only when the poll was asked to paint them.
    std::array<std::optional<bool>, 8> outputs;
    bool failed = false;  // a checked exchange failed; the tick ended there
};

// One tick: "SASTAT", "SPC", "SLX" (firmware 139 and above; 1 chooses "PE"
// over "PP"), the position, "V1", "PS", "MST", "EO", "DI", "DO". The
// exchanges up to "MST" are checked. `paintUpperOutputs`: DO5 to DO8 are
// lit from "DO" (the model with eight outputs).
DxfPanelStatus pollDxfPanel(const SendFn& send, int32_t firmwareVersion, const DrawSetup& setup,
                            bool paintUpperOutputs);

// KN7Panel's DXF screen polls over its socket, one step per exchange
// between the queued requests: "SASTAT", "SLX", "PE" or "PP", "V1", "MST",
// "EO", "DI", "DO", "PS", "SPC".
class DxfSocketPoll {
public:
    static constexpr int kSteps = 10;
    // The last "SLX" reply was not "0": step 2 reads the encoder ("PE").
    bool UseEncoderPosition = false;

    std::string command(int step) const;
    // What the reply of `step` paints (A, C and D of `setup` place the
    // position). Fields left empty are not painted; a reply that is no
    // number where one is needed, or a factor of 0, paints nothing.
    DxfPanelStatus reply(int step, const std::string& reply, const DrawSetup& setup);
};

// Shows a reply to the operator.
using ShowFn = std::function<void(const std::string&)>;

// HOME: "HX-" and then "HY-" for the checked axes; a reply other than "OK"
// is shown. False when an exchange failed (the rest is not sent).
bool homeAxes(const SendFn& send, bool x, bool y, const ShowFn& show);

// ABORT and Stop: the program panel's Stop with "ABORT" (stopProgram),
// whose one message is shown, when there is one. `stopBatch` holds the
// link's failures to the end (DeviceSession::stopBatchFn). False when a
// stop got no reply, was refused or was not sent.
bool abortProgramAndMotion(const SendFn& send, const StopBatchFn& stopBatch, const ShowFn& show);

enum class MoveOutcome {
    Sent,      // "ABORT", the speeds and the move were sent and the move accepted
    Busy,      // "SASTAT" did not read 0 (a program runs): nothing more sent
    NoTarget,  // the pointer's target does not fit: nothing more sent
    Failed,    // an exchange got no reply: the link has failed
    Told,      // the move did not go out or was refused; the operator has been told
};

// The double-click on the preview at surface (X, Y): when no stored
// program runs, "ABORT" (a stop batch of its own), then "HS=" H, "LS=" L,
// "ACC=" G and "X<x>Y<y>". A failed stop, a command that cannot be sent
// and a refused move are shown and end the click; a lost reply ends it as
// Failed. The replies to the speeds are not examined.
MoveOutcome doubleClickMove(const SendFn& send, const StopBatchFn& stopBatch, const DrawSetup& setup, double X,
                            double Y, const ShowFn& show);

}  // namespace kinovar
