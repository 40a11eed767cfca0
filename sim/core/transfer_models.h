#pragma once
// Board models that only the transfer tool's upload meets: "KVR-KQ7-QZV-S"
// (6-byte records, 1275 lines) and "KVR-KQ7-QZV-T" (records in four blocks
// of a sparse 8388607-line memory). Both read a line never written as six
// blanks, which ends a record upload or a block.
#include "sim/core/simmodel.h"

namespace kinovar::sim {

ModelProfile kq7BoardSModel();
ModelProfile kq7BoardTModel();

}  // namespace kinovar::sim
