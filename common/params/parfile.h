#pragma once
// Parameter files (".par"): one value a line, in the order a layout gives,
// no header. A layout is data (one entry per line); the KQ7 layout is in
// kq7panel/kq7params.*. Text lines hold a box's text as it stands; check,
// mask and code lines a number with one blank before it (or the minus
// sign) and one after. Lines end in CR LF, the last one too.
//
// Opening reads and checks the file's lines up to the layout's last before
// any control changes: a file that is short or has a line that cannot be
// used changes nothing, and the first such line is named. Lines past the
// layout's last are not read. Saving writes a temporary file
// beside the target and renames it, so a failed save leaves the old file.
#include <QString>

#include <string>
#include <vector>

#include "common/params/paramsheet.h"
#include "common/params/paramtable.h"

namespace kinovar {

struct ParLine {
    enum class Kind {
        Text,   // the box's text (a list: the entry shown, which must be one it offers)
        Check,  // the box's state: 0, 1 or 2
        Mask,   // the sum of the values of the set boxes among `bits` (model gates apply)
        Code,   // the list's entry as its code in `codes`, 0 for any other
        // The device number list: written as its entry; read as the number
        // in the first character when that is not "0" and the second, or
        // else in the second alone ("07" and "7" both choose "07").
        DeviceIndex,
    };
    Kind kind = Kind::Text;
    std::string control;
    std::vector<MaskBit> bits;
    std::vector<SyncCode> codes;
    // Code: the entry an unknown number selects on opening; empty leaves
    // the list as it was.
    std::string fallback;
    // Numbers without the blanks around them ("1", "419").
    bool plain = false;
};
using ParLayout = std::vector<ParLine>;

// The lines of the file for the sheet as it stands.
std::vector<std::string> parLines(const ParamSheet& sheet, const ParLayout& layout, const ParamContext& context);
// The 1-based number of the first line of the layout that cannot be
// applied (a missing one included), or 0 when all can; applies them all
// only then. Lines past the layout's last are ignored. Mask bits of a list
// choose its entry: the first of them whose bit is set, or whose bit is 0.
int applyParLines(ParamSheet& sheet, const ParLayout& layout, const ParamContext& context,
                  const std::vector<std::string>& lines);

// A number as the file writes it: " 5 ", "-3 ".
std::string parNumber(int32_t value);
// The lines of a file's bytes (CR LF ends a line; a last line without it
// still counts).
std::vector<std::string> splitParText(const std::string& bytes);

// Writes the lines (Latin-1, each ended by CR LF) through a temporary file.
// False with the reason when the file cannot be written.
bool writeParFile(const QString& path, const std::vector<std::string>& lines, QString& error);
// The file's lines; false when it cannot be read.
bool readParFile(const QString& path, std::vector<std::string>& lines);

}  // namespace kinovar
