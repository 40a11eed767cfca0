#pragma once
// The parameter engine over the simulated controller's interpreter: every
// command goes to a simulated KQ7 and is recorded; the host records what
// the operator was told and answers questions from a list.
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/params/paramengine.h"
#include "kq7panel/kq7params.h"
#include "sim/core/sim.h"

namespace kinovar::test {

struct RecordingHost : ParamHost {
    std::vector<std::string> told;
    std::vector<std::string> asked;
    std::deque<bool> answers;  // Yes when empty
    bool lost = false;
    void tell(const std::string& text) override { told.push_back(text); }
    bool ask(const std::string& text, const std::string&) override
    {
        asked.push_back(text);
        if (answers.empty())
            return true;
        const bool a = answers.front();
        answers.pop_front();
        return a;
    }
    void linkLost() override { lost = true; }
};

class ParamsTest : public ::testing::Test {
protected:
    // A controller of that model and firmware, and an engine for it.
    void connect(const std::string& model, int firmware, const std::string& version = {})
    {
        sim::ModelProfile m = model == "KVR-KQ7-SA" ? sim::kq7Model() : model == "KVR-KQ7-QZV" ? sim::kq7BoardModel()
                                                                                                : sim::kq7BoardFModel();
        m.firmware = firmware;
        device_ = std::make_shared<sim::SimDevice>(m, "03");
        if (!version.empty())
            device_->withState([&](sim::SimState& s) { s.values["version"] = version; });
        sheet_ = kq7ParamSheet();
        engine_ = std::make_unique<ParamEngine>(kq7ParamTable(), sheet_, kq7ParamContext(model, firmware), send(),
                                                host_);
        engine_->applyOpening();
    }
    SendFn send()
    {
        return [this](const std::string& cmd, std::string& reply) {
            if (!refusedUnsent_.empty() && cmd.starts_with(refusedUnsent_))
                return kSendNotSent;
            sent_.push_back(cmd);
            const auto out = device_->exchange(cmd);
            if (!out.replies)
                return -1;
            reply = out.text;
            return 1;
        };
    }
    void setParam(const std::string& name, const std::string& value)
    {
        device_->withState([&](sim::SimState& s) { s.params[name] = value; });
    }
    std::string param(const std::string& name)
    {
        return device_->withState([&](sim::SimState& s) { return s.params.count(name) ? s.params[name] : "-"; });
    }
    // The commands sent from `from` (inclusive) up to `to` (exclusive).
    std::vector<std::string> between(const std::string& from, const std::string& to) const
    {
        std::vector<std::string> out;
        bool in = false;
        for (const auto& c : sent_) {
            if (c == to && in)
                break;
            if (c == from)
                in = true;
            if (in)
                out.push_back(c);
        }
        return out;
    }
    // The commands sent that begin with `prefix`.
    std::vector<std::string> sentWith(const std::string& prefix) const
    {
        std::vector<std::string> out;
        for (const auto& c : sent_)
            if (c.starts_with(prefix))
                out.push_back(c);
        return out;
    }

    std::shared_ptr<sim::SimDevice> device_;
    ParamSheet sheet_;
    RecordingHost host_;
    std::vector<std::string> sent_;
    // Commands beginning with this the link refuses before sending them.
    std::string refusedUnsent_;
    std::unique_ptr<ParamEngine> engine_;
};

}  // namespace kinovar::test
