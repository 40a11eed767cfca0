// Feeds arbitrary bytes through the DXF reading, the vectorising, the range
// test and the motion program writer. The first two bytes choose the scale.
#include "common/dxf/dxfreader.h"
#include "common/dxf/rangecheck.h"
#include "common/dxf/vectorentry.h"
#include "common/dxf/vectoriser.h"
#include "common/files/screensetup.h"
#include "drawingimporter/motionwriter.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

using namespace kinovar;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    double pulses = 1, length = 1;
    if (size >= 2) {
        pulses = 1 + data[0] * 37.0;
        length = (data[1] % 64) / 8.0;  // 0 included
        data += 2;
        size -= 2;
    }
    const DxfReading kept = readDxf(std::string(reinterpret_cast<const char*>(data), size), 32767);

    std::vector<std::string> lines;
    for (size_t i = 0; i < kept.lines.size(); ++i)
        lines.emplace_back(kept.lines[i]);
    DrawSetup setup = DrawSetup::zeros();
    applyScreenSetupLines(lines, setup, false);

    const VectoriseResult v = vectoriseDxf(kept.lines, pulses, length, importerRadiusLimit("KVR-KQ7-SA", 144));
    // Every entry the walk makes must read back.
    for (const auto& e : v.entries)
        if (!parseVectorEntry(e))
            std::abort();

    drawVectorList(v.entries, 100, pulses, length == 0 ? 1 : length);

    MotionSettings s;
    s.modelName = size % 2 ? "KVR-KQ7-SA" : "";
    s.penUp = {"OUT1=0"};
    const MotionProgram p = buildMotionText(v.entries, v.items, s);
    if (p.ok && std::count(p.text.begin(), p.text.end(), '\n') < 17)
        std::abort();
    return 0;
}
