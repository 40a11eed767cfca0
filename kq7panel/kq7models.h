#pragma once
// The KQ7 family and its three models.
#include "common/protocol/modelprofile.h"

namespace kinovar {

inline constexpr const char* kModelKQ7SA = "KVR-KQ7-SA";
inline constexpr const char* kModelKQ7QZV = "KVR-KQ7-QZV";
inline constexpr const char* kModelKQ7QZVF = "KVR-KQ7-QZV-F";

const ModelFamily& kq7Family();

}  // namespace kinovar
