/*
 * Looks up models in a family's tables, by name or by "ID" reply, and works out the program memory
 * size. identifyModel either gives the size at once or asks for the probe; then secondProbe picks
 * the second line from the first reply, and probedProgramLines turns both replies into a size.
 */
#include "common/protocol/modelprofile.h"

#include <algorithm>

namespace kinovar {

namespace {

// The empty test guards reply[0]; an empty reply therefore counts as accepted.
bool refused(std::string_view reply) { return !reply.empty() && reply[0] == '?'; }

}  // namespace

const ModelProfile* findModel(const ModelFamily& family, std::string_view modelName)
{
    for (const ModelProfile& m : family.models)
        if (m.modelName == modelName)
            return &m;
    return nullptr;
}

const ModelProfile& profileOf(const ModelFamily& family, std::string_view modelName)
{
    const ModelProfile* m = findModel(family, modelName);
    // The reference points into `family`, which must outlive it.
    return m ? *m : family.unlistedModel;
}

std::optional<Identification> identifyModel(const ModelFamily& family, std::string_view idReply)
{
    for (const ModelProfile& m : family.models) {
        // The reply must equal a listed one exactly, and the first model listing it wins.
        if (std::find(m.idReplies.begin(), m.idReplies.end(), idReply) == m.idReplies.end())
            continue;
        if (m.programLines)
            return Identification{m.modelName, *m.programLines, false};
        // The 0 is no size here: needsProbe tells the caller to find it by the probe.
        return Identification{m.modelName, 0, true};
    }
    return std::nullopt;
}

std::string secondProbe(const MemoryProbe& probe, std::string_view firstReply)
{
    return refused(firstReply) ? probe.secondIfRefused : probe.secondIfAccepted;
}

int32_t probedProgramLines(const MemoryProbe& probe, std::string_view firstReply,
                           std::string_view secondReply)
{
    if (refused(firstReply))
        return refused(secondReply) ? probe.refusedRefused : probe.refusedAccepted;
    return refused(secondReply) ? probe.acceptedRefused : probe.acceptedAccepted;
}

bool startsWithModelWord(const ModelFamily& family, std::string_view text)
{
    // Every text starts with an empty word, so a family without a model word must be ruled out
    // first.
    return !family.modelWord.empty() && text.starts_with(family.modelWord);
}

bool isBoardModel(const ModelFamily& family, std::string_view modelName)
{
    return profileOf(family, modelName).boardModel;
}

bool usesSdMemoryBracket(const ModelFamily& family, std::string_view modelName)
{
    return profileOf(family, modelName).sdMemoryBracket;
}

}  // namespace kinovar
