/*
 * Fills in the profile of each known model through one shared make(). SimDevice picks the command
 * table by the family, so the LQ7 and LF3 models answer from the same table and differ only in
 * their names and ID reply.
 */
#include "sim/core/simmodel.h"

namespace kinovar::sim {

namespace {
ModelProfile make(Family f, const char* name, const char* word, const char* id, long lines,
                  bool binary, int axes, int firmware)
{
    ModelProfile p;
    p.family = f;
    p.modelName = name;
    p.modelWord = word;
    p.idReply = id;
    p.memoryLines = lines;
    p.binaryRecords = binary;
    p.axes = axes;
    p.firmware = firmware;
    return p;
}
}  // namespace

ModelProfile kq7Model(long memoryLines)
{
    return make(Family::KQ7, "KVR-KQ7-SA", "KQ7", "Kinovar-KQ7-SA", memoryLines, false, 4, 161);
}

// Differs from kq7Model() only in the ID reply.
ModelProfile kq7Zq8Model(long memoryLines)
{
    return make(Family::KQ7, "KVR-KQ7-SA", "KQ7", "Kinovar-KQ7-ZQ8", memoryLines, false, 4, 161);
}

ModelProfile kq7BoardModel()
{
    return make(Family::KQ7, "KVR-KQ7-QZV", "KQ7", "Kinovar-KQ7-QZV", 8388607, true, 4, 110);
}

// Shares family, firmware and binary records with kq7BoardModel() but has 1275 lines in place of
// 8388607.
ModelProfile kq7BoardFModel()
{
    return make(Family::KQ7, "KVR-KQ7-QZV-F", "KQ7", "Kinovar-KQ7-QZV-F", 1275, true, 4, 110);
}

ModelProfile kn7Model()
{
    return make(Family::KN7, "KVR-KN7-SA", "KN7", "Kinovar-KN7-SA", 7650, false, 4, 120);
}

ModelProfile lq7Model()
{
    return make(Family::TwoAxis, "KVR-LQ7-SA", "LQ7", "Kinovar-LQ7-SA", 1275, false, 2, 120);
}

ModelProfile lf3Model()
{
    return make(Family::TwoAxis, "KVR-LF3-SA", "LF3", "Kinovar-LF3-SA", 1275, false, 2, 120);
}

ModelProfile kw9Model()
{
    return make(Family::KW9, "KVR-KW9-SA", "KW9", "Kinovar-KW9-SA", 1785, false, 4, 120);
}

}  // namespace kinovar::sim
