/*
 * Translates step texts into a program whose statements repeat in an endless WHILE loop.
 * BuildProgramText writes each step as a comment, then TranslateStep picks its kind by the opening
 * words. The step functions cut values out by searching for fixed words, append to one shared
 * Writer and report trouble by throwing. A fault ends the build without a program text, while a
 * step of no known kind raises a warning at most and leaves its comment behind.
 */
#include "common/graphprog/generator.h"

#include <stdexcept>

#include "common/util/bits.h"
#include "common/util/numtext.h"

namespace kinovar::graphprog {

namespace {

constexpr size_t npos = std::string_view::npos;
constexpr char CR = '\r';

// A step text that lacks a word or label its kind needs.
struct StepFault : std::runtime_error {
    using std::runtime_error::runtime_error;
};
// A jog or home step without an axis letter.
struct UnknownStep {};

[[noreturn]] void lacks(std::string_view what, std::string_view text)
{
    throw StepFault("Invalid step: \"" + std::string(what) + "\" is missing or misplaced in: " + std::string(text));
}

size_t find(std::string_view text, std::string_view word, size_t from = 0)
{
    return from > text.size() ? npos : text.find(word, from);
}

bool holds(std::string_view text, std::string_view word) { return text.find(word) != npos; }

// The characters after the first `a` up to the character before the first
// `b` (both searched from the start of the text).
std::string between(std::string_view text, std::string_view a, std::string_view b)
{
    // X=10Y=20 with the marks X= and Y= gives 10. A b that comes before a is a fault, even when
    // another b follows later.
    const size_t at = text.find(a);
    if (at == npos)
        lacks(a, text);
    const size_t end = text.find(b);
    if (end == npos || end < at + a.size())
        lacks(b, text);
    return std::string(text.substr(at + a.size(), end - at - a.size()));
}

std::string after(std::string_view text, std::string_view a)
{
    const size_t at = text.find(a);
    if (at == npos)
        lacks(a, text);
    return std::string(text.substr(at + a.size()));
}

// After the first `a` up to, not including, the first CR after it.
std::string afterToLineEnd(std::string_view text, std::string_view a)
{
    std::string rest = after(text, a);
    const size_t cr = rest.find(CR);
    return cr == npos ? rest : rest.substr(0, cr);
}

int32_t integerOf(std::string_view value, std::string_view what, std::string_view text)
{
    while (!value.empty() && value.front() == ' ')
        value.remove_prefix(1);
    while (!value.empty() && value.back() == ' ')
        value.remove_suffix(1);
    const auto n = parseInt32(value);
    if (!n)
        throw StepFault("Invalid step: " + std::string(what) + " is not a number in: " + std::string(text));
    return *n;
}

// The order matters twice: index i is bit i of a move's axis mask, and firstAxis returns the first
// match in this order, not in the text's.
const char* const kAxes[] = {"X", "Y", "Z", "U"};

bool isAxisLetter(char c) { return c == 'X' || c == 'Y' || c == 'Z' || c == 'U'; }

class Writer {
public:
    void line(std::string_view s)
    {
        text_ += s;
        text_ += "\r\n";
    }
    void raw(std::string_view s) { text_ += s; }
    std::string take() { return std::move(text_); }

private:
    std::string text_;
};

// Global speed refers to V31, V32 and V33, which a SET SPEED step fills, so that step has to run
// first. Otherwise the values are cut from the text, which must name HSPD, LSPD and ACC in this
// order; ACC takes everything to the end.
void speedStatements(Writer& out, std::string_view text, std::string_view indent)
{
    std::string prefix(indent);
    if (holds(text, "Use Global Speed")) {
        out.line(prefix + "HSPD=V31");
        out.line(prefix + "LSPD=V32");
        out.line(prefix + "ACC=V33");
        return;
    }
    out.line(prefix + "HSPD=" + between(text, "HSPD:", "LSPD:"));
    out.line(prefix + "LSPD=" + between(text, "LSPD:", "ACC:"));
    out.line(prefix + "ACC=" + after(text, "ACC:"));
}

std::string commentLine(std::string_view text)
{
    std::string line = "'**** ";
    // CUSTOM CODE is 11 characters, so 12 also skips one separator: CUSTOM CODE:Clamp followed by
    // a CR gives Clamp. The code after the CR is left out, and without a CR the comment stays
    // bare.
    if (text.starts_with("CUSTOM CODE")) {
        const size_t cr = text.find(CR);
        if (cr != npos && cr > 12)
            line += text.substr(12, cr - 12);
        return line;
    }
    // A line break here would end the comment and turn the rest into statements, so CR and LF
    // become spaces.
    for (char c : text)
        line += (c == '\r' || c == '\n') ? ' ' : c;
    return line;
}

// MOVE(3)X100Y200 with a speed line after it has bits 0 and 1 set, so it writes the speeds, WAITX,
// WAITY and then X100Y200 as one line. An axis whose bit is clear is skipped even if the text
// names it.
void moveStep(Writer& out, std::string_view text)
{
    const int32_t mask = integerOf(between(text, "(", ")"), "the axis mask", text);
    std::string waits, move;
    for (int i = 0; i < 4; ++i) {
        if (BitAnd(mask, ShiftLeft(1, i)) < 1)
            continue;
        const size_t at = text.find(kAxes[i]);
        if (at == npos)
            lacks(kAxes[i], text);
        size_t end = at + 1;
        // A value ends at the CR or at another axis letter, so an axis left out by the mask does
        // not leak into its neighbour.
        while (end < text.size() && text[end] != CR && !(isAxisLetter(text[end]) && text[end] != kAxes[i][0]))
            ++end;
        waits += std::string("WAIT") + kAxes[i] + "\r\n";
        move += std::string(kAxes[i]) + std::string(text.substr(at + 1, end - at - 1));
    }
    speedStatements(out, text, "");
    out.raw(waits);
    out.line(move);
}

std::string firstAxis(std::string_view text)
{
    for (const char* a : kAxes)
        if (holds(text, a))
            return a;
    return {};
}

void jogStep(Writer& out, std::string_view text)
{
    const std::string axis = firstAxis(text);
    // Thrown as its own type so that BuildProgramText reports Abandoned, not Failed.
    if (axis.empty())
        throw UnknownStep{};
    const std::string word = text.starts_with("JOG") ? "JOG" : "HOME";
    const std::string dir = holds(text, "+") ? "+" : "-";
    speedStatements(out, text, "");
    out.line("WAIT" + axis);
    out.line(word + axis + dir);
}

// An arc with X=100, Y=200 and Degree=90 becomes ARCP100:200:90, or ARCN with CCW; a circle has no
// angle part. Both use X and Y, so both axes are waited for first.
void circleStep(Writer& out, std::string_view text, bool arc)
{
    const bool ccw = holds(text, "CCW");
    std::string statement = arc ? (ccw ? "ARCN" : "ARCP") : (ccw ? "CIRN" : "CIRP");
    statement += between(text, "X=", "Y=") + ":";
    if (arc)
        statement += between(text, "Y=", "Degree=") + ":" + afterToLineEnd(text, "Degree=");
    else
        statement += afterToLineEnd(text, "Y=");
    speedStatements(out, text, "");
    out.line("WAITX");
    out.line("WAITY");
    out.line(statement);
}

// BIT:3 followed by ON becomes WHILE DI3!=1 and ENDWHILE, an empty loop that holds the program
// until the input has the wanted state.
void waitInputStep(Writer& out, std::string_view text)
{
    const bool on = holds(text, "ON");
    const std::string input = between(text, "WAIT FOR INPUT BIT:", on ? "ON" : "OFF");
    const int32_t n = integerOf(input, "the input number", text);
    out.line("WHILE DI" + std::to_string(n) + "!=" + (on ? "1" : "0"));
    out.line("ENDWHILE");
}

// For input 3, ON, JOGX+ and WITH STOP this writes IF DI3=1, ABORTX, the speeds, WAITX, JOGX+ and
// ENDIF. The state word has to come before THEN, and the action after it.
void checkInputStep(Writer& out, std::string_view text)
{
    const size_t bit = text.find("BIT:");
    if (bit == npos || bit + 4 >= text.size())
        lacks("BIT:", text);
    const size_t inputAt = bit + 4;
    const int32_t input = integerOf(text.substr(inputAt, 1), "the input number", text);
    size_t stateWord = find(text, "OFF", inputAt);
    const char* stateValue = "0";
    if (stateWord == npos) {
        stateValue = "1";
        stateWord = find(text, "ON", 3);
        if (stateWord == npos)
            lacks("ON", text);
    }
    const size_t then = find(text, "THEN", stateWord);
    if (then == npos)
        lacks("THEN", text);
    const size_t actionAt = then + 4;

    struct Action {
        const char* word;
        // Distance from the start of the word to the axis letter: 4 for HOMEX, 5 for MOVE X.
        size_t axisOffset;
    };
    // The first entry found wins, not the earliest word in the text. STOP comes last because WITH
    // STOP may follow another action and would otherwise be taken for it.
    static constexpr Action actions[] = {{"HOME", 4}, {"JOG", 3}, {"MOVE", 5}, {"ABORT", 6}, {"STOP", 5}};
    const Action* action = nullptr;
    size_t wordAt = npos;
    for (const Action& a : actions) {
        wordAt = find(text, a.word, actionAt);
        if (wordAt != npos) {
            action = &a;
            break;
        }
    }
    if (!action)
        lacks("HOME, JOG, MOVE, ABORT or STOP", text);
    auto charAt = [&](size_t at) { return at < text.size() ? text[at] : '\0'; };
    const char letter = charAt(wordAt + action->axisOffset);
    if (!isAxisLetter(letter))
        lacks("an axis letter", text);
    const std::string axis(1, letter);
    const std::string word = action->word;

    std::string statement;
    size_t stopFrom = wordAt;
    if (word == "HOME" || word == "JOG") {
        const size_t dirAt = wordAt + action->axisOffset + 1;
        statement = word + axis + (charAt(dirAt) == '+' ? "+" : "-");
    } else if (word == "MOVE") {
        const size_t to = find(text, "TO", wordAt);
        if (to == npos)
            lacks("TO", text);
        stopFrom = to;
        size_t end = find(text, "WITH STOP", to);
        if (end == npos) {
            size_t speed = find(text, "HSPD:", to);
            if (speed == npos)
                speed = find(text, "Use Global", to);
            // Keeps end at to + 2 or more, since the target's length, end - to - 2, is unsigned
            // and would wrap below zero.
            if (speed == npos || speed < to + 3)
                lacks("HSPD:", text);
            end = speed - 1;  // the line break before the speed line
        }
        if (end < to + 2)
            lacks("the target", text);
        // TO500 followed by a CR and HSPD: leaves 500, which makes X500 for axis X; spaces around
        // the target are kept.
        statement = axis + std::string(text.substr(to + 2, end - to - 2));
    } else {
        statement = word + axis;
    }
    const bool stopFirst = find(text, "WITH STOP", stopFrom) != npos;

    out.line("IF DI" + std::to_string(input) + "=" + stateValue);
    if (stopFirst)
        out.line(" ABORT" + axis);
    speedStatements(out, text, " ");
    out.line(" WAIT" + axis);
    out.line(" " + statement);
    out.line("ENDIF ");
}

void digitalOutStep(Writer& out, std::string_view text)
{
    // SET DIGITAL OUTPUT PORT TO is 26 characters, so the value starts at 26 and its spaces are
    // kept; nothing after it gives a bare DO=.
    const size_t port = text.find("PORT TO");
    if (port != npos && port >= 18) {
        out.line("DO=" + std::string(text.size() > 26 ? text.substr(26) : std::string_view{}));
        return;
    }
    const bool on = holds(text, "ON");
    out.line("DO" + between(text, "BIT:", on ? "ON" : "OFF") + "=" + (on ? "1" : "0"));
}

void enableOutStep(Writer& out, std::string_view text)
{
    // SET ENABLE OUTPUT and a space fill 18 characters, so the axis letter sits at index 18. Y
    // with OFF becomes EO2=0; without OFF the output is set to 1.
    const char letter = text.size() > 18 ? text[18] : '\0';
    const char* number = letter == 'X' ? "1" : letter == 'Y' ? "2" : letter == 'Z' ? "3" : letter == 'U' ? "4" : nullptr;
    if (!number)
        lacks("the axis letter", text);
    out.line(std::string("EO") + number + "=" + (holds(text, "OFF") ? "0" : "1"));
}

void customStep(Writer& out, std::string_view text)
{
    // Code starts after the first CR, with commas standing for line ends: DO1=1,DELAY=50, becomes
    // two lines. No line end is added, so the last statement needs its own comma or line break.
    const size_t cr = text.find(CR);
    if (cr == npos)
        return;
    std::string code;
    for (char c : text.substr(cr + 1)) {
        if (c == ',')
            code += "\r\n";
        else
            code += c;
    }
    out.raw(code);
}

// TranslateStep: false for a step of no kind.
bool TranslateStep(Writer& out, std::string_view text)
{
    if (text.starts_with("SET SPEED")) {
        out.line("V31=" + between(text, "HSPD:", "LSPD:"));
        out.line("V32=" + between(text, "LSPD:", "ACC:"));
        out.line("V33=" + after(text, "ACC:"));
    } else if (text.starts_with("MOVE")) {
        moveStep(out, text);
    } else if (text.starts_with("JOG") || text.starts_with("HOME")) {
        jogStep(out, text);
    } else if (text.starts_with("STOP") || text.starts_with("ABORT")) {
        out.line(std::string(holds(text, "STOP") ? "STOP" : "ABORT") + firstAxis(text));
    } else if (text.starts_with("WAIT FOR AXIS")) {
        // AXIS itself contains an X, so the letter is looked for after AXIS and a space; firstAxis
        // would return X for every text here.
        std::string axis;
        for (const char* a : kAxes)
            if (holds(text, std::string("AXIS ") + a)) {
                axis = a;
                break;
            }
        if (axis.empty())
            lacks("AXIS X, Y, Z or U", text);
        out.line("WAIT" + axis);
    } else if (text.starts_with("DELAY")) {
        out.line("DELAY=" + between(text, "DELAY", "MSEC"));
    } else if (text.starts_with("CIRCLE")) {
        circleStep(out, text, false);
    } else if (text.starts_with("ARC")) {
        circleStep(out, text, true);
    } else if (text.starts_with("WAIT FOR INPUT BIT")) {
        waitInputStep(out, text);
    } else if (text.starts_with("CHECK FOR INPUT BIT:")) {
        checkInputStep(out, text);
    } else if (text.starts_with("SET DIGITAL OUTPUT")) {
        digitalOutStep(out, text);
    } else if (text.starts_with("SET ENABLE OUTPUT")) {
        enableOutStep(out, text);
    } else if (text.starts_with("CUSTOM CODE")) {
        customStep(out, text);
    } else {
        return false;
    }
    return true;
}

}  // namespace

Generation BuildProgramText(const std::vector<std::string>& steps, const GenerationWarning& warn)
{
    Generation g;
    Writer out;
    out.line("WHILE 1=1");
    for (const std::string& step : steps) {
        out.line(commentLine(step));
        // An empty step leaves just its comment line and raises no warning.
        if (step.empty())
            continue;
        try {
            if (!TranslateStep(out, step) && warn)
                warn("Unknown Program Line:" + step);
        } catch (const UnknownStep&) {
            g.outcome = Generation::Outcome::Abandoned;
            g.message = "Unknown:" + step;
            return g;
        } catch (const std::exception& e) {
            // StepFault lands here, as does any other standard exception, including one thrown by
            // warn.
            g.outcome = Generation::Outcome::Failed;
            g.message = e.what();
            return g;
        }
    }
    out.line("ENDWHILE");
    out.line("END");
    g.text = out.take();
    return g;
}

}  // namespace kinovar::graphprog
