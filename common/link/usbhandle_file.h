#pragma once
// USBHandle.ini: one line per USB device number that the program has
// opened, "<device number>,<handle>", each ended by CR LF, in the order the
// device numbers were first recorded. It lets a later run close a handle
// that an earlier run left open.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kinovar {

// The handle recorded for the device number: the first line whose text
// before its first "," is exactly the number as decimal text. A line
// without "," or whose handle is not a whole number is skipped.
std::optional<int32_t> recordedUsbHandle(const std::vector<std::string>& lines, int deviceIndex);

// The lines with the handle of the device recorded: a line of that device
// number is replaced in place (every other line stays as it was); without
// one the new line is appended.
std::vector<std::string> recordUsbHandle(std::vector<std::string> lines, int deviceIndex,
                                         int32_t handle);

}  // namespace kinovar
