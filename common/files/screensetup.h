#pragma once
// screensetup.txt: the drawing settings of the DXF screens, one line per
// value, the letter followed at once by the value ("A100").
//   A  Max Stroke Length (the drawing area's width)   B  its copy for Y
//   C  pulses that travel the length D                D  that length
//   E  unit: 1 mm, anything else inch                 H  high speed
//   L  low speed                                      G  acceleration
#include <optional>
#include <string>
#include <vector>

namespace kinovar {

struct DrawSetup {
    double A = 100, B = 100, C = 1, D = 1, E = 1, H = 1000, L = 100, G = 300;

    static DrawSetup defaults() { return {}; }
    static DrawSetup zeros() { return {0, 0, 0, 0, 0, 0, 0, 0}; }
    bool operator==(const DrawSetup&) const = default;
};

// Applies the file's lines to `setup`: the first character is the letter
// (case counts), the rest the value. "A" sets A and B; a "B" line is
// ignored; C, D, E, H, L, G set their value; other letters are ignored.
// When a line cannot be read (a value that is not a number for a letter that
// uses it, or an empty line when `emptyLineIsError`), returns its index and
// leaves the values read so far in `setup`.
std::optional<size_t> applyScreenSetupLines(const std::vector<std::string>& lines, DrawSetup& setup,
                                            bool emptyLineIsError);

// The eight lines A, B, C, D, E, H, L, G, each value in the general decimal
// form (at most 15 significant digits, no trailing zeros).
std::vector<std::string> screenSetupLines(const DrawSetup& setup);

// LoadScreenSetup: the defaults, then the file's values. A missing file (or
// a path holding "*") is created with the defaults; an unreadable line (an
// empty line included) drops every value read, and the file is rewritten
// with the defaults.
DrawSetup loadScreenSetup(const std::string& path);

// The reader that writes nothing: the defaults, then the file's values; a
// missing file (or a path holding "*") leaves the defaults, and a line that
// cannot be read (empty, or a value that is not a number) is skipped, its
// value keeping what it had.
DrawSetup readScreenSetup(const std::string& path);

// SaveScreenSetup: writes the eight lines. False when the file cannot be
// written.
bool saveScreenSetup(const std::string& path, const DrawSetup& setup);

}  // namespace kinovar
