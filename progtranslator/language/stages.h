#pragma once
// The stages of a translator run, each a function over ProgramData that the
// driver calls on one tick of its stage timer:
//   compile:   cleanProgram -> tokeniseProgram -> checkProgram -> generateCode
//   decompile: (load) -> decodeAssembly -> indentProgram
// A compile stage sets its own done flag (CleanDone, TokenDone, CheckDone,
// GenerateDone) to 1 when it finishes; on an error it sets compileMsg and
// compileLineNumber (failCompile) and returns with the flag 0. A stage that
// StageHost::processEvents() reports cancelled returns at once. Exceptions
// escaping a stage end the run with "General Error!".
#include <string>
#include <string_view>

#include "progtranslator/language/program_data.h"

namespace kinovar {

// Cleaner: OrgProgram -> CleanLines, CleanCount (sets CleanDone).
void cleanProgram(ProgramData& d, StageHost& host);
// One raw source line (no line end) -> the cleaned line, in the input's
// letter case, possibly empty. Throws OverflowError for a line the
// blank remover cannot take (over 32,767 characters).
std::string CleanSpaces(std::string_view str);
// The first character unchanged, then every later non-blank character.
std::string RemoveWhiteSpace(std::string_view str);

// Tokeniser: CleanLines -> token table (sets TokenDone, releases CleanLines).
// A statement with more than five tokens fails with "Token Error!".
void tokeniseProgram(ProgramData& d, StageHost& host);

// Syntax and structure checks over the token table (sets CheckDone).
void checkProgram(ProgramData& d, StageHost& host);
// One statement: "OK" or the error text.
std::string CheckProg(const ProgramData& d, std::string_view token1, std::string_view token2,
                      std::string_view token3, std::string_view token4, std::string_view token5,
                      int tokenNumber);
bool isVarInRange(std::string_view model, int32_t number);
bool isNoArgCommand(std::string_view token);
bool isNumberParamCommand(std::string_view token);
bool isValueParamCommand(std::string_view token, int tokenCount);

// Code generator: token table -> CompiledLines, CompiledCount, ProgramStarts,
// SubroutineStarts (sets GenerateDone).
void generateCode(ProgramData& d, StageHost& host);

// Decoder: CompiledLines[0..LoadedCount-1] -> DecompiledLines,
// DecompiledCount. A decoder that stops early on a malformed program sets
// decompileMsg; the driver then reports the decompile as failed
// ("FAILED DECOMPILE" and that text) instead of writing a partial result.
void decodeAssembly(ProgramData& d, StageHost& host);
// Indenting of DecompiledLines in place.
void indentProgram(ProgramData& d, StageHost& host);

}  // namespace kinovar
