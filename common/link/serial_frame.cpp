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

int serialCommandPauseMs(std::string_view command)
{
    int ms = 0;
    if (command == "STORE" || command.starts_with("DN=") || command.starts_with("Z"))
        ms += 200;
    if (command.find("SR") != std::string_view::npos)
        ms += 300;
    return ms;
}

bool emptyReplyAllowed(std::string_view command) { return command.starts_with("SA"); }

}  // namespace kinovar
