#pragma once
// The RS-485 wire form of one command exchange and the fixed pauses that
// some commands need before their reply can be read.
//
// To the device: "@", the two-digit device ID, the command, CR, in one write.
// From the device: the reply characters ended by CR (the CR is not part of
// the reply).
#include <string>
#include <string_view>

namespace kinovar {

constexpr char kSerialFrameStart = '@';
constexpr char kSerialLineEnd = '\r';

std::string SerialCommandFrame(std::string_view deviceAddress, std::string_view command);

// Milliseconds to wait after writing a command before reading its reply:
// 200 for exactly "STORE" or a command beginning with "DN=" or "Z" (flash
// writes and homing set-up), plus 300 for any command holding "SR" (program
// run control). Both add up when both apply. All comparisons are
// case-sensitive.
int serialCommandPauseMs(std::string_view command);

// Commands that read or write a stored program line ("SA...") may legally be
// answered with an empty line; for every other command an empty reply is a
// failure of the link.
bool emptyReplyAllowed(std::string_view command);

}  // namespace kinovar
