#pragma once
// The work data of one translator run: setup values, the program text, the
// line and token tables every stage reads and writes, counters, the program
// and subroutine start tables, and the error/result fields of a compile and
// a decompile. A plain struct: the stages are free functions over it, and
// the driver owns one instance per run.
//
// The line tables grow with the program (nothing is allocated up front); the
// 3,000,000-line limits are kept by the stages that fill them (kMaxLines).
// Token rows are indexed 0 .. CleanCount - 2 (CleanCount is one more than
// the number of clean lines); an absent token holds " ". The clean lines and
// the token columns are text columns (one buffer each), so that a program of
// a million lines does not cost a string object per line and token.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "progtranslator/language/text_column.h"
#include "progtranslator/language/work_memory.h"
#include "progtranslator/models/model_table.h"

namespace kinovar {

inline constexpr int32_t kMaxLines = 3000000;
// The text that follows the line-overflow messages' number.
inline constexpr const char* kLineOverflowText = "Line overflow! Compiled lines has exceeded: ";

struct ProgramData {
    // Setup values ("MOD:", "OPE:", "FIL:", "VER:").
    std::string ModelName;
    int16_t ToolOperation = 0;  // 0 nothing, 1 compile, 2 decompile
    std::string ToolFile;
    int32_t FirmwareVersion = 0;

    // The model's opcode table; CombinedHomeOpcode mirrors
    // OpcodeTable::combinedHomeOpcode (-1: the 4-axis models use the one
    // combined HOME slot; 0: per-axis homing).
    OpcodeTable Opcodes;
    int16_t CombinedHomeOpcode = -1;

    // Program text and results.
    std::string OrgProgram;
    std::string program;
    std::string compiledProgram;
    std::string decompiledProgram;  // statement text the decoder is building
    std::string compileMsg = "NONE";
    std::string decompileMsg;
    bool compileDone = false;
    bool decompileDone = false;
    int32_t compileLineNumber = 0;

    // Work tables.
    TextColumn CleanLines;
    std::vector<int32_t> SourceLineNumbers;  // per token row
    TextColumn TokenColumn1, TokenColumn2, TokenColumn3, TokenColumn4, TokenColumn5;
    std::vector<int32_t> TokenCounts;  // 0..5 per token row
    std::vector<std::string> CompiledLines;
    std::vector<std::string> DecompiledLines;

    int32_t CleanCount = 0;
    int32_t CompiledCount = 0;
    int32_t LoadedCount = 0;
    int32_t DecompiledCount = 0;

    // Start line of program 0..3 and subroutine 0..31 in the board image,
    // -1 for none (entries 4 and 32 are spare and never written).
    std::array<int32_t, 5> ProgramStarts{-1, -1, -1, -1, -1};
    std::array<int32_t, 33> SubroutineStarts{};

    // Stage state.
    int32_t StageNumber = 1;
    int32_t CleanDone = 0, TokenDone = 0, CheckDone = 0, GenerateDone = 0;
    int16_t LineOverflow = 0;  // -1 when a line table reached its limit

    ProgramData() { SubroutineStarts.fill(-1); }

    // Token k (1..5) of a row, as a view into its column.
    std::string_view tokenView(size_t row, int k) const
    {
        switch (k) {
        case 1: return TokenColumn1[row];
        case 2: return TokenColumn2[row];
        case 3: return TokenColumn3[row];
        case 4: return TokenColumn4[row];
        default: return TokenColumn5[row];
        }
    }
    // Token k (1..5) of a row, as a string of its own.
    std::string token(size_t row, int k) const { return std::string(tokenView(row, k)); }
    // Number of token rows (CleanCount - 1, never negative).
    size_t rowCount() const { return CleanCount > 1 ? static_cast<size_t>(CleanCount - 1) : 0; }

    // Appends a compiled line at index CompiledCount. False, and nothing
    // added, when the table already holds kMaxLines + 1 lines.
    bool AddItemToCompile(std::string line)
    {
        if (CompiledCount > kMaxLines)
            return false;
        if (CompiledLines.size() <= static_cast<size_t>(CompiledCount)) {
            growFor(CompiledLines, static_cast<size_t>(CompiledCount) + 1);
            CompiledLines.resize(static_cast<size_t>(CompiledCount) + 1);
        }
        CompiledLines[static_cast<size_t>(CompiledCount)] = std::move(line);
        ++CompiledCount;
        return true;
    }

    // Records a compile error's line.
    void SetErrorLine(int32_t line) { compileLineNumber = line; }

    // Sets the compile error text and its line in one go.
    void failCompile(std::string msg, int32_t line)
    {
        compileMsg = std::move(msg);
        SetErrorLine(line);
    }

    // Frees the token table (after code generation).
    void releaseTokens()
    {
        std::vector<int32_t>().swap(SourceLineNumbers);
        TokenColumn1.release();
        TokenColumn2.release();
        TokenColumn3.release();
        TokenColumn4.release();
        TokenColumn5.release();
        std::vector<int32_t>().swap(TokenCounts);
    }
};

// Progress and event processing for the stages. A stage sets the "Current
// Task:" bar and, every 10,000 lines, lets the window run its events; when
// that returns true the run was cancelled and the stage returns at once
// (leaving its done flag 0). The default does nothing and never cancels.
class StageHost {
public:
    virtual ~StageHost() = default;
    virtual void setTaskMaximum(int64_t) {}
    virtual void setTaskValue(int64_t) {}
    // Returns true when the run has been cancelled.
    virtual bool processEvents() { return false; }
};

}  // namespace kinovar
