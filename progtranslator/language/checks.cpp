// Syntax and structure checks: every statement against the statement forms
// of the language, then the program as a whole (an END exists, subroutine
// brackets after the first END, no duplicate SUB or PRG numbers).
#include <exception>
#include <unordered_map>

#include "common/util/bits.h"
#include "progtranslator/language/operands.h"
#include "progtranslator/language/stages.h"

namespace kinovar {

namespace {

bool startsWith(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }
bool isAxis(char c) { return c == 'X' || c == 'Y' || c == 'Z' || c == 'U'; }
// Reading past the end gives NUL, which matches no letter or digit, so callers can test fixed
// positions of short tokens without checking the length.
char at(std::string_view s, size_t i) { return i < s.size() ? s[i] : '\0'; }

// Character positions of these tokens are 16-bit numbers.
void checkPositionRange(std::string_view t)
{
    // checkProgram catches this and reports it as "General Error!".
    if (t.size() > 32767)
        throw OverflowError("token too long");
}

const std::string kOK = "OK";

// A number, or a variable in the model's range.
std::string valueCheck(std::string_view model, std::string_view t, const char* notValue)
{
    if (isNumber(t))
        return kOK;
    const int32_t v = isVar(t);
    if (v < 0)
        return notValue;
    return isVarInRange(model, v) ? kOK : "Var Range Error!";
}

// Values of an arc (three) or a circle (two) after the plane and direction.
std::string arcValues(std::string_view model, std::string_view t, int values)
{
    checkPositionRange(t);
    const char c4 = at(t, 3);
    // The fourth character decides where the first value begins. In "CIRP100:200" it is 'P', so
    // the values start at index 4, the colon is found at 7, and the parts are "100" and "200".
    const size_t start = (c4 == 'N' || c4 == 'P') ? 4 : (c4 == 'T' ? 5 : 6);  // 0-based
    const size_t first = t.find(':', 2);
    if (first == std::string_view::npos)
        return "Token Error!";
    // Also keeps first - start below from wrapping round to a huge length.
    if (first < start)
        return "Token Error!";
    std::vector<std::string_view> parts;
    parts.push_back(t.substr(start, first - start));
    if (values == 3) {
        const size_t second = t.find(':', first + 1);
        if (second == std::string_view::npos)
            return "Token Error!";
        parts.push_back(t.substr(first + 1, second - first - 1));
        // The last value runs to the end of the token, so a surplus colon stays inside it instead
        // of starting another part.
        parts.push_back(t.substr(second + 1));
    } else {
        parts.push_back(t.substr(first + 1));
    }
    for (auto p : parts) {
        const std::string r = valueCheck(model, p, "Token Error!");
        if (r != kOK)
            return r;
    }
    return kOK;
}

// One axis token of a move: the letter and a number or an in-range variable.
std::string moveTarget(std::string_view model, std::string_view t)
{
    // t must not be empty, since substr(1) would throw. Callers look at the first letter before
    // they call.
    return valueCheck(model, t.substr(1), "Error!");
}

}  // namespace

// The lowest variable depends on the model as well as the highest: number 0 is valid where the
// range is 0 to 99 but not where it is 1 to 100. A model name not listed here has no valid
// variable, so each use of one is refused.
bool isVarInRange(std::string_view m, int32_t n)
{
    if (m == "KVR-KQ7-SA" || m == "KVR-KN7-SA" || m == "KVR-KQ7-QZV-F" || m == "KVR-KQ7-QZV-S" ||
        m == "KVR-KQ7-QZV" || m == "QDL-R-SA-17/23")
        return n >= 0 && n <= 99;
    if (m == "KVR-LQ7-SA" || m == "KVR-LF3-SA" || m == "KVR-KW9-SA")
        return n >= 0 && n <= 63;
    if (m == "QDL-W-SA")
        return n >= 0 && n <= 49;
    if (m == "TRB-HZ2")
        return n >= 1 && n <= 50;
    if (m == "TRB-HP5" || m == "TRB-HZ3" || m == "QDL-GV8" || m == "QDL-ETH")
        return n >= 1 && n <= 100;
    if (m == "TRB-HP6-CNV" || m == "QDL-R-SA-11")
        return n >= 0 && n <= 31;
    return false;
}

bool isNoArgCommand(std::string_view t)
{
    static const char* exact[] = {"WAITX",  "WAITY",  "WAITZ",   "WAITU",   "INC",     "ABS",     "BUFON",
                                  "BUFOFF", "ISTART", "ABORT",   "ABORTX",  "ABORTY",  "ABORTZ",  "ABORTU",
                                  "STOP",   "STOPX",  "STOPY",   "STOPZ",   "STOPU",   "ECLEARX", "ECLEARY",
                                  "ECLEARZ", "ECLEARU", "STORE", "RW"};
    for (const char* e : exact)
        if (t == e)
            return true;
    // Matched by their beginning, so a token with more text directly after SYNON or SYNOFF is
    // accepted as well.
    return startsWith(t, "SYNOFF") || startsWith(t, "SYNON");
}

bool isNumberParamCommand(std::string_view t)
{
    for (std::string_view p : {"LT", "SL", "APAR", "KPAR", "CPAR"})
        if (startsWith(t, p))
            return true;
    // "SR" needs at least one more character; alone it is not taken as a parameter.
    if (t.size() > 2 && startsWith(t, "SR"))
        return true;
    return t == "TR" || t == "EDIO" || t == "BDT";
}

bool isValueParamCommand(std::string_view t, int tokenCount)
{
    for (std::string_view p :
         {"TP", "DL", "ACC", "LSPD", "HSPD", "DEC", "SSPD", "SYNPOS", "SYNCFG", "SYNTIME", "JOY", "SCV", "DRV"})
        if (startsWith(t, p))
            return true;
    if (t == "TOC" || t == "DN" || t == "DELAY")
        return true;
    // STOP has two meanings. With three tokens, as in "STOP = 5", it is a parameter; otherwise it
    // is left to isNoArgCommand, whose rule wants it alone.
    return t == "STOP" && tokenCount == 3;
}

// Returns "OK" or the error text for one statement; n is its token count. The first form that
// matches T1 decides, and a failure inside it is final. The order therefore matters: the move rule
// takes whatever begins with T, U, X, Y or Z, so TP, TR, TOC and ZHOME have to be recognised
// before it, and INC, ISTART and IF before the rule for lines of "I".
std::string CheckProg(const ProgramData& d, std::string_view T1, std::string_view T2, std::string_view T3,
                      std::string_view T4, std::string_view T5, int n)
{
    const std::string& model = d.ModelName;
    const char c1 = at(T1, 0), c2 = at(T1, 1), c3 = at(T1, 2), c4 = at(T1, 3);
    const char* notValue = "Error not number or Var!";

    // 1: DO, DOn, EO, EOn
    if ((c1 == 'D' || c1 == 'E') && c2 == 'O') {
        // Either the whole port ("DO") or one bit, "DO1" to "DO8". Other tokens beginning with DO
        // or EO end here as errors.
        if (T1.size() != 2 && T1.size() != 3)
            return "Error!";
        if (T1.size() == 3 && !(c3 >= '1' && c3 <= '8'))
            return "Error:Bit Error!";
        if (n != 3)
            return "Error:Token Error!";
        if (T2 != "=")
            return "Error =!";
        return valueCheck(model, T3, notValue);
    }
    // 2: PWMn
    if (c1 == 'P' && c2 == 'W' && c3 == 'M') {
        if (T1.size() != 4)
            return "Error!";
        if (c4 != '1' && c4 != '2')
            return "Error:Bit Error!";
        if (n != 3)
            return "Error:Token Error!";
        if (T2 != "=")
            return "Error =!";
        return valueCheck(model, T3, notValue);
    }
    // 3: position and encoder registers
    if ((c1 == 'P' || c1 == 'E') && isAxis(c2)) {
        if (n != 3)
            return "Error Token!";
        if (T2 != "=")
            return "Error =!";
        return valueCheck(model, T3, notValue);
    }
    // 4: conditions (checked when the code is generated)
    if (T1 == "WHILE" || T1 == "IF" || T1 == "ELSEIF" || T1 == "LOOPWHILE")
        return n == 4 ? kOK : "Error!";
    // 5: number-or-variable parameters
    if (isValueParamCommand(T1, n)) {
        if (T2 != "=")
            return "Missing =";
        if (n != 3)
            return "Token Error!";
        return valueCheck(model, T3, notValue);
    }
    // 6: number parameters
    if (isNumberParamCommand(T1)) {
        if (T2 != "=")
            return "Missing =";
        if (n != 3)
            return "Token Error!";
        return isNumber(T3) ? kOK : "Error not number!";
    }
    // 7: commands without argument
    if (isNoArgCommand(T1))
        return n == 1 ? kOK : "Token Error!";
    // 8: homing
    if (startsWith(T1, "ZOME") || startsWith(T1, "ZHOME") || startsWith(T1, "HOME") || startsWith(T1, "LHOME") ||
        startsWith(T1, "HLHOME")) {
        if (n != 2)
            return "Token Error!";
        // A bare sign goes with an axis in the command word: the cleaner splits "HOMEX-" into
        // "HOMEX" and "-". The longer forms serve a separate axis, as in "HOME X+".
        for (const char* ok : {"-", "+", "X+", "X-", "Y+", "Y-", "Z+", "Z-", "U+", "U-"})
            if (T2 == ok)
                return kOK;
        return "Error!";
    }
    // 9: jog
    if (T1 == "JOGX" || T1 == "JOGY" || T1 == "JOGZ" || T1 == "JOGU") {
        if (n != 2)
            return "Token Error!";
        return (T2 == "-" || T2 == "+") ? kOK : "Error!";
    }
    // 10, 11: arc and circle
    if (startsWith(T1, "ARC")) {
        // The cleaner strips all blanks from ARC and CIR statements, so a well-formed one arrives
        // as a single token.
        if (n != 1)
            return "Token Error!";
        return arcValues(model, T1, 3);
    }
    if (startsWith(T1, "CIR")) {
        if (n != 1)
            return "Token Error!";
        return arcValues(model, T1, 2);
    }
    // 12: move
    if (c1 == 'T' || c1 == 'U' || c1 == 'Z' || c1 == 'Y' || c1 == 'X') {
        // At most one token for each of four axes. The cleaner has put a blank before each axis
        // letter after the first, so "X100Y200" arrives as "X100" and "Y200", and the values
        // checked are "100" and "200".
        if (n > 4)
            return "Error!";
        std::string r = moveTarget(model, T1);
        if (r != kOK)
            return r;
        for (const std::string_view* t : {&T2, &T3, &T4, &T5}) {
            if (!t->empty() && isAxis((*t)[0])) {
                r = moveTarget(model, *t);
                if (r != kOK)
                    return r;
            }
        }
        return kOK;
    }
    // 13-15: GOSUB, PRG, SUB
    if (T1 == "GOSUB") {
        if (n != 2)
            return "Error GOSUB!";
        return isNumber(T2) ? kOK : "Error SUB Number!";
    }
    if (T1 == "PRG") {
        if (n != 2)
            return "Error PRG!";
        return isNumber(T2) ? kOK : "Error PRG Number!";
    }
    if (T1 == "SUB") {
        if (n != 2)
            return "Error SUB!";
        return isNumber(T2) ? kOK : "Error SUB Number!";
    }
    // 16, 17: block words
    if (T1 == "ENDSUB")
        return n == 1 ? kOK : "Error ENDSUB!";
    if (T1 == "ELSE" || T1 == "ENDWHILE" || T1 == "ENDIF" || T1 == "END" || T1 == "REPEAT")
        return n == 1 ? kOK : "Error!";
    // 18: assignment or operation
    const int32_t var = isVar(T1);
    if (var >= 0) {
        if (!isVarInRange(model, var))
            return "Var Range Error!";
        if (T2 != "=")
            return "= Error!";
        // Three tokens are a plain assignment, five an operation on two operands. Only the target,
        // the "=" and the count are tested here, not the operands or the operator.
        return (n == 3 || n == 5) ? kOK : "Error!";
    }
    // 19: a line of "I" with three colons
    if (c1 == 'I') {
        checkPositionRange(T1);
        int colons = 0;
        for (size_t i = 1; i < T1.size(); ++i)
            if (T1[i] == ':')
                ++colons;
        return colons == 3 ? kOK : "Error with :";
    }
    return "Unknown Error!";
}

// Runs four passes in order and stops at the first error, so a later pass can rely on the earlier
// ones. CheckDone becomes 1 only at the very end. A stop asked for by the host returns with it
// still 0 and without setting a message, whereas an error leaves its text in d.
void checkProgram(ProgramData& d, StageHost& host)
{
    d.CheckDone = 0;
    try {
        const size_t rows = d.rowCount();
        host.setTaskMaximum(static_cast<int64_t>(rows));
        // 1. Every statement on its own.
        for (size_t k = 0; k < rows; ++k) {
            // Row 0 counts too, so even a short program gives the host one chance to stop.
            if (k % 10000 == 0) {
                host.setTaskValue(static_cast<int64_t>(k));
                if (host.processEvents())
                    return;
            }
            // The token columns, counts and source line numbers are parallel arrays: index k must
            // mean the same statement in each of them.
            const std::string r = CheckProg(d, d.TokenColumn1[k], d.TokenColumn2[k], d.TokenColumn3[k],
                                            d.TokenColumn4[k], d.TokenColumn5[k], d.TokenCounts[k]);
            if (r != kOK) {
                // The source line is reported rather than k, because blank and comment lines were
                // dropped by the cleaner and the two numbers drift apart.
                d.failCompile(r, d.SourceLineNumbers[k]);
                return;
            }
        }
        // 2. An END.
        size_t firstEnd = rows;
        for (size_t k = 0; k < rows; ++k) {
            if (d.TokenColumn1[k] == "END") {
                firstEnd = k;
                break;
            }
        }
        if (firstEnd == rows) {
            // No line is named, as a missing END belongs to none.
            d.compileMsg = "Missing END!";
            return;
        }
        // 3. Subroutine brackets after the first END.
        bool open = false;
        for (size_t k = firstEnd + 1; k < rows; ++k) {
            const std::string_view t = d.TokenColumn1[k];
            if (t == "SUB") {
                if (open) {
                    d.failCompile("Extra SUB!", d.SourceLineNumbers[k]);
                    return;
                }
                open = true;
            } else if (t == "ENDSUB") {
                if (!open) {
                    d.failCompile("Extra ENDSUB!", d.SourceLineNumbers[k]);
                    return;
                }
                open = false;
            }
        }
        // 4. Duplicate SUB and PRG numbers. The first row (in order) that has
        // a later duplicate is the first occurrence of its number; the error
        // names that number's second occurrence.
        struct Seen {
            size_t first;
            size_t second;
        };
        // Two maps, so that SUB 1 and PRG 1 do not count as duplicates of each other.
        std::unordered_map<int32_t, Seen> subs, prgs;
        constexpr size_t none = static_cast<size_t>(-1);
        for (size_t k = 0; k < rows; ++k) {
            const std::string_view t = d.TokenColumn1[k];
            const bool isSub = t == "SUB";
            if (!isSub && t != "PRG")
                continue;
            const auto number = numberValue(d.TokenColumn2[k]);
            // Reached when the first pass accepted the token as a number but it yields no integer
            // value; the catch below turns it into "General Error!".
            if (!number)
                throw OverflowError("not an integer");
            auto& map = isSub ? subs : prgs;
            // try_emplace leaves an existing entry alone, so first stays the earliest row. second
            // is filled once, and a third occurrence changes nothing.
            auto [it, inserted] = map.try_emplace(*number, Seen{k, none});
            if (!inserted && it->second.second == none)
                it->second.second = k;
        }
        size_t bestFirst = none, bestSecond = none;
        bool bestIsSub = false;
        for (auto* map : {&subs, &prgs}) {
            for (const auto& [num, seen] : *map) {
                // Taking the smallest first row makes the result independent of the maps'
                // unspecified order. With SUB 1 at rows 10 and 40 and PRG 2 at rows 20 and 30, SUB
                // is reported at row 40, although the PRG repeats sooner.
                if (seen.second != none && (bestFirst == none || seen.first < bestFirst)) {
                    bestFirst = seen.first;
                    bestSecond = seen.second;
                    bestIsSub = map == &subs;
                }
            }
        }
        if (bestFirst != none) {
            d.failCompile(bestIsSub ? "Duplicate SUB!" : "Duplicate PRG!", d.SourceLineNumbers[bestSecond]);
            return;
        }
        d.CheckDone = 1;
    } catch (const std::exception&) {
        // The exception carries no row, so the line number already held in d is passed on
        // unchanged.
        d.failCompile("General Error!", d.compileLineNumber);
    }
}

}  // namespace kinovar
