#pragma once
// The work of a parameter window over a sheet of its values and the link,
// with no widgets: the opening gates, the read of every parameter, and the
// Down sequence that writes them all and stores them in flash.
//
// A failed exchange ends the read or the Down at once with one message
// ("Communication Error!", after whatever the link itself told; a Down by
// procedures names the failure and every command it did not send), as does
// a reply that refuses ("?...") or that cannot be what was asked; Down then
// never reaches "STORE", so a half-written set is never stored. A lost
// reply ends a read even where the reply itself would not be examined. Before
// Down sends anything it checks every box whose text goes into a command:
// a value that is not a number of its form, or whose command the link
// would refuse unsent, is named by its caption and nothing is sent. A
// command the link refuses unsent never counts as a failed exchange: the
// link stays as it is.
#include <optional>
#include <utility>
#include <string>

#include "common/engines/session/sendfn.h"
#include "common/params/paramsheet.h"
#include "common/params/paramtable.h"

namespace kinovar {

// What the engine needs of its window: messages, Yes/No questions and the
// news that the link is lost.
class ParamHost {
public:
    virtual ~ParamHost() = default;
    virtual void tell(const std::string& text) = 0;
    // True for Yes.
    virtual bool ask(const std::string& text, const std::string& title) = 0;
    virtual void linkLost() = 0;
    // False for a command the link refuses without sending it (too long,
    // or holding a line break).
    virtual bool carries(const std::string& command) const
    {
        (void)command;
        return true;
    }
    // The name the operator sees for a control.
    virtual std::string caption(const std::string& control) const { return control; }
};

class ParamEngine {
public:
    ParamEngine(const ParamTable& table, ParamSheet& sheet, ParamContext context, SendFn send,
                ParamHost& host);

    // Fills the lists and disables what the model and firmware lack.
    void applyOpening();
    // ReadDeviceParams: true when every query was answered and used. A read
    // that stops leaves the controls it did not reach as they were and the
    // sheet marked as not loaded.
    bool ReadDeviceParams();
    // The Down sequence; true when "STORE" was accepted, for a sequence
    // without "STORE" when every exchange succeeded ("Downloaded!" told), or
    // by procedures when every write was accepted.
    bool DownloadSAP();
    // "STORE" alone; true when it was accepted. Where the table judges the
    // reply: "Flash written!" for "OK", otherwise "Error setting flash!".
    bool StoreFlash();
    // The operator changed a check box: sends its command at once, if it
    // has one (ReadStep::onChange).
    void checkChanged(const std::string& control);
    // The first box Down would send that is not a number of its form, or
    // an empty text when all are.
    std::string firstInvalidBox() const;
    // The first box whose command the link would refuse unsent, and that
    // command; empty texts when there is none.
    std::pair<std::string, std::string> firstUncarriedBox() const;

    const ParamContext& context() const { return context_; }

private:
    bool exchange(const std::string& command, std::string& reply, const std::string& control = {});
    // Tells what a failed status means (a lost reply takes the link down,
    // a command refused unsent is named by its box) and is true for one.
    bool failed(int status, const std::string& command, const std::string& control = {});
    // What the operator is told of a command refused unsent.
    std::string refusalText(const std::string& control, const std::string& command) const;
    bool unexpected(const std::string& command, const std::string& reply);
    bool apply(const ReadStep& step, const std::string& reply);
    bool runWrite(const WriteStep& step);
    bool writePolarityBit(const WriteStep& step);
    bool writeDeviceId();
    bool writeBaudRate();
    bool writeSync(const WriteStep& step);
    bool writePolarityWord(const WriteStep& step);
    bool writeIpAddress(const WriteStep& step);
    bool refusedUnloaded();
    bool downByProcedures();
    bool commandOf(const WriteStep& step, std::string& command);
    // False (told) when the reply was lost.
    bool sendChange(const std::string& command, bool on);
    int32_t maskOf(const std::vector<MaskBit>& bits, bool tellConflicts);

    const ParamTable& table_;
    ParamSheet& sheet_;
    ParamContext context_;
    SendFn send_;
    ParamHost& host_;
};

// The whole number a reply holds (blanks around it allowed).
std::optional<int32_t> replyNumber(const std::string& reply);

}  // namespace kinovar
