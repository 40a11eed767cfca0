#pragma once
// The RS-485 wire form of one command exchange.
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

}  // namespace kinovar
