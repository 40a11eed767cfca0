#pragma once
// A second controller family for tests only: the simulated controller's
// 2-axis family (model word "LQ7", axes X and Y, one model "KVR-LQ7-SA"
// whose "ID" reply is "Kinovar-LQ7-SA", a fixed program memory of 1275
// lines). It shows that the shared search, poll and program operations run
// on a family's data alone.
#include "common/protocol/modelprofile.h"

namespace kinovar::test {

const ModelFamily& twoAxisFamily();

}  // namespace kinovar::test
