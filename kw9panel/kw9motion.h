#pragma once
// The "Control" frame of KW9Panel's main screen without widgets: one axis at
// a time (the letter from the axis options), the KW9 command words, the
// speed preamble before each motion command, the stops, the position
// counter and the output switches. The screen reads its boxes into plain
// values, calls one handler and paints back the boxes the handler changed.
#include <functional>
#include <string>
#include <vector>

#include "common/engines/session/sendfn.h"
#include "common/engines/session/stopbatch.h"

namespace kinovar {

// The speed boxes "High Speed", "Low Speed", "Acceleration".
struct Kw9Speeds {
    std::string high, low, accel;
};

// A motion button whose command is its stem, the axis letter and a sign
// ("JOG" + "Z" + "+").
struct Kw9MotionButton {
    const char* control;  // objectName
    const char* caption;
    const char* stem;
    char sign;
    bool lowSpeedHoming;  // "L-", "L+", "HL-", "HL+": under the firmware gate
};
const std::vector<Kw9MotionButton>& kw9MotionButtons();

// What a handler needs of its screen. `stopBatch` runs a stop batch
// through `send` with the link's failures held to its end (the session's
// SendStopBatch); without it the batch runs with nothing held.
struct Kw9MotionIo {
    SendFn send;
    std::function<void(const std::string&)> show;
    StopBatchFn stopBatch;
    // The exchange of the stops (empty: send).
    SendFn sendStop;
};

class Kw9Motion {
public:
    explicit Kw9Motion(Kw9MotionIo io) : io_(std::move(io)) {}

    // Empty boxes become "0"; then "HSPD=", "LSPD=", "ACC=" with each box as
    // a whole number. False (nothing more sent) at a value below 1 or not a
    // number, or at a failed exchange.
    bool SendSpeedParams(Kw9Speeds& speeds);

    // The buttons with the speed preamble: the three boxes as typed, then
    // SendSpeedParams, then the command. Speeds that are not whole numbers
    // of at least 1 are reported and nothing is sent.
    void motionButton(const Kw9MotionButton& button, char axis, Kw9Speeds& speeds);
    // "ABS": the axis letter and the target as a whole number (an empty
    // target becomes "0" first).
    void move(char axis, std::string& target, Kw9Speeds& speeds);
    // "DAT": in "ABS" the axis to 0, in "INC" by the negated position.
    void datum(char axis, const std::string& moveMode, const std::string& position, Kw9Speeds& speeds);
    // "RSTOP" ("STOP" + axis) and "ISTOP" ("ABORT" + axis): always sent, as
    // a stop batch: a lost reply or a refusal is told.
    void stop(bool abort, char axis);
    // "ABS", "INC", "RP" ("P" + axis + "=0") and "SP" ("P" + axis + "=" + target).
    void moveMode(bool absolute);
    void resetPosition(char axis);
    void setPosition(char axis, const std::string& target);
    // Enter in a speed box: prefix + the text as typed. A command too long
    // to send is told, naming the box (as is every box's value elsewhere).
    void speedEnter(const std::string& prefix, const std::string& text);
    // A click on an output lamp: "DO2=0" when lit, "DO2=1" when dark ("EO"
    // for the enable outputs).
    void switchOutput(bool enable, int output, bool lit);

private:
    bool send(const std::string& command);
    // The same for a command built from the box `caption`: a command the
    // link refuses before sending it is told, naming the box.
    bool sendFrom(const char* caption, const std::string& command);
    bool speedsValid(const Kw9Speeds& speeds);
    bool preamble(Kw9Speeds& speeds);

    Kw9MotionIo io_;
};

}  // namespace kinovar
