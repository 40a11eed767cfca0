#pragma once
// The exchange routine of a secondary window, chosen by the program: a link
// of the window's own (FormLink: its own serial port under the window's
// policies, while the main screen's polling is paused), or the program's
// main link (DeviceSession::SendCommand) for programs whose windows share it.
#include <memory>
#include <optional>
#include <string>

#include "common/engines/session/devicesession.h"
#include "common/engines/session/formlink.h"
#include "common/engines/session/sendfn.h"

namespace kinovar {

class WindowLink {
public:
    // `ownLink` set: a FormLink under those policies; empty: the main link.
    WindowLink(DeviceSession& session, const std::optional<SessionPolicies>& ownLink)
        : session_(session)
    {
        if (ownLink)
            form_ = std::make_unique<FormLink>(session, *ownLink);
    }
    // Opens the window's own port where it needs one (OpenFormPort).
    bool open() { return form_ ? form_->OpenFormPort() : true; }
    void close()
    {
        if (form_)
            form_->closeFormPort();
    }
    int send(const std::string& command, std::string& reply)
    {
        return form_ ? form_->FormSendCommand(command, reply) : session_.SendCommand(command, reply);
    }
    SendFn sendFn()
    {
        return [this](const std::string& c, std::string& r) { return send(c, r); };
    }
    // A terminal's exchange (FormLink::terminalExchange; on the main link
    // the ordinary exchange).
    void terminalExchange(const std::string& command, std::string& reply)
    {
        if (form_)
            form_->terminalExchange(command, reply);
        else
            session_.SendCommand(command, reply);
    }
    FormLink* formLink() const { return form_.get(); }

private:
    DeviceSession& session_;
    std::unique_ptr<FormLink> form_;
};

}  // namespace kinovar
