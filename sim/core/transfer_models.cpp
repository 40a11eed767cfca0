/*
 * Builds two board profiles by copying a base board's profile and replacing just the model name
 * and ID reply.
 */
#include "sim/core/transfer_models.h"

namespace kinovar::sim {

ModelProfile kq7BoardSModel()
{
    ModelProfile p = kq7BoardFModel();
    p.modelName = "KVR-KQ7-QZV-S";
    p.idReply = "Kinovar-KQ7-QZV-S";
    return p;
}

ModelProfile kq7BoardTModel()
{
    ModelProfile p = kq7BoardModel();
    p.modelName = "KVR-KQ7-QZV-T";
    p.idReply = "Kinovar-KQ7-QZV-T";
    return p;
}

}  // namespace kinovar::sim
