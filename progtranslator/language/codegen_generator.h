#pragma once
// The state of one code generation pass and the helpers its statement rules
// share. The rules themselves live in codegen_assign.cpp (assignments,
// registers, device statements), codegen_motion.cpp (homing, jog, stops,
// arcs, circles, moves), codegen_flow.cpp (blocks, programs, subroutines,
// waits, the I statement) and codegen_params.cpp (parameter statements);
// codegen.cpp runs the pass over them in that order.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "progtranslator/language/codegen_jumps.h"
#include "progtranslator/language/program_data.h"

namespace kinovar::codegen {

// Messages of the generator that have no counterpart in the statement
// checks.
inline constexpr const char* kValueRangeError = "Value out of range!";

class Generator;

// What a rule did with the token line.
enum class Outcome {
    NotMine,  // the rule does not take this line; try the next rule
    Taken,    // the rule took the line (whatever it emitted)
    Failed,   // the rule took the line and set the compile error
};

struct Rule {
    const char* name;
    Outcome (*run)(Generator&);
};

// The rules of each group, in dispatch order.
const std::vector<Rule>& assignmentRules();  // assignments, registers, device statements
const std::vector<Rule>& motionRules();
const std::vector<Rule>& flowRules();
const std::vector<Rule>& parameterRules();

class Generator {
public:
    explicit Generator(ProgramData& data);

    ProgramData& data;
    const OpcodeTable& ops;
    ModelFamily family;
    JumpIndex jumps;

    // The token line being compiled.
    int row = 0;
    std::string_view t1, t2, t3, t4, t5;
    int n = 0;
    int32_t line = 0;  // source line number

    // The plane text of the last arc or circle that set one.
    std::string planeText;

    void setRow(int r);

    // Output.
    bool emit(std::string text);
    bool emitOp(const std::string& opcode, std::string_view argument);

    // Statement errors: set the message and the statement's line; return
    // Outcome::Failed so that rules can `return fail(...)`.
    Outcome fail(std::string message);

    // A number token as a 32-bit value; fails with `badMessage` when the
    // token is not wholly a number and with kValueRangeError when it does
    // not fit 32 bits.
    std::optional<int32_t> numberArg(std::string_view token, const char* badMessage);
    // A number token passed on as it is written ("007" stays "007"), after
    // the same test as numberArg.
    std::optional<std::string> rawArg(std::string_view token, const char* badMessage);
    // ShiftLeft(v, 8) combined with k over 24 bits. Values the 24-bit
    // combine would alter (negative, or 65536 and above) fail.
    std::optional<std::string> packedArg(int32_t v, int k);
    // ShiftLeft(v, 8) combined with k by the 32-bit OR.
    std::optional<std::string> widePackedArg(int32_t v, int k);

    // The variable number of a token, -1 when it is no variable.
    static int32_t var(std::string_view token);
    static bool isNum(std::string_view token);

    bool fourAxis() const { return family.fourAxis; }
    bool twoAxis() const { return family.twoAxis; }
    bool singleAxisOnly() const { return family.singleAxis; }    // IsSingleAxisModel
    bool anySingleAxis() const { return family.anySingleAxis(); }  // either single-axis family
    bool multiAxis() const { return family.multiAxis(); }
};

}  // namespace kinovar::codegen
