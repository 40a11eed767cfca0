// What the DXF screen's device panel says to a KQ7 beyond the status and
// motion vocabulary: homing without a mode digit ("HX-", "HY-"), which heads
// for position 0 at the high speed. The pen state of the drawing programs is variable 1
// ("V1"), one of the program variables of aux_handlers.cpp.
#include "sim/core/simcommands.h"
#include "sim/core/simmotion.h"

namespace kinovar::sim {
namespace {

const char kAxes[] = {'X', 'Y', 'Z', 'U'};

void fillDrawing(SimCommandTable& t)
{
    for (int a = 0; a < 4; ++a) {
        for (char dir : {'+', '-'}) {
            t.add(std::string("H") + kAxes[a] + dir, [a](SimState& s, const SimRequest&) {
                startMove(s, a, 0);
                return std::string("OK");
            }, Match::Exact);
        }
    }
}

}  // namespace
}  // namespace kinovar::sim

KINOVAR_SIM_HANDLERS(kq7_drawing, kinovar::sim::Family::KQ7, table)
{
    kinovar::sim::fillDrawing(table);
}
