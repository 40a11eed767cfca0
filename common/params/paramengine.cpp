/*
 * Moves parameters between a controller and a sheet of controls, driven by a table of read and
 * write steps. A read sends the queries in table order and spreads the replies over the controls;
 * version and firmware replies also update the context, which the gates of later steps are tested
 * against, so the order of steps matters. A write checks the boxes before anything is sent, then
 * runs the steps whose gates are open, one exchange after another. The sheet's loaded flag joins
 * the two: without it a write asks first or is refused.
 */
#include "common/params/paramengine.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

#include "common/engines/session/notsent.h"
#include "common/engines/session/stopbatch.h"
#include "common/util/bits.h"
#include "common/util/numtext.h"

namespace kinovar {

// ---------------------------------------------------------------- gates and forms

bool ParamGate::open(const ParamContext& c) const
{
    // The tests below can only shut the gate, so it is open when none of them objects.
    switch (models) {
    case Models::Any: break;
    case Models::Base: if (!c.base) return false; break;
    case Models::Board: if (!c.board) return false; break;
    case Models::NotBase: if (c.base) return false; break;
    case Models::NotBoard: if (c.board) return false; break;
    }
    // baseFrom binds base models alone, while anyFrom in the next test binds all models.
    if (c.base && c.firmware < baseFrom)
        return false;
    if (c.firmware < anyFrom)
        return false;
    // An exact text comparison. While no version has been read the text is empty, and this test
    // then shuts nothing.
    if (!notVersion.empty() && c.versionText == notVersion)
        return false;
    // The upper limit is exclusive: with below at 200, firmware 199 passes and 200 does not.
    if (c.firmware >= below)
        return false;
    return true;
}

namespace {

// Tests the model condition alone by opening a gate whose other fields keep their defaults.
bool modelsMatch(ParamGate::Models models, const ParamContext& c)
{
    ParamGate g;
    g.models = models;
    return g.open(c);
}

// The range runs from `from` up to, not including, `to`. An empty range is false, which is what
// makes a lone "-" or a missing fraction invalid in isNumberOfForm.
bool allDigits(const std::string& s, size_t from, size_t to)
{
    if (from >= to)
        return false;
    for (size_t i = from; i < to; ++i)
        if (s[i] < '0' || s[i] > '9')
            return false;
    return true;
}

// A bit of a mask as the sheet holds it: a check box, or a list's entry.
bool bitSet(const ParamSheet& sheet, const MaskBit& b)
{
    return b.entry.empty() ? sheet.checked(b.control) : sheet.text(b.control) == b.entry;
}

// Gives the form of the device number list's entries: 7 becomes "07" and 12 stays "12". The caller
// has already limited n to 0 through 99.
std::string twoDigits(int32_t n)
{
    return std::string(n < 10 ? "0" : "") + std::to_string(n);
}

std::string trimmed(const std::string& s)
{
    const auto b = s.find_first_not_of(' ');
    // Text of spaces alone must leave here, because substr would throw on a start of npos.
    if (b == std::string::npos)
        return {};
    return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

}  // namespace

bool isNumberOfForm(const std::string& text, NumberForm form)
{
    // Text holding "&" is refused even if isNumeric takes it. The rounding must also yield a
    // value, since writeSync dereferences that result without a test of its own.
    if (form == NumberForm::Rounded)
        return isNumeric(text) && text.find_first_of("&") == std::string::npos &&
               roundHalfEven32(leadingNumber(text)).has_value();
    // One leading minus is allowed and a plus is not, so "-5" passes and "+5" fails.
    const size_t start = !text.empty() && text[0] == '-' ? 1 : 0;
    const size_t point = text.find('.');
    if (point == std::string::npos)
        return allDigits(text, start, text.size());
    // Digits are needed on both sides of the point: "-1.5" passes, while ".5", "1." and "1.2.3"
    // fail. Forms other than Decimal refuse a point here.
    return form == NumberForm::Decimal && allDigits(text, start, point) &&
           allDigits(text, point + 1, text.size());
}

// Spaces around the number are tolerated, but other text beside it is left to parseInt32 to judge.
std::optional<int32_t> replyNumber(const std::string& reply) { return parseInt32(trimmed(reply)); }

bool isIpv4Address(const std::string& text)
{
    int parts = 0;
    size_t start = 0;
    while (true) {
        const size_t dot = text.find('.', start);
        const size_t end = dot == std::string::npos ? text.size() : dot;
        if (end - start < 1 || end - start > 3 || !allDigits(text, start, end) ||
            std::stoi(text.substr(start, end - start)) > 255)
            return false;
        ++parts;
        if (dot == std::string::npos)
            break;
        start = dot + 1;
    }
    // Too few or too many parts are caught only here: "10.0.0" arrives with a count of 3.
    return parts == 4;
}

// ---------------------------------------------------------------- engine

ParamEngine::ParamEngine(const ParamTable& table, ParamSheet& sheet, ParamContext context, SendFn send,
                         ParamHost& host)
    : table_(table), sheet_(sheet), context_(std::move(context)), send_(std::move(send)), host_(host)
{
}

void ParamEngine::applyOpening()
{
    std::vector<std::string> sync = table_.syncEntries;
    if (context_.board && !table_.boardSyncEntry.empty())
        sync.push_back(table_.boardSyncEntry);
    for (const auto& list : table_.syncLists) {
        sheet_.setItems(list, sync);
        // front() needs at least one entry, so a table that names sync lists must also supply sync
        // entries.
        sheet_.select(list, sync.front());
    }
    for (const auto& gate : table_.opening) {
        if (!modelsMatch(gate.models, context_))
            continue;
        // Base gates carry a firmware limit as well: with baseBelow at 120, firmware 119 gets the
        // controls disabled and 120 leaves them alone.
        if (gate.models == ParamGate::Models::Base && context_.firmware >= gate.baseBelow)
            continue;
        for (const auto& name : gate.disable)
            sheet_.setEnabled(name, false);
    }
    // The entries are "00" to "99", two digits each, so that the number cut from a device name can
    // be selected as it stands.
    std::vector<std::string> ids;
    for (int i = 0; i < 100; ++i) {
        char buf[12];  // room for any int: the sanitizer build cannot see that i stays below 100
        std::snprintf(buf, sizeof buf, "%02d", i);
        ids.emplace_back(buf);
    }
    if (!table_.deviceIdControl.empty()) {
        sheet_.setItems(table_.deviceIdControl, ids);
        if (table_.deviceIdPreselected)
            sheet_.select(table_.deviceIdControl, ids.front());
    }
    // The sheet is asked whether it has the control, so a table may name a baud list that this
    // sheet lacks.
    if (!table_.baudRates.empty() && !table_.baudControl.empty() && sheet_.has(table_.baudControl)) {
        sheet_.setItems(table_.baudControl, table_.baudRates);
        sheet_.select(table_.baudControl, table_.baudRates.front());
    }
}

// This member hides the free function of the same name, which is why downByProcedures calls that
// one with its namespace.
std::string ParamEngine::refusalText(const std::string& control, const std::string& command) const
{
    return notSentReason(control.empty() ? std::string() : host_.caption(control), command);
}

// Turns a send status into a stop decision and tells the user why. False means a reply came,
// though it may still be a refusal, which the caller has to test.
bool ParamEngine::failed(int status, const std::string& command, const std::string& control)
{
    switch (outcomeOf(status)) {
    case SendOutcome::Replied:
        return false;
    case SendOutcome::NotSent:
        // Nothing went out: the link is as it was.
        host_.tell(refusalText(control, command) + ", so it was not sent.");
        return true;
    case SendOutcome::NoReply:
    case SendOutcome::LinkDown:
        break;
    }
    // No reply and a dropped link are treated alike: the host is told the link is lost before the
    // message is shown.
    host_.linkLost();
    host_.tell("Communication Error!");
    return true;
}

bool ParamEngine::exchange(const std::string& command, std::string& reply, const std::string& control)
{
    // Cleared first, so that callers which reuse one string for several exchanges never read the
    // previous reply.
    reply.clear();
    // Asked before sending, so a command the link cannot carry costs no exchange and does not
    // count as a lost link.
    if (!host_.carries(command)) {
        host_.tell(refusalText(control, command) + ", so it was not sent.");
        return false;
    }
    if (failed(send_(command, reply), command, control))
        return false;
    // True is returned only for a reply that is not a refusal. Callers can then parse it, and need
    // no message of their own when this fails.
    if (isRefusal(reply))
        return unexpected(command, reply);
    return true;
}

// The result is false in every case, so a caller can tell the user and fail in one return
// statement.
bool ParamEngine::unexpected(const std::string& command, const std::string& reply)
{
    host_.tell("Unexpected reply to " + command + ": " + reply);
    return false;
}

// ---------------------------------------------------------------- read

bool ParamEngine::ReadDeviceParams()
{
    // Cleared for the length of the read, so each early return below leaves the sheet unloaded and
    // a later Down asks or refuses.
    sheet_.loaded = false;
    // An old version text must not decide the gates of this read. The firmware number is kept
    // until a firmware step replaces it.
    context_.versionText.clear();
    bool skipping = false;
    std::string unusable;  // readGoesOn: the queries told at the end
    bool complete = true;
    for (const auto& step : table_.read) {
        // Once set, skipping lasts to the end of the read, but it passes over only the steps
        // marked skippable.
        if (skipping && step.skippable)
            continue;
        // This query goes out although its gate is shut; neither its status nor its reply is
        // looked at, and no control changes.
        if (!step.gate.open(context_) && step.queryWhenShut) {
            std::string unused;
            send_(step.query, unused);
            continue;
        }
        if (!step.gate.open(context_)) {
            // Only on base models does a shut gate zero and disable the controls it names; on
            // others they are left as they are.
            if (context_.base) {
                for (const auto& name : step.zeroWhenShut)
                    sheet_.setText(name, "0");
                for (const auto& name : step.disableWhenShut)
                    sheet_.setEnabled(name, false);
            }
            continue;
        }
        std::string reply;
        if (const int status = send_(step.query, reply); status < 0) {
            // With readGoesOn a missing reply is only noted and the read continues. Other
            // failures, such as a link that is down, still end it.
            if (table_.readGoesOn && outcomeOf(status) == SendOutcome::NoReply) {
                unusable += (unusable.empty() ? "" : ", ") + step.query;  // the link has told it
                continue;
            }
            // A lost reply ends the read whether or not its reply would be
            // examined: nothing after it can be read.
            failed(status, step.query);
            return false;
        }
        // For such a step a refusal is an answer, not an error: it turns off the skippable steps
        // that follow.
        if (step.refusalSkips && isRefusal(reply)) {
            skipping = true;
            continue;
        }
        const std::string& changed = step.onChange.empty() ? std::string() : step.targets.front().control;
        // The state is taken before apply overwrites it, so the comparison after apply can tell
        // whether the reply changed the control.
        const int before = changed.empty() ? 0 : sheet_.state(changed);
        // An unusable reply has three outcomes. With readGoesOn it is noted for the closing
        // message, a checked step tells it and ends the read, and otherwise the read carries on
        // but returns false.
        if (isRefusal(reply) || !apply(step, reply)) {
            if (table_.readGoesOn) {
                unusable += (unusable.empty() ? "" : ", ") + step.query;
                continue;
            }
            if (step.checked)
                return unexpected(step.query, reply);
            complete = false;
            continue;
        }
        // A command is sent only when the reply really changed the control. If its own reply is
        // lost, the read ends with the sheet still unloaded.
        if (!changed.empty() && sheet_.state(changed) != before && !sendChange(step.onChange, sheet_.checked(changed)))
            return false;
    }
    // Noted queries are told in one message, and the sheet stays unloaded although the other
    // controls were filled.
    if (!unusable.empty()) {
        host_.tell("No usable reply to " + unusable + "; those controls keep their values.");
        return false;
    }
    // Reached also when an unchecked step's reply was unusable: the result is then false, yet the
    // sheet counts as loaded.
    sheet_.loaded = true;
    return complete;
}

// Returns true for a refusal as well, because only a reply that did not come counts as a failure
// here.
bool ParamEngine::sendChange(const std::string& command, bool on)
{
    // The reply is not examined; a lost one is told.
    std::string reply;
    const std::string c = command + (on ? "1" : "0");
    return !failed(send_(c, reply), c);
}

// Sends for one control the same command a read sends when it changes that control. The first
// matching step is used, and the result is dropped because a failure has already been told.
void ParamEngine::checkChanged(const std::string& control)
{
    for (const auto& step : table_.read)
        if (!step.onChange.empty() && !step.targets.empty() && step.targets.front().control == control) {
            sendChange(step.onChange, sheet_.checked(control));
            return;
        }
}

// Stores a reply in the controls of its step. False means the reply does not fit the step's use,
// and ReadDeviceParams decides what follows from that.
bool ParamEngine::apply(const ReadStep& step, const std::string& reply)
{
    const auto number = replyNumber(reply);
    const std::string& target = step.targets.empty() ? std::string() : step.targets.front().control;
    switch (step.use) {
    case ReadUse::Version:
        context_.versionText = reply;
        return true;
    case ReadUse::FirmwareVersion: {
        // The number is taken from the second to fourth characters, so "V123" gives 123. Version
        // text and firmware are stored together, and neither changes when the number cannot be
        // read.
        const auto firmware = reply.size() >= 4 ? replyNumber(reply.substr(1, 3)) : std::nullopt;
        if (!firmware)
            return false;
        context_.versionText = reply;
        context_.firmware = *firmware;
        return true;
    }
    case ReadUse::DeviceNumber:
        // The fourth and fifth characters are the number: "ABC07" selects "07". A failed selection
        // makes the reply unusable.
        return reply.size() >= 5 && sheet_.select(target, reply.substr(3, 2));
    case ReadUse::Text:
        for (const auto& t : step.targets)
            sheet_.setText(t.control, reply);
        return true;
    case ReadUse::IsOne:
        // An exact match: any other text, even " 1", clears the box and still counts as a usable
        // reply.
        sheet_.setChecked(target, reply == "1");
        return true;
    case ReadUse::EqualsOne:
        // Compared as a number here, so "1.0" checks the box, and text that is not numeric is
        // unusable.
        if (!isNumeric(reply))
            return false;
        sheet_.setChecked(target, leadingNumber(reply) == 1.0);
        return true;
    case ReadUse::State:
        // A number outside 0 to 2 is turned down before the control is touched.
        if (!number || *number < 0 || *number > 2)
            return false;
        sheet_.setState(target, *number);
        return true;
    case ReadUse::Mask: {
        if (!number)
            return false;
        std::vector<std::string> chosen;
        for (const auto& t : step.targets) {
            if (!t.gate.open(context_))
                continue;
            if (t.entry.empty()) {
                // A target without an entry is a check box and simply follows its bit.
                sheet_.setChecked(t.control, BitAnd(*number, t.bit) != 0);
            } else if (std::find(chosen.begin(), chosen.end(), t.control) == chosen.end() &&
                       (t.bit == 0 || BitAnd(*number, t.bit) != 0)) {
                sheet_.select(t.control, t.entry);
                chosen.push_back(t.control);
            }
        }
        return true;
    }
    case ReadUse::NonZero:
        if (!number)
            return false;
        sheet_.setChecked(target, *number != 0);
        return true;
    case ReadUse::DeviceIndex: {
        if (reply.size() < 4)
            return false;
        // Accepts one digit or two: "ABC7" and "ABC07" both give "7" and select "07", while
        // "ABC12" selects "12". For "ABC0" nothing is left after the zero, and the digit test
        // fails it.
        const std::string digits = reply[3] == '0' ? reply.substr(4, 1) : reply.substr(3, 2);
        const auto n = parseInt32(digits);
        return n && allDigits(digits, 0, digits.size()) && *n <= 99 && sheet_.select(target, twoDigits(*n));
    }
    case ReadUse::BaudCode:
        if (!number)
            return false;
        // Codes count from 1, so code 2 is baudRates[1]. A code outside the list selects the first
        // rate and does not fail the reply.
        sheet_.select(target, *number >= 1 && *number <= int32_t(table_.baudRates.size())
                                  ? table_.baudRates[*number - 1]
                                  : table_.baudRates.front());
        return true;
    case ReadUse::SyncCondition:
        if (!number)
            return false;
        // A code missing from the table changes nothing and is still a usable reply.
        for (const auto& code : table_.syncCodes)
            if (code.code == *number)
                sheet_.select(target, code.text);  // an entry not offered leaves the list
        return true;
    case ReadUse::SyncEnable:
        if (!number)
            return false;
        // Both 1 and 2 mean checked; other numbers clear the box.
        sheet_.setChecked(target, *number == 1 || *number == 2);
        return true;
    }
    return false;
}

// ---------------------------------------------------------------- Down

std::string ParamEngine::firstInvalidBox() const
{
    // Returns the name of the first control whose value could not be written, or an empty name.
    // Steps with a shut gate are passed over because they will not be sent.
    for (const auto& step : table_.down) {
        if (!step.gate.open(context_))
            continue;
        if (step.kind == WriteKind::BoxText && !isNumberOfForm(sheet_.text(step.control), step.form))
            return step.control;
        if (step.kind == WriteKind::SyncOutput) {
            const bool known = std::any_of(table_.syncCodes.begin(), table_.syncCodes.end(),
                                           [&](const SyncCode& c) { return c.text == sheet_.text(step.controls[0]); });
            if (!known)
                return step.controls[0];
            // This check is what lets writeSync dereference the rounded values.
            for (int i : {1, 2})
                if (!isNumberOfForm(sheet_.text(step.controls[i]), NumberForm::Rounded))
                    return step.controls[i];
        }
        if (step.kind == WriteKind::SyncOutput && step.syncAsTyped) {
            // Text sent as typed must also meet the step's own form, since no rounding will tidy
            // it.
            for (int i : {1, 2})
                if (!isNumberOfForm(sheet_.text(step.controls[i]), step.form))
                    return step.controls[i];
            continue;
        }
        // An address equal to the current one is not checked, because writeIpAddress sends nothing
        // for it.
        if (step.kind == WriteKind::IpAddress && sheet_.text(step.control) != sheet_.text(step.readFirst) &&
            !isIpv4Address(sheet_.text(step.control)))
            return step.control;
        // The rate must be a list entry because writeBaudRate sends its position; with five rates,
        // an unknown text would come out as code 6.
        if (step.kind == WriteKind::BaudRate &&
            std::find(table_.baudRates.begin(), table_.baudRates.end(), sheet_.text(table_.baudControl)) ==
                table_.baudRates.end())
            return table_.baudControl;
    }
    return {};
}

std::pair<std::string, std::string> ParamEngine::firstUncarriedBox() const
{
    // Builds the commands that carry typed text just as the write steps will, so one the link
    // cannot carry is found before the first command goes out and nothing is left half written.
    for (const auto& step : table_.down) {
        if (!step.gate.open(context_))
            continue;
        std::vector<std::pair<std::string, std::string>> commands;
        if (step.kind == WriteKind::BoxText)
            commands.emplace_back(step.control, step.command + sheet_.text(step.control));
        if (step.kind == WriteKind::SyncOutput && step.syncAsTyped)
            for (auto [i, letter] : {std::pair{1, "P="}, {2, "T="}})
                commands.emplace_back(step.controls[i], step.command + letter + sheet_.text(step.controls[i]));
        for (auto& [control, command] : commands)
            if (!host_.carries(command))
                return {control, command};
    }
    return {};
}

bool ParamEngine::DownloadSAP()
{
    // The tests that send nothing all come first. Their messages can therefore say that nothing
    // was sent, which would be untrue once a step has run.
    if (const std::string bad = firstInvalidBox(); !bad.empty()) {
        host_.tell("The value \"" + sheet_.text(bad) + "\" in \"" + host_.caption(bad) +
                   "\" is not valid. Nothing was sent.");
        return false;
    }
    if (const auto [control, command] = firstUncarriedBox(); !control.empty()) {
        host_.tell(refusalText(control, command) + ". Nothing was sent.");
        return false;
    }
    // Comes before the question, so a table that refuses an unloaded sheet does not ask about it
    // first.
    if (refusedUnloaded())
        return false;
    if (!sheet_.loaded &&
        !host_.ask("These parameters were not read from the controller or from a parameter file. "
                   "Write them to the controller all the same?",
                   "Down"))
        return false;
    if (table_.downByProcedures)
        return downByProcedures();
    for (const auto& step : table_.down) {
        if (!step.gate.open(context_))
            continue;
        // The step has already told its failure. Steps before it stay written in the controller,
        // as nothing here undoes them.
        if (!runWrite(step))
            return false;
        // A store ends the Down, so steps placed after it in the table do not run.
        if (step.kind == WriteKind::Store) {
            host_.tell("Downloaded!");
            return true;
        }
    }
    const bool stores = std::any_of(table_.down.begin(), table_.down.end(),
                                    [](const WriteStep& w) { return w.kind == WriteKind::Store; });
    // With a store in the table, this point is reached only if its gate was shut. The values were
    // sent but not stored, so success is not told.
    if (stores)
        return false;
    host_.tell("Downloaded!");
    for (const auto& text : table_.afterDown)
        host_.tell(text);
    return true;
}

bool ParamEngine::refusedUnloaded()
{
    if (!table_.refuseUnloaded || sheet_.loaded)
        return false;
    host_.tell("Nothing was read from the controller or opened from a parameter file. Nothing was sent.");
    return true;
}

bool ParamEngine::StoreFlash()
{
    if (refusedUnloaded())
        return false;
    std::string reply;
    if (!table_.storeJudgesReply)
        return exchange("STORE", reply);
    // The status is not used in this form: only the exact reply "OK" counts as success.
    send_("STORE", reply);
    const bool ok = reply == "OK";
    host_.tell(ok ? "Flash written!" : "Error setting flash!");
    return ok;
}

bool ParamEngine::writePolarityWord(const WriteStep& step)
{
    std::string reply;
    if (!exchange(step.command, reply))
        return false;
    const auto word = replyNumber(reply);
    if (!word)
        return unexpected(step.command, reply);
    // Collects the bits this step controls, so the word just read keeps its other bits. With word
    // 13, listed bits 1 and 4, and only 4 checked, 13 & ~5 is 8, and 8 | 4 sends 12.
    int32_t shown = 0;
    for (const auto& b : step.bits)
        shown |= b.value;
    const int32_t value = (*word & ~shown) | maskOf(step.bits, false);
    return exchange(step.command + "=" + std::to_string(value), reply);
}

bool ParamEngine::writeIpAddress(const WriteStep& step)
{
    const std::string address = sheet_.text(step.control);
    // For this step readFirst names the control that holds the current address, not a command.
    const std::string current = sheet_.text(step.readFirst);
    if (address == current)
        return true;
    if (!host_.ask("Are you sure you want to change the controller's IP address to " + address +
                       "? It answers at the new address once the parameters are stored to flash and its "
                       "power is reset.",
                   "IP Address")) {
        // Declining puts the current address back and counts as success, so the Down goes on with
        // its next step.
        sheet_.setText(step.control, current);
        return true;
    }
    std::string reply;
    if (!exchange(step.command + address, reply))
        return false;
    // The new address becomes the current one, so another Down does not ask or send again.
    sheet_.setText(step.readFirst, address);
    return true;
}

int32_t ParamEngine::maskOf(const std::vector<MaskBit>& bits, bool tellConflicts)
{
    int32_t mask = 0;
    for (const auto& b : bits) {
        // A bit whose gate is shut stays 0 here; PaddedMask in runWrite fills such bits from the
        // controller's word.
        if (!b.gate.open(context_) || !bitSet(sheet_, b))
            continue;
        // A set bit gives way to its checked conflict control and is left out of the mask.
        // writePolarityWord passes false to keep this silent.
        if (!b.conflict.empty() && sheet_.checked(b.conflict)) {
            if (tellConflicts)
                host_.tell(b.conflictMessage);
            continue;
        }
        mask |= b.value;
    }
    return mask;
}

bool ParamEngine::runWrite(const WriteStep& step)
{
    std::string reply;
    switch (step.kind) {
    case WriteKind::PolarityBit:
        return writePolarityBit(step);
    case WriteKind::ReadThenFlag:
        // The first reply is not used, but it has to arrive and not be a refusal before the flag
        // is sent.
        if (!exchange(step.readFirst, reply))
            return false;
        return exchange(step.command + (sheet_.checked(step.control) ? "1" : "0"), reply);
    case WriteKind::BoxText:
        return exchange(step.command + sheet_.text(step.control), reply, step.control);
    case WriteKind::PaddedMask: {
        int32_t mask = maskOf(step.bits, true);
        // Bits behind shut gates are not the sheet's to decide, so they are taken from the
        // controller. With word 6, bit 2 shut and bit 4 open but unchecked, the mask 0 gains 6 & 2
        // and 2 is sent.
        if (!step.readFirst.empty() &&
            std::any_of(step.bits.begin(), step.bits.end(), [&](const MaskBit& b) { return !b.gate.open(context_); })) {
            if (!exchange(step.readFirst, reply))
                return false;
            const auto word = replyNumber(reply);
            if (!word)
                return unexpected(step.readFirst, reply);
            for (const auto& b : step.bits)
                if (!b.gate.open(context_))
                    mask |= *word & b.value;
        }
        return exchange(step.command + " " + std::to_string(mask), reply);
    }
    case WriteKind::PaddedState:
        return exchange(step.command + " " + std::to_string(sheet_.state(step.control)), reply);
    case WriteKind::DeviceId:
        return writeDeviceId();
    case WriteKind::BaudRate:
        return writeBaudRate();
    case WriteKind::SyncOutput:
        return writeSync(step);
    case WriteKind::Store:
        return exchange(step.command, reply);
    case WriteKind::PolarityWord:
        return writePolarityWord(step);
    case WriteKind::IpAddress:
        return writeIpAddress(step);
    case WriteKind::Flag:
    case WriteKind::FlagNotClear:
    case WriteKind::Query:
    case WriteKind::Mask:
    case WriteKind::Switch:
    case WriteKind::DeviceName: {
        std::string command;
        // A step without a command fails here before anything is sent.
        return commandOf(step, command) && exchange(command, reply);
    }
    }
    return false;
}

// The command of a one-exchange step; false when there is none to send.
bool ParamEngine::commandOf(const WriteStep& step, std::string& command)
{
    // Builds the text without sending it, which lets downByProcedures name the commands it did not
    // send. Building a mask can still tell the user about a conflict.
    switch (step.kind) {
    case WriteKind::Flag:
        command = step.command + (sheet_.checked(step.control) ? "1" : "0");
        return true;
    case WriteKind::FlagNotClear:
        // Uses the state and not the check, so the third state, 2, is sent as "1" too.
        command = step.command + (sheet_.state(step.control) != 0 ? "1" : "0");
        return true;
    case WriteKind::BoxText:
        command = step.command + sheet_.text(step.control);
        return true;
    case WriteKind::PaddedMask:
        command = step.command + " " + std::to_string(maskOf(step.bits, true));
        return true;
    case WriteKind::Mask:
        command = step.command + std::to_string(maskOf(step.bits, true));
        return true;
    case WriteKind::Switch:
        command = sheet_.checked(step.control) ? step.command : step.offCommand;
        return true;
    case WriteKind::DeviceName: {
        const std::string& number = sheet_.text(table_.deviceIdControl);
        // With no number selected the text is not two digits, and no name command is built.
        if (number.size() != 2 || !allDigits(number, 0, 2))
            return false;
        command = "DN=" + table_.modelWord + number;
        return true;
    }
    case WriteKind::Store:
    case WriteKind::Query:
        command = step.command;
        return true;
    default:
        // Step kinds not handled above have no command here, so downByProcedures lists them as
        // unwritten.
        return false;
    }
}

bool ParamEngine::downByProcedures()
{
    // Each step in order; the first failure (a lost reply, a refusal, a
    // command refused unsent) ends the Down, and nothing after it counts as
    // written: the message names the failure and every command not sent. A
    // device number that is not chosen only leaves its own command out.
    std::vector<std::string> unwritten;
    // Also serves as the stop flag: once it holds text, the loop goes on only to collect the
    // commands that were not sent.
    std::string failure;
    std::vector<std::string> notSent;
    for (const auto& step : table_.down) {
        if (!step.gate.open(context_))
            continue;
        std::string command, reply;
        if (!commandOf(step, command)) {
            if (failure.empty())
                unwritten.push_back(step.kind == WriteKind::DeviceName ? "DN= (no device number is selected)"
                                                                       : step.command);
            continue;
        }
        if (!failure.empty()) {
            notSent.push_back(command);
            continue;
        }
        const std::string control = step.kind == WriteKind::BoxText ? step.control : std::string();
        // A command the link cannot carry gets the not-sent status without a call to send_, so one
        // switch handles both cases.
        const int status = host_.carries(command) ? send_(command, reply) : kSendNotSent;
        switch (outcomeOf(status)) {
        case SendOutcome::NotSent:
            // linkLost is not called here, because a command that never went out says nothing
            // about the link.
            failure = refusalText(control, command) + ", so it was not sent.";
            break;
        case SendOutcome::NoReply:
        case SendOutcome::LinkDown:
            host_.linkLost();
            failure = stopFailureLine(command, status, reply);
            break;
        case SendOutcome::Replied:
            if (isRefusal(reply))
                failure = kinovar::refusalText(command, reply);
            break;
        }
    }
    // A step left out for want of a command does not stop the others, but it does prevent success.
    if (unwritten.empty() && failure.empty()) {
        host_.tell("Downloaded!");
        return true;
    }
    std::string text = "Not every parameter was written:";
    for (const auto& c : unwritten)
        text += "\r\n" + c;
    if (!failure.empty()) {
        text += "\r\n" + failure;
        if (!notSent.empty()) {
            text += "\r\nDown stopped there; not sent: ";
            for (size_t i = 0; i < notSent.size(); ++i)
                text += (i ? ", " : "") + notSent[i];
        }
    }
    host_.tell(text);
    return false;
}

bool ParamEngine::writePolarityBit(const WriteStep& step)
{
    // A disabled control leaves the controller's bit alone and counts as success.
    if (step.skipWhenDisabled && !sheet_.enabled(step.control))
        return true;
    std::string reply;
    if (!exchange(step.command, reply))
        return false;
    const auto word = replyNumber(reply);
    if (!word)
        return unexpected(step.command, reply);
    // Only this bit changes; every other bit stays as the controller has it.
    const int32_t value = sheet_.checked(step.control) ? (*word | step.bit) : (*word & ~step.bit);
    // The same command reads the word alone and writes it with "=". For word 5 and bit 2, a
    // checked box sends 7 and a cleared one sends 5.
    return exchange(step.command + "=" + std::to_string(value), reply);
}

bool ParamEngine::writeDeviceId()
{
    const std::string chosen = sheet_.text(table_.deviceIdControl);
    std::string reply;
    // Without the question, the number is written outright and the current one is not read.
    if (!table_.deviceIdAsks)
        return exchange("DN=" + table_.modelWord + chosen, reply, table_.deviceIdControl);
    if (!exchange("DN", reply))
        return false;
    // The reply must be the model word and exactly two digits: for the word "AB", "AB07" passes
    // and "AB7" does not. This makes the substr below yield just the number.
    const bool named = reply.size() == table_.modelWord.size() + 2 && reply.starts_with(table_.modelWord) &&
                       allDigits(reply, table_.modelWord.size(), reply.size());
    if (!named)
        return unexpected("DN", reply);
    const std::string current = reply.substr(table_.modelWord.size());
    if (current == chosen)
        return true;
    if (!host_.ask("Are you sure you want change Device ID to " + chosen + "?", "Device ID")) {
        // Declining selects the controller's own number again, and the Down continues.
        sheet_.select(table_.deviceIdControl, current);
        return true;
    }
    const std::string command = "DN=" + table_.modelWord + chosen;
    // failed is used in place of exchange so that a refusal reaches the "OK" test below and gets
    // this step's own message.
    if (failed(send_(command, reply), command, table_.deviceIdControl))
        return false;
    if (reply != "OK") {
        host_.tell("Error setting device ID");
        return false;
    }
    host_.tell("Device ID Set.  Perform store to flash and reset power for new Device ID to take effect.");
    return true;
}

bool ParamEngine::writeBaudRate()
{
    std::string reply;
    if (!exchange("DB", reply))
        return false;
    const auto& rates = table_.baudRates;
    const auto at = std::find(rates.begin(), rates.end(), sheet_.text(table_.baudControl));
    // The code is the position counted from 1, the reverse of BaudCode in apply: the third rate
    // sends "DB=3". firstInvalidBox has made sure the rate is in the list.
    const std::string command = "DB=" + std::to_string(at - rates.begin() + 1);
    // Compared as text after trimming, so "3 " equals code 3 and nothing is sent.
    if (command == "DB=" + trimmed(reply))
        return true;
    // Declining also counts as success, but unlike the device number the list keeps the rate that
    // was chosen.
    if (!host_.ask("Are you sure you want change the baudrate?", "Baud Rate"))
        return true;
    if (failed(send_(command, reply), command, table_.baudControl))
        return false;
    if (reply != "OK") {
        host_.tell("Error setting baudrate.");
        return false;
    }
    host_.tell("Baudrate change done.  Store to flash, exit program, and reset power for new baudrate to "
               "take effect.");
    return true;
}

bool ParamEngine::writeSync(const WriteStep& step)
{
    const auto& c = step.controls;
    int32_t code = 0;
    // firstInvalidBox has found the text in the table, so the starting 0 is replaced. If two
    // entries share a text, the last one decides.
    for (const auto& sc : table_.syncCodes)
        if (sc.text == sheet_.text(c[0]))
            code = sc.code;
    const auto rounded = [&](const std::string& name) {
        if (step.syncAsTyped)
            return sheet_.text(name);
        // Halves go to the even neighbour: "2.5" is sent as 2 and "3.5" as 4. The dereference
        // relies on the Rounded check in firstInvalidBox.
        return std::to_string(*roundHalfEven32(leadingNumber(sheet_.text(name))));
    };
    std::string reply;
    // The && chain stops at the first failure, so the output is switched on or off only after the
    // condition and both numbers were accepted.
    return exchange(step.command + "C=" + std::to_string(code), reply) &&
           exchange(step.command + "P=" + rounded(c[1]), reply, c[1]) &&
           exchange(step.command + "T=" + rounded(c[2]), reply, c[2]) &&
           exchange(step.command + (sheet_.checked(c[3]) ? "O" : "F"), reply);
}

}  // namespace kinovar
