/*
 * Predicts how many compiled lines each statement yields and turns those sizes into relative jump
 * distances. lineKind classifies the first token, statementSize gives the line count, and build
 * turns both lists into prefix sums and stop tables. The scan methods then only look up a stop
 * line and subtract two sums, so build must run before them. The sizes have to agree with what the
 * statement rules emit; a rule that gains or loses an output line needs the same change here, or
 * jumps across it land on the wrong line.
 */
#include "progtranslator/language/codegen_jumps.h"

#include "progtranslator/language/operands.h"

#include <algorithm>
#include <array>

namespace kinovar::codegen {

namespace {

bool startsWithAny(std::string_view t, std::initializer_list<std::string_view> prefixes)
{
    for (std::string_view p : prefixes)
        if (t.starts_with(p))
            return true;
    return false;
}

bool isAnyOf(std::string_view t, std::initializer_list<std::string_view> words)
{
    return std::find(words.begin(), words.end(), t) != words.end();
}

bool beginsWithAxisLetter(std::string_view t)
{
    return !t.empty() && (t[0] == 'X' || t[0] == 'Y' || t[0] == 'Z' || t[0] == 'U');
}

}  // namespace

LineKind lineKind(std::string_view t1)
{
    static const std::array<std::pair<std::string_view, LineKind>, 13> kWords{{
        {"IF", LineKind::If},
        {"ELSEIF", LineKind::ElseIf},
        {"ELSE", LineKind::Else},
        {"ENDIF", LineKind::EndIf},
        {"WHILE", LineKind::While},
        {"ENDWHILE", LineKind::EndWhile},
        {"REPEAT", LineKind::Repeat},
        {"LOOPWHILE", LineKind::LoopWhile},
        {"GOSUB", LineKind::Gosub},
        {"PRG", LineKind::Prg},
        {"END", LineKind::End},
        {"ENDSUB", LineKind::EndSub},
        {"SUB", LineKind::Sub},
    }};
    // The whole token must match, so a longer word that merely starts with a keyword stays Other
    // and is sized by predictedSize.
    for (const auto& [word, kind] : kWords)
        if (t1 == word)
            return kind;
    return LineKind::Other;
}

bool isBlockBoundary(LineKind kind)
{
    return kind == LineKind::Prg || kind == LineKind::End || kind == LineKind::EndSub ||
           kind == LineKind::Sub;
}

bool isSingleLineCommand(std::string_view t, const ModelFamily& family)
{
    // This test has to precede the move test in predictedSize: ZHOME and ZOME begin with an axis
    // letter and would otherwise count as moves of two or more lines.
    if (startsWithAny(t, {"ZOME", "ZHOME", "HLHOME", "LHOME"}) ||
        isAnyOf(t, {"HOMEX", "HOMEY", "HOMEZ", "HOMEU"}))
        return true;
    if (isAnyOf(t, {"JOGX", "JOGY", "JOGZ", "JOGU", "ECLEARX", "ECLEARY", "ECLEARZ",
                    "ECLEARU"}))
        return true;
    if (isAnyOf(t, {"WAITX", "WAITY", "WAITZ", "WAITU", "ABORT", "ABORTX", "ABORTY",
                    "ABORTZ", "ABORTU", "STOP", "STOPX", "STOPY", "STOPZ", "STOPU"}))
        return true;
    if (startsWithAny(t, {"DEC", "SSPD", "ACC", "LSPD", "HSPD"}))
        return true;
    if (startsWithAny(t, {"SYN", "LT", "EO", "DO", "PWM"}) || t == "EDIO")
        return true;
    if (isAnyOf(t, {"TOC", "DELAY", "TR"}))
        return true;
    // On single-axis models the T and X moves emit one line each; on multi-axis models an X token
    // falls through to the move count below.
    if (family.anySingleAxis() && (t.starts_with('X') || t.starts_with('T')))
        return true;
    if (isAnyOf(t, {"INC", "ABS", "BUFON", "BUFOFF", "ISTART", "PX", "PY", "PZ", "PU",
                    "EX", "EY", "EZ", "EU"}))
        return true;
    if (t.starts_with("JOY") || isAnyOf(t, {"SCV", "SCVX", "SCVY", "SCVZ", "SCVU"}))
        return true;
    if (startsWithAny(t, {"DRV", "KPAR", "APAR", "CPAR", "TP", "DL", "SL", "SR"}) ||
        isAnyOf(t, {"RW", "BDT", "STORE", "DN"}))
        return true;
    return false;
}

int predictedSize(const ScanLine& line, const ModelFamily& family)
{
    const std::string_view t1 = line.t1;
    if (isSingleLineCommand(t1, family))
        return 1;
    // Each value takes a line and the command takes one more. Three colons separate four values,
    // giving 5 lines; a circle with two colons has three values, giving 4.
    if (t1.starts_with("ARC"))
        return std::count(t1.begin(), t1.end(), ':') == 3 ? 5 : 4;
    if (t1.starts_with("CIR"))
        return std::count(t1.begin(), t1.end(), ':') == 2 ? 4 : 3;
    const char c = t1.empty() ? '\0' : t1[0];
    if (c == 'Y' || c == 'Z' || c == 'U' || (c == 'X' && family.multiAxis())) {
        // One line for the first axis and one for the closing mask line. "X100 Y200" on a
        // multi-axis model adds one more and gives 3; counting stops at the first token that does
        // not begin with an axis letter.
        int size = 2;
        for (std::string_view t : {line.t2, line.t3, line.t4}) {
            if (!beginsWithAxisLetter(t))
                break;
            ++size;
        }
        return size;
    }
    // INC and ISTART also begin with I, but isSingleLineCommand has already claimed them.
    if (c == 'I')
        return 5;
    // A line that starts with a variable is sized by its token count: three tokens give 3, or 4
    // when the third starts with "~", and five tokens give 4. Other counts fall through to 0.
    if (isVar(t1) >= 0) {
        if (line.count == 3)
            return line.t3.starts_with('~') ? 4 : 3;
        if (line.count == 5)
            return 4;
    }
    return 0;
}

int statementSize(LineKind kind, const ScanLine& line, const ModelFamily& family)
{
    switch (kind) {
    case LineKind::If:
    case LineKind::While:
        return 4;
    case LineKind::ElseIf:
        return 5;
    case LineKind::LoopWhile:
        return 3;
    case LineKind::Else:
    case LineKind::EndIf:
    case LineKind::EndWhile:
    case LineKind::Repeat:
    case LineKind::Gosub:
    case LineKind::Prg:
    case LineKind::End:
    case LineKind::EndSub:
    case LineKind::Sub:
        return 1;
    case LineKind::Other:
        break;
    }
    return predictedSize(line, family);
}

void JumpIndex::build(std::vector<LineKind> kinds, const std::vector<int32_t>& sizes)
{
    kinds_ = std::move(kinds);
    n_ = static_cast<int>(kinds_.size());
    const size_t n = kinds_.size();
    auto kindAt = [this](int32_t i) { return kinds_[static_cast<size_t>(i)]; };

    prefix_.assign(n + 1, 0);
    prefixLw_.assign(n + 1, 0);
    for (size_t i = 0; i < n; ++i) {
        prefix_[i + 1] = prefix_[i] + sizes[i];
        // Inside the LOOPWHILE-back scan a nested REPEAT ... LOOPWHILE pair
        // counts 4 at its LOOPWHILE and nothing at its REPEAT.
        int32_t lw = sizes[i];
        // A complete pair still totals 4, the same as 1 + 3 in prefix_, so the two sums differ
        // only over a range that holds one half of a pair.
        if (kinds_[i] == LineKind::LoopWhile)
            lw = 4;
        else if (kinds_[i] == LineKind::Repeat)
            lw = 0;
        prefixLw_[i + 1] = prefixLw_[i] + lw;
    }

    // Forward tables, filled from the end. A nested IF (or WHILE) is passed
    // by jumping to the line after its own closing line.
    const int32_t none = n_;
    // The extra entry at index n holds "none", so the last line can read its successor without a
    // special case.
    nextBoundary_.assign(n + 1, none);
    nextEndIf_.assign(n + 1, none);
    nextBranch_.assign(n + 1, none);
    nextElseOrEndIf_.assign(n + 1, none);
    nextEndWhile_.assign(n + 1, none);
    for (int32_t i = n_ - 1; i >= 0; --i) {
        const size_t u = static_cast<size_t>(i);
        const LineKind k = kindAt(i);
        nextBoundary_[u] = isBlockBoundary(k) ? i : nextBoundary_[u + 1];
        if (k == LineKind::If) {
            const int32_t close = nextEndIf_[u + 1];
            const size_t after = close == none ? n : static_cast<size_t>(close) + 1;
            nextEndIf_[u] = nextEndIf_[after];
            nextBranch_[u] = nextBranch_[after];
            nextElseOrEndIf_[u] = nextElseOrEndIf_[after];
        } else {
            nextEndIf_[u] = k == LineKind::EndIf ? i : nextEndIf_[u + 1];
            nextBranch_[u] = (k == LineKind::EndIf || k == LineKind::Else ||
                              k == LineKind::ElseIf)
                                 ? i
                                 : nextBranch_[u + 1];
            nextElseOrEndIf_[u] =
                (k == LineKind::EndIf || k == LineKind::Else) ? i : nextElseOrEndIf_[u + 1];
        }
        // WHILE nesting is tracked apart from IF nesting, so an IF or ENDIF in between does not
        // affect this table.
        if (k == LineKind::While) {
            const int32_t close = nextEndWhile_[u + 1];
            nextEndWhile_[u] =
                close == none ? none : nextEndWhile_[static_cast<size_t>(close) + 1];
        } else {
            nextEndWhile_[u] = k == LineKind::EndWhile ? i : nextEndWhile_[u + 1];
        }
    }

    // Backward tables over lines 1 .. n-1; line 0 is never examined.
    prevBoundary_.assign(std::max<size_t>(n, 1), 0);
    prevWhile_.assign(std::max<size_t>(n, 1), 0);
    prevRepeat_.assign(std::max<size_t>(n, 1), 0);
    for (int32_t i = 1; i < n_; ++i) {
        const size_t u = static_cast<size_t>(i);
        const LineKind k = kindAt(i);
        prevBoundary_[u] = isBlockBoundary(k) ? i : prevBoundary_[u - 1];
        if (k == LineKind::EndWhile) {
            const int32_t open = prevWhile_[u - 1];
            prevWhile_[u] = open == 0 ? 0 : prevWhile_[static_cast<size_t>(open) - 1];
        } else {
            prevWhile_[u] = k == LineKind::While ? i : prevWhile_[u - 1];
        }
        if (k == LineKind::LoopWhile) {
            const int32_t open = prevRepeat_[u - 1];
            prevRepeat_[u] = open == 0 ? 0 : prevRepeat_[static_cast<size_t>(open) - 1];
        } else {
            prevRepeat_[u] = k == LineKind::Repeat ? i : prevRepeat_[u - 1];
        }
    }
}

ScanResult JumpIndex::forward(int j, const std::vector<int32_t>& stopAt, int32_t start,
                              int32_t adjust) const
{
    const int32_t from = j + 1;
    if (from >= n_)
        return {true, start, LineKind::Other};
    const size_t f = static_cast<size_t>(from);
    const int32_t stop = stopAt[f];
    const int32_t boundary = nextBoundary_[f];
    // A boundary nearer than the stop line means the block does not end within its program or
    // subroutine. The two are equal only when both are n_, which counts as running out of lines.
    if (boundary < stop)
        return {false, 0, kinds_[static_cast<size_t>(boundary)]};
    // Without a closing line the distance covers everything to the end, and adjust is left out
    // because there is no stop statement to step past.
    if (stop == n_)
        return {true, static_cast<int32_t>(start + prefix_[static_cast<size_t>(n_)] - prefix_[f]),
                LineKind::Other};
    return {true,
            static_cast<int32_t>(start + prefix_[static_cast<size_t>(stop)] - prefix_[f] + adjust),
            LineKind::Other};
}

ScanResult JumpIndex::ifNextBranch(int j) const { return forward(j, nextBranch_, 1, 1); }
ScanResult JumpIndex::elseIfExit(int j) const { return forward(j, nextEndIf_, 5, 1); }
ScanResult JumpIndex::elseExit(int j) const { return forward(j, nextElseOrEndIf_, 1, 1); }
// The line for ENDWHILE is part of the start value here, not of adjust, so a WHILE gets 2 plus the
// body size whether or not an ENDWHILE is found.
ScanResult JumpIndex::whileExit(int j) const { return forward(j, nextEndWhile_, 2, 0); }

ScanResult JumpIndex::endWhileBack(int j) const
{
    const int32_t last = j - 1;
    if (last < 1)
        return {true, -2, LineKind::Other};
    const size_t l = static_cast<size_t>(last);
    const int32_t stop = prevWhile_[l];
    const int32_t boundary = prevBoundary_[l];
    if (boundary > stop)
        return {false, 0, kinds_[static_cast<size_t>(boundary)]};
    const size_t from = stop == 0 ? 1 : static_cast<size_t>(stop) + 1;
    return {true, static_cast<int32_t>(-2 - (prefix_[static_cast<size_t>(j)] - prefix_[from])),
            LineKind::Other};
}

ScanResult JumpIndex::loopWhileBack(int j) const
{
    const int32_t last = j - 1;
    if (last < 1)
        return {true, -2, LineKind::Other};
    const size_t l = static_cast<size_t>(last);
    const int32_t stop = prevRepeat_[l];
    const int32_t boundary = prevBoundary_[l];
    if (boundary > stop)
        return {false, 0, kinds_[static_cast<size_t>(boundary)]};
    if (stop == 0)
        return {true, static_cast<int32_t>(-2 - (prefixLw_[static_cast<size_t>(j)] - prefixLw_[1])),
                LineKind::Other};
    // The final -1 matches the one line that REPEAT counts for, so a two-line body gives -2 - 2 -
    // 1 = -5. The branch above has no REPEAT and leaves it out.
    const size_t from = static_cast<size_t>(stop) + 1;
    return {true,
            static_cast<int32_t>(-2 - (prefixLw_[static_cast<size_t>(j)] - prefixLw_[from]) - 1),
            LineKind::Other};
}

}  // namespace kinovar::codegen
