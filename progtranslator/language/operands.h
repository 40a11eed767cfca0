#pragma once
// Operand recognisers and converters of the program language.
//
// A value in a statement is one token. Each operand class has a recogniser
// (is the token of this class?) and a converter (the compiled operand line):
//   "VR" n          variable n            (isVar / convertToken)
//   "CV" v          constant v            (isNumber / convertToken)
//   "&" op "$" arg  a controller value: op is the model's operand slot, arg
//                   selects the channel or axis (the device classes below)
// Recognisers never consult the model; a model without the operand slot
// gives a line beginning "&$", which the generator rejects. A converter
// returns an empty text for a token it has no conversion for.
// Tokens are upper-case text as the tokeniser left them.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "progtranslator/models/model_table.h"

namespace kinovar {

// The variable number of a "V" token: every digit after the "V" counts
// (V12X and V1:2 are both 12); -1 when the token is not a variable.
// Throws OverflowError (common/util/bits.h) when the digits exceed 32,767.
int32_t isVar(std::string_view str1);

// A digit or "-" first, then at least one digit; what follows the first
// run of digits is not examined (12AB is a number, +5 is not).
bool isNumber(std::string_view str1);

// The value of a number token that is wholly an optional "-" and digits and
// fits 32 bits; empty otherwise (12AB, 99999999999).
std::optional<int32_t> numberValue(std::string_view str1);

bool isOutput(std::string_view str1);      // DO, DO1..DO8
bool isEOutput(std::string_view str1);     // EO, EO1..EO4
bool isPWM(std::string_view str1);         // PWM1, PWM2
bool isPOS(std::string_view str1);         // P or E, then an axis letter
bool isMST(std::string_view str1);         // MSTa, MIOa, SLSa, LT..., BUFA...
bool isInput(std::string_view str1);       // DI, DI1..DI8, TP..., DL..., speeds, AI..., TR..., ...
bool isDeviceName(std::string_view str1);  // DN
bool isNotOperand(std::string_view str1);  // "~" first

// X 0, Y 1, Z 2, U 3; anything else 0.
int axisChar(char c);
bool isAxisLetter(char c);

// "VR" n for a variable, "CV" value for a number token that numberValue
// reads; empty otherwise.
std::string convertToken(std::string_view str1);

std::string convertOutput(std::string_view str1, const OpcodeTable& table);
std::string convertEOutput(std::string_view str1, const OpcodeTable& table);
std::string convertPWM(std::string_view str1, const OpcodeTable& table);
std::string convertPOS(std::string_view str1, const OpcodeTable& table);
std::string convertMST(std::string_view str1, const OpcodeTable& table);
std::string convertInput(std::string_view str1, const OpcodeTable& table);
std::string convertDeviceName(std::string_view str1, const OpcodeTable& table);
// The operand after the "~": position, outputs, extra outputs, inputs,
// motor status, PWM, else convertToken.
std::string convertNotOperand(std::string_view str1, const OpcodeTable& table);

// "&" + opcode + "$" + argument.
std::string operandLine(const std::string& opcode, std::string_view argument);

}  // namespace kinovar
