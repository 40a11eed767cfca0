// The cleaner: splits the program text into statements, removes comments,
// normalises blanks so that every token is separated by one blank, upper-
// cases the text and numbers each clean line with its source line.
#include <exception>

#include "common/util/bits.h"
#include "progtranslator/language/stages.h"
#include "progtranslator/language/work_memory.h"

namespace kinovar {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isAxis(char c) { return c == 'X' || c == 'Y' || c == 'Z' || c == 'U'; }
bool startsWith(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Trim blanks at both ends, then drop every TAB.
std::string trimAndDropTabs(std::string_view s)
{
    size_t b = 0, e = s.size();
    while (b < e && s[b] == ' ')
        ++b;
    while (e > b && s[e - 1] == ' ')
        --e;
    std::string out;
    out.reserve(e - b);
    for (size_t i = b; i < e; ++i)
        if (s[i] != '\t')
            out += s[i];
    return out;
}

// Runs of blanks become one blank; no blank stays next to a "-".
std::string squeezeBlanks(const std::string& s)
{
    std::string out;
    out.reserve(s.size());
    char prev = 0;
    bool havePrev = false;
    size_t i = 0;
    while (i < s.size()) {
        const char c = s[i];
        if (c == ' ' && havePrev && prev == '-') {
            // dropped
        } else if (c == '-' && havePrev && prev == ' ') {
            if (out.empty())
                out += c;
            else
                out.back() = c;
        } else {
            out += c;
        }
        prev = c;
        havePrev = true;
        ++i;
        if (c == ' ')
            while (i < s.size() && s[i] == ' ')
                ++i;
    }
    return out;
}

std::string cutComment(std::string s)
{
    const size_t pos = s.find_first_of("';");
    if (pos != std::string::npos)
        s.resize(pos);
    return s;
}

bool in(char c, std::string_view set) { return set.find(c) != std::string_view::npos; }

// A blank after operators and after the keywords IF, ELSEIF, ENDIF, WHILE,
// ENDWHILE and LOOPWHILE when something follows them directly.
std::string blanksAfter(const std::string& s)
{
    std::string out;
    out.reserve(s.size() + s.size() / 2 + 2);
    for (size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        const size_t pos = i + 1;  // 1-based
        const bool hasNext = i + 1 < s.size();
        const char next = hasNext ? s[i + 1] : 0;
        const bool nextBlank = hasNext && next == ' ';
        out += c;
        bool blank = false;
        if (c == '>')
            blank = !(hasNext && in(next, "=> "));
        else if (c == '<')
            blank = !(hasNext && in(next, "<= "));
        else if (c == '=')
            blank = pos >= 2 && !nextBlank;
        else if (c == 'F')
            blank = pos >= 2 && !in(s[i - 1], "NTCOFU") && !nextBlank;
        else if (c == 'E')
            blank = pos >= 3 && s[i - 2] == 'I' && s[i - 1] == 'L' && !nextBlank;
        else if (in(c, "*+/&|%"))
            blank = !(hasNext && (next == '=' || next == ' '));
        if (blank)
            out += ' ';
    }
    return out;
}

// A blank before comparison and arithmetic operators; a minus after a digit
// is a subtraction and gets blanks on both sides.
std::string blanksBefore(const std::string& s)
{
    std::string out;
    out.reserve(s.size() + s.size() / 2 + 2);
    for (size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        const bool hasPrev = i > 0;
        const char prev = hasPrev ? s[i - 1] : 0;
        const bool prevBlank = hasPrev && prev == ' ';
        if (c == '<' || c == '>' || c == '!') {
            const bool pair = (c == '>' && prev == '>') || (c == '<' && prev == '<');
            if (!prevBlank && !pair)
                out += ' ';
            out += c;
        } else if (c == '=') {
            if (!(hasPrev && in(prev, "!>< ")))
                out += ' ';
            out += c;
        } else if (in(c, "*+/%&|~")) {
            if (!prevBlank)
                out += ' ';
            out += c;
        } else if (c == '-' && hasPrev && isDigit(prev)) {
            out += " - ";
        } else {
            out += c;
        }
    }
    return out;
}

// Inserts a blank after 1-based position pos when the character there is an
// axis letter and the next one is not a blank.
std::string splitAxisDirection(const std::string& p, size_t pos)
{
    if (!(p.size() >= pos && isAxis(p[pos - 1]) && !(p.size() > pos && p[pos] == ' ')))
        return p;
    std::string out;
    out.reserve(p.size() + 1);
    out.append(p, 0, pos);
    out += ' ';
    out.append(p, pos, std::string::npos);
    return out;
}

std::string reshapeStatement(const std::string& p)
{
    if (p.empty())
        return std::string();
    if (p[0] == 'I' && !(p.size() > 1 && p[1] == 'F'))
        return RemoveWhiteSpace(p);
    if (isAxis(p[0])) {
        const std::string r = RemoveWhiteSpace(p);
        std::string out;
        out.reserve(r.size() + 4);
        for (size_t i = 0; i < r.size(); ++i) {
            if (i > 0 && isAxis(r[i]))
                out += ' ';
            out += r[i];
        }
        return out;
    }
    if (startsWith(p, "CIR") || startsWith(p, "ARC"))
        return RemoveWhiteSpace(p);
    if (startsWith(p, "HOME"))
        return splitAxisDirection(p, 5);
    if (startsWith(p, "LHOME"))
        return splitAxisDirection(p, 6);
    if (startsWith(p, "HLHOME"))
        return splitAxisDirection(p, 7);
    if (startsWith(p, "JOG"))
        return splitAxisDirection(p, 4);
    return p;
}

}  // namespace

std::string RemoveWhiteSpace(std::string_view str)
{
    // Its character counter is a 16-bit number.
    if (str.size() > 32767)
        throw OverflowError("line too long");
    std::string out;
    if (str.empty())
        return out;
    out.reserve(str.size());
    out += str[0];
    for (size_t i = 1; i < str.size(); ++i)
        if (str[i] != ' ')
            out += str[i];
    return out;
}

std::string CleanSpaces(std::string_view str)
{
    std::string s = trimAndDropTabs(str);
    s = squeezeBlanks(s);
    s = cutComment(std::move(s));
    s = blanksAfter(s);
    s = blanksBefore(s);
    return reshapeStatement(s);
}

void cleanProgram(ProgramData& d, StageHost& host)
{
    d.CleanDone = 0;
    d.CleanCount = 1;
    d.CleanLines.clear();
    try {
        const std::string& text = d.OrgProgram;
        // The text is walked as if one CR followed it.
        const size_t length = text.size() + 1;
        host.setTaskMaximum(static_cast<int64_t>(length) + 1);
        if (length <= 1) {
            d.failCompile("Nothing to compile!", d.compileLineNumber);
            return;
        }
        if (host.processEvents())
            return;
        // At most one clean line per line end (and one for the last line).
        size_t ends = 1;
        for (char c : text)
            ends += (c == '\r' || c == '\n') ? 1 : 0;
        // Each clean line is at most its source line with blanks added, after
        // two numbers; the room not filled is never touched.
        d.CleanLines.reserve(std::min<size_t>(ends, static_cast<size_t>(kMaxLines) + 1),
                             text.size() + text.size() / 2 + ends * 24);
        int32_t sourceLine = 1;
        std::string line;
        std::string entry;
        bool prevCR = false;
        // Events run once each time the clean-line count reaches a multiple
        // of 10,000, not again at every blank or comment line after it.
        int32_t lastBreak = 0;
        for (size_t i = 0; i < length; ++i) {
            const char c = i < text.size() ? text[i] : '\r';
            if (c != '\r' && c != '\n') {
                line += c;
                prevCR = false;
                continue;
            }
            if (d.CleanCount % 10000 == 0 && d.CleanCount != lastBreak) {
                lastBreak = d.CleanCount;
                host.setTaskValue(static_cast<int64_t>(i));
                if (host.processEvents())
                    return;
            }
            // An LF right after a CR ends nothing more; a bare LF ends a
            // line like a CR.
            const bool endsLine = c == '\r' || !prevCR;
            prevCR = c == '\r';
            if (!endsLine)
                continue;
            std::string cleaned = CleanSpaces(line);
            if (!cleaned.empty()) {
                for (char& ch : cleaned)
                    ch = upper(ch);
                entry = std::to_string(d.CleanCount);
                entry += ' ';
                entry += std::to_string(sourceLine);
                entry += ' ';
                entry += cleaned;
                d.CleanLines.push_back(entry);
                ++d.CleanCount;
                if (d.CleanCount > kMaxLines) {
                    d.LineOverflow = -1;
                    d.failCompile(std::string(kLineOverflowText) + "3000000", d.compileLineNumber);
                    return;
                }
            }
            line.clear();
            if (sourceLine < INT32_MAX)
                ++sourceLine;
        }
        // The program text is not needed any more.
        std::string().swap(d.OrgProgram);
        d.CleanDone = 1;
    } catch (const std::exception&) {
        d.failCompile("General Error!", d.compileLineNumber);
    }
}

}  // namespace kinovar
