#pragma once
// The per-model opcode table of the translator.
//
// Every command form the language compiles has one opcode slot. A slot is
// named by its keyword family and its form:
//   SlotForm::Operand   the register read as a value ("PX" in V1 = PX)
//   SlotForm::Number    the statement with a number argument ("PX=")
//   SlotForm::Variable  the statement with a variable argument ("PX=V")
//   SlotForm::Plain     a statement or value line with no choice of form
// A slot holds the opcode as decimal text ("0" to "255"), or is empty when
// the model has no such command; an empty slot is how the generator and the
// decoder learn that a model lacks a command. A model string that no branch
// knows leaves every slot empty.
//
// Family names (forms in brackets; o operand, n number, v variable, p plain):
//   speeds/ramps   HSPD HSPDX..U LSPD LSPDX..U ACC ACCX..U DEC DECX..U [onv]
//   start speeds   SSPDX SSPDY SSPDZ SSPDU SSPDM [nv]
//   parameters     TOC [n] TPE TPO TPI DL [onv] SCV [nv] EDIO BDT [n]
//                  APAR1..7 KPAR1..7 CPAR1..8 [n]
//   drive          DRVMS [n] DRVIT DRVIC DRVRC [nv]
//   moves          X Y Z U T [nv]  ABS INC [p]
//   interpolated   IX IY IZ IU (value lines) [nv]  I (the move) [p]
//   arc/circle     ARC1 ARC2 ARC3 ARC4 (value 1..4 lines) [nv]  ARC CIR [p]
//   stops          ABORT [p]  STOP [p n v]
//   jog            JOG [p]  JOGX- [p]
//   homing         HOMEX+ .. HOMEU-, HLHOMEX+ .., LHOMEX+ .., ZHOMEX+ ..,
//                  ZOMEX+ .. [p]; HOME (the combined home) [p]
//   encoder clear  ECLEAR [p]
//   outputs/inputs DO DO<n> EO EO<n> PWM [onv]  DI DI<n> AI [o]
//   registers      PX PY PZ PU EX EY EZ EU [onv]
//   status         PSX..PSU MSTX..MSTU MIOX..MIOU TR BUFA RWSTAT SLS LTS
//                  LTE LTP SYNSTAT [o]
//   device number  DN [onv]
//   sync           SYNON SYNOFF [p] SYNCFG SYNTIME [onv] SYNPOS [nv]
//   joystick       JOYENA [nv] JOYENA2 (second number slot) [n]
//                  JOYHS JOYDEL JOYTOL JOYNO JOYNI JOYPI JOYPO [nv]
//   program        SR STORE RW SL LT BUFON BUFOFF ISTART [p]
// 295 slots in all.
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kinovar {

enum class SlotForm : uint8_t { Plain, Operand, Number, Variable };

struct OpcodeSlot {
    std::string name;
    SlotForm form;
};

class OpcodeTable {
public:
    // Fills the table for a model string and firmware number. Sets
    // combinedHomeOpcode: -1, or 0 for the KQ7 and KN7 branches below their
    // firmware gates (which home per axis).
    static OpcodeTable forModel(std::string_view model, int32_t firmware);

    // The slot's opcode text; empty when the model has no such command or
    // the name/form is not a slot at all.
    const std::string& get(std::string_view name, SlotForm form = SlotForm::Plain) const;
    const std::string& operand(std::string_view name) const { return get(name, SlotForm::Operand); }
    const std::string& number(std::string_view name) const { return get(name, SlotForm::Number); }
    const std::string& variable(std::string_view name) const { return get(name, SlotForm::Variable); }
    bool has(std::string_view name, SlotForm form = SlotForm::Plain) const { return !get(name, form).empty(); }

    // Every filled slot, in no particular order.
    std::vector<OpcodeSlot> filledSlots() const;

    // The names and forms of all 295 slots of the language.
    static const std::vector<OpcodeSlot>& allSlots();

    int16_t combinedHomeOpcode = -1;
    // The branch the model string selected ("KQ7", "KQ7+", "QZV", ...), or
    // empty when none.
    std::string branch;

private:
    std::unordered_map<std::string, std::string> slots_;  // key: form letter + name
};

// Model families (exact, case-sensitive comparison of the model string).
bool IsKW9Model(std::string_view model);
bool IsFourAxisModel(std::string_view model);
bool IsTwoAxisModel(std::string_view model);
bool IsSingleAxisModel(std::string_view model);
bool IsOtherSingleAxisModel(std::string_view model);

// The board models whose compiled program is a binary record image
// ("KVR-KQ7-QZV-F", "KVR-KQ7-QZV-S" and the board model "KVR-KQ7-QZV").
bool UsesCompiledImage(std::string_view model);
// "KVR-KQ7-QZV-T": compiled lines read back as 6-character records, one a
// line, without table or end record.
bool UsesRecordLines(std::string_view model);

}  // namespace kinovar
