/*
 * Builds the frame in one string; address "01" and command "STORE" give "@01STORE" and CR, hence
 * the two extra bytes reserved.
 */
#include "common/link/serial_frame.h"

namespace kinovar {

std::string SerialCommandFrame(std::string_view deviceAddress, std::string_view command)
{
    std::string frame;
    frame.reserve(deviceAddress.size() + command.size() + 2);
    frame += kSerialFrameStart;
    frame += deviceAddress;
    frame += command;
    frame += kSerialLineEnd;
    return frame;
}

}  // namespace kinovar
