// The constant-time jump scans against a line-by-line scan written straight
// from the scan tables, over random line sequences (balanced and unbalanced
// blocks, PRG/END/SUB/ENDSUB boundaries anywhere), plus the predicted sizes.
#include "progtranslator/language/codegen_jumps.h"

#include <gtest/gtest.h>

#include <random>

namespace kinovar::codegen {
namespace {

using K = LineKind;

// Names the JumpIndex queries that the random test checks. The four forward scans walk towards the
// end of the program and the two Back scans towards its start; the value alone sets the starting
// distance and which lines end the walk.
enum class Scan { IfNext, ElseIfExit, ElseExit, WhileExit, EndWhileBack, LoopWhileBack };

// The scan exactly as the tables describe it, one line at a time.
ScanResult referenceScan(const std::vector<K>& kinds, const std::vector<int32_t>& sizes, int j,
                         Scan scan)
{
    const int n = static_cast<int>(kinds.size());
    const bool backward = scan == Scan::EndWhileBack || scan == Scan::LoopWhileBack;
    const bool ifKind = scan == Scan::IfNext || scan == Scan::ElseIfExit || scan == Scan::ElseExit;
    // The start value covers lines of the jumping statement itself or of the closing one; the walk
    // adds the sizes in between. An ELSEIF starts at 5 because four more of its own lines follow
    // its exit jump: with a 3-line body before ENDIF the result is 5 + 3 + 1 = 9.
    int32_t distance = 0;
    switch (scan) {
    case Scan::IfNext:
    case Scan::ElseExit: distance = 1; break;
    case Scan::ElseIfExit: distance = 5; break;
    case Scan::WhileExit: distance = 2; break;
    case Scan::EndWhileBack:
    case Scan::LoopWhileBack: distance = -2; break;
    }
    int depth = 0;
    for (int i = backward ? j - 1 : j + 1; backward ? i >= 1 : i < n; i += backward ? -1 : 1) {
        const K k = kinds[static_cast<size_t>(i)];
        const int32_t size = sizes[static_cast<size_t>(i)];
        // Tested before the block kinds, so that a search from an unclosed block cannot run on
        // into the next program or subroutine.
        if (isBlockBoundary(k))
            return {false, 0, k};
        if (!backward) {
            bool stop = false;
            if (ifKind) {
                if (k == K::If)
                    ++depth;
                else if (k == K::EndIf) {
                    if (depth == 0)
                        stop = true;
                    else
                        --depth;
                } else if (depth == 0 && k == K::ElseIf && scan == Scan::IfNext)
                    stop = true;
                else if (depth == 0 && k == K::Else && scan != Scan::ElseIfExit)
                    stop = true;
                // The extra 1 steps past the first line of the statement that stopped the scan,
                // whose size has not been added. A 3-line body after an IF gives 1 + 3 + 1 = 5.
                if (stop)
                    return {true, distance + 1, K::Other};
            } else {
                if (k == K::While)
                    ++depth;
                else if (k == K::EndWhile) {
                    if (depth == 0)
                        return {true, distance, K::Other};
                    --depth;
                }
            }
            distance += size;
        } else if (scan == Scan::EndWhileBack) {
            if (k == K::While) {
                if (depth == 0)
                    return {true, distance, K::Other};
                --depth;
            } else if (k == K::EndWhile)
                ++depth;
            distance -= size;
        } else {
            if (k == K::Repeat) {
                if (depth == 0)
                    return {true, distance - 1, K::Other};
                --depth;
            } else if (k == K::LoopWhile) {
                ++depth;
                // Charges the 3 lines of an inner LOOPWHILE together with the 1 of its REPEAT,
                // because the REPEAT branch above lowers the depth without subtracting anything.
                // Subtracting size here would lose one line per nested loop.
                distance -= 4;
            } else
                distance -= size;
        }
    }
    // Running out of lines without a match still counts as success, with the distance summed so
    // far, and JumpIndex has to agree.
    return {true, distance, K::Other};
}

// Control lines get fixed sizes because referenceScan relies on them, for instance on 3 + 1 for a
// nested REPEAT loop. Other lines get 0 to 5, so statements that emit nothing are covered too.
int32_t blockSize(K k, std::mt19937& rng)
{
    switch (k) {
    case K::If:
    case K::While: return 4;
    case K::ElseIf: return 5;
    case K::LoopWhile: return 3;
    case K::Other: return static_cast<int32_t>(rng() % 6);
    default: return 1;
    }
}

TEST(CodegenJumps, ScansMatchTheLineByLineScanOnRandomSequences)
{
    // The fixed seed, used with plain remainders and no library distribution, gives the same
    // sequences on each run and platform, so a reported round and line can be replayed.
    std::mt19937 rng(20261217);
    const K pool[] = {K::Other, K::Other, K::Other, K::If,     K::ElseIf, K::Else,
                      K::EndIf, K::While, K::EndWhile, K::Repeat, K::LoopWhile, K::Gosub,
                      K::Prg,   K::End,   K::EndSub,   K::Sub};
    for (int round = 0; round < 400; ++round) {
        const int n = 1 + static_cast<int>(rng() % 40);
        // Boundaries would cut many scans short, so two rounds out of three turn them into plain
        // lines and let scans reach deep into nested blocks or off the ends.
        const bool withBoundaries = round % 3 == 0;
        std::vector<K> kinds;
        std::vector<int32_t> sizes;
        for (int i = 0; i < n; ++i) {
            K k = pool[rng() % std::size(pool)];
            if (!withBoundaries && isBlockBoundary(k))
                k = K::Other;
            kinds.push_back(k);
            sizes.push_back(blockSize(k, rng));
        }
        JumpIndex index;
        index.build(kinds, sizes);
        for (int j = 0; j < n; ++j) {
            const std::pair<Scan, ScanResult> got[] = {
                {Scan::IfNext, index.ifNextBranch(j)},
                {Scan::ElseIfExit, index.elseIfExit(j)},
                {Scan::ElseExit, index.elseExit(j)},
                {Scan::WhileExit, index.whileExit(j)},
                {Scan::EndWhileBack, index.endWhileBack(j)},
                {Scan::LoopWhileBack, index.loopWhileBack(j)},
            };
            for (const auto& [scan, result] : got) {
                const ScanResult want = referenceScan(kinds, sizes, j, scan);
                ASSERT_EQ(result.ok, want.ok) << "round " << round << " line " << j << " scan "
                                              << static_cast<int>(scan);
                // A success carries no boundary and a refusal no distance, so just the field with
                // a meaning is compared.
                if (want.ok)
                    ASSERT_EQ(result.distance, want.distance)
                        << "round " << round << " line " << j << " scan " << static_cast<int>(scan);
                else
                    ASSERT_EQ(result.boundary, want.boundary);
            }
        }
    }
}

TEST(CodegenJumps, PredictedSizes)
{
    ModelFamily four;
    four.fourAxis = true;
    ModelFamily single;
    single.singleAxis = true;
    ModelFamily unknown;
    struct Case {
        ScanLine line;
        const ModelFamily* family;
        int size;
    };
    // Sizes are compiled lines. A four-axis move takes one line per axis plus a closing one, so X,
    // Y and Z give 4. The last number of a ScanLine is its token count, which can exceed the four
    // tokens stored, as in the 5 of V1 = V2 + with its second operand left out.
    const Case cases[] = {
        {{"X100", "Y200", "Z300", " ", 3}, &four, 4},
        {{"X100", "Y200", "Z300", "U4", 4}, &four, 5},
        {{"Y1", "A2", "Z3", " ", 3}, &four, 2},
        {{"X100", " ", " ", " ", 1}, &single, 1},
        {{"X100", " ", " ", " ", 1}, &unknown, 0},
        {{"T500", " ", " ", " ", 1}, &single, 1},
        {{"T500", " ", " ", " ", 1}, &four, 0},
        {{"I1:2:3:4", " ", " ", " ", 1}, &four, 5},
        {{"V1", "=", "~V2", " ", 3}, &four, 4},
        {{"V1", "=", "V2", " ", 3}, &four, 3},
        {{"V1", "=", "V2", "+", 5}, &four, 4},
        {{"V1", "=", "V2", "V3", 4}, &four, 0},
        {{"ARCXYP1:2:3:4", " ", " ", " ", 1}, &four, 5},
        {{"ARCXYP1:2:3", " ", " ", " ", 1}, &four, 4},
        {{"CIRXYP1:2", " ", " ", " ", 1}, &four, 3},
        {{"CIRXYP1:2:3", " ", " ", " ", 1}, &four, 4},
        {{"HSPDX", "=", "5", " ", 3}, &four, 1},
        {{"HOMEX", "+", " ", " ", 2}, &four, 1},
        {{"STOP", "=", "5", " ", 3}, &four, 1},
        {{"FOO", " ", " ", " ", 1}, &four, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(predictedSize(c.line, *c.family), c.size) << c.line.t1 << " " << c.line.t2;
}

}  // namespace
}  // namespace kinovar::codegen
