#pragma once
// Jump distances of the control-flow statements and the predicted size of
// every statement.
//
// A jump line carries a relative distance that is known when the line is
// written: the distance is the sum of the predicted sizes of the statements
// between the jump and the statement that ends its block. Scanning the token
// lines afresh for every block statement costs the block length each time,
// which is quadratic on long flat blocks. JumpIndex instead classifies every
// token line once, keeps prefix sums of the predicted sizes and, for every
// scan kind, the index of the line where the scan stops (found with the
// nesting taken into account by one pass over the lines). Each scan is then
// answered in constant time with exactly the result of the line-by-line
// scan, including the scans that run out of lines or meet a PRG, END, SUB or
// ENDSUB line first.
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

namespace kinovar::codegen {

// The model families that decide the predicted size of moves.
struct ModelFamily {
    bool kw9 = false;
    bool fourAxis = false;
    bool twoAxis = false;
    bool singleAxis = false;       // IsSingleAxisModel
    bool otherSingleAxis = false;  // IsOtherSingleAxisModel

    bool multiAxis() const { return kw9 || fourAxis || twoAxis; }
    bool anySingleAxis() const { return singleAxis || otherSingleAxis; }
};

// The tokens of one token line as the scans see them.
struct ScanLine {
    std::string_view t1, t2, t3, t4;
    int count = 0;
};

// First tokens that the scans treat as block keywords.
enum class LineKind : uint8_t {
    Other,
    If,
    ElseIf,
    Else,
    EndIf,
    While,
    EndWhile,
    Repeat,
    LoopWhile,
    Gosub,
    Prg,
    End,
    EndSub,
    Sub,
};

LineKind lineKind(std::string_view t1);
bool isBlockBoundary(LineKind kind);  // PRG, END, ENDSUB, SUB

bool isSingleLineCommand(std::string_view t1, const ModelFamily& family);

// The number of compiled lines a statement that is no block keyword
// produces, worked out from its tokens alone (0 for lines that fail later).
int predictedSize(const ScanLine& line, const ModelFamily& family);

// The number of compiled lines a line counts for in the forward scans and
// in the ENDWHILE-back scan: the block keyword sizes, or predictedSize.
// PRG, END, SUB and ENDSUB count 1, the one marker line they emit (no scan
// ever passes them).
int statementSize(LineKind kind, const ScanLine& line, const ModelFamily& family);

struct ScanResult {
    bool ok = true;
    int32_t distance = 0;
    LineKind boundary = LineKind::Other;  // when !ok: the PRG/END/SUB/ENDSUB met
};

class JumpIndex {
public:
    // kinds[i] and sizes[i] (statementSize) of token lines 0 .. n-1.
    void build(std::vector<LineKind> kinds, const std::vector<int32_t>& sizes);

    // The number of compiled lines of token lines 0 .. i-1 (their sizes).
    int64_t linesBefore(int i) const { return prefix_[static_cast<size_t>(i)]; }

    // The six scans, for the statement on token line j.
    ScanResult ifNextBranch(int j) const;  // "JR" of IF, second "JR" of ELSEIF
    ScanResult elseIfExit(int j) const;    // first "JR" of ELSEIF
    ScanResult elseExit(int j) const;      // "JO"
    ScanResult whileExit(int j) const;     // "JR" of WHILE
    ScanResult endWhileBack(int j) const;  // "JM"
    ScanResult loopWhileBack(int j) const; // "JU"

private:
    ScanResult forward(int j, const std::vector<int32_t>& stopAt, int32_t start,
                       int32_t adjust) const;

    int n_ = 0;
    std::vector<LineKind> kinds_;
    std::vector<int64_t> prefix_;    // sizes
    std::vector<int64_t> prefixLw_;  // sizes as the LOOPWHILE-back scan counts
    // Forward: first line >= i where the scan stops at depth 0 (n_: none).
    std::vector<int32_t> nextBoundary_, nextEndIf_, nextBranch_, nextElseOrEndIf_,
        nextEndWhile_;
    // Backward: last line in 1 .. i where the scan stops (0: none).
    std::vector<int32_t> prevBoundary_, prevWhile_, prevRepeat_;
};

}  // namespace kinovar::codegen
