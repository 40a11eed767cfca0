#pragma once
// Controller models the simulator knows, as data: the family whose command
// table interprets it, the model word, the "ID" reply, the program-memory
// size and whether that memory holds 6-byte binary records.
#include <string>

namespace kinovar::sim {

enum class Family { KQ7, KN7, TwoAxis, KW9 };

struct ModelProfile {
    Family family = Family::KQ7;
    std::string modelName;  // "KVR-KQ7-SA"
    std::string modelWord;  // "KQ7": starts the "DN" reply, lies in the USB product string
    std::string idReply;    // reply to "ID"
    long memoryLines = 1275;
    bool binaryRecords = false;  // stored lines are 6-byte records
    int axes = 4;
    int firmware = 161;  // "VER" replies "V" and this number
};

// KQ7 4-axis, "ID" "Kinovar-KQ7-SA"; memoryLines 1275, 1530, 1785 or 3230.
ModelProfile kq7Model(long memoryLines = 1275);
// KQ7 with the older "ID" "Kinovar-KQ7-ZQ8" (identified like the SA).
ModelProfile kq7Zq8Model(long memoryLines = 1275);
// Board models: "KVR-KQ7-QZV" (8388607 lines) and "KVR-KQ7-QZV-F" (1275).
ModelProfile kq7BoardModel();
ModelProfile kq7BoardFModel();
// Other families (identity and memory only until their handlers grow).
ModelProfile kn7Model();
ModelProfile lq7Model();
ModelProfile lf3Model();
ModelProfile kw9Model();

}  // namespace kinovar::sim
