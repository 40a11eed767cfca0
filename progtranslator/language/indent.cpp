// Indenting of decompiled programs: the bodies of IF, ELSEIF, ELSE, WHILE,
// REPEAT and SUB blocks stand one blank further in than the lines that open
// and close them. A statement is tested from its first non-blank character;
// the blanks go in front of its first line only. Unbalanced blocks only move
// the level, which may go below zero (no blanks then) and is never reset.
#include <algorithm>
#include <string>
#include <string_view>

#include "progtranslator/language/decompile_indent.h"
#include "progtranslator/language/stages.h"

namespace kinovar {

namespace {

bool startsWith(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

std::string_view fromFirstNonBlank(std::string_view s)
{
    const size_t p = s.find_first_not_of(' ');
    return p == std::string_view::npos ? std::string_view() : s.substr(p);
}

bool closesBlock(std::string_view s)
{
    // "ELSE" also covers "ELSEIF".
    for (std::string_view k : {"ENDWHILE", "LOOPWHILE", "ENDIF", "ELSE", "ENDSUB"})
        if (startsWith(s, k))
            return true;
    return false;
}

bool opensBlock(std::string_view statement)
{
    const std::string_view s = fromFirstNonBlank(statement);
    for (std::string_view k : {"WHILE", "IF", "ELSE", "REPEAT"})
        if (startsWith(s, k))
            return true;
    // SUB stands on the last line of its statement, after the separator.
    const size_t br = statement.rfind("\r\n");
    const std::string_view last = br == std::string_view::npos ? statement : statement.substr(br + 2);
    return startsWith(fromFirstNonBlank(last), "SUB");
}

}  // namespace

void AddSpacesToProg(std::vector<std::string>& lines, int32_t count, StageHost& host)
{
    const int32_t n = std::min<int32_t>(count, static_cast<int32_t>(lines.size()));
    host.setTaskMaximum(n);
    int32_t level = 0;
    for (int32_t i = 0; i < n; ++i) {
        host.setTaskValue(i);
        if (i % 10000 == 0 && host.processEvents())
            return;
        std::string& s = lines[static_cast<size_t>(i)];
        if (closesBlock(fromFirstNonBlank(s)))
            --level;
        if (level > 0)
            s.insert(0, static_cast<size_t>(std::min(level, kMaxIndent)), ' ');
        if (opensBlock(s))
            ++level;
    }
}

void indentProgram(ProgramData& d, StageHost& host) { AddSpacesToProg(d.DecompiledLines, d.DecompiledCount, host); }

}  // namespace kinovar
