#pragma once
// A send function for the engine tests: answers from a fixed table ("0" for
// a command not in it) and records what was sent; "!" fails the exchange.
#include <map>
#include <string>
#include <vector>

#include "common/engines/session/sendfn.h"

namespace kinovar::test {

struct Script {
    std::map<std::string, std::string> replies;
    std::vector<std::string> sent;
    SendFn fn()
    {
        return [this](const std::string& cmd, std::string& reply) {
            sent.push_back(cmd);
            auto it = replies.find(cmd);
            reply = it == replies.end() ? "0" : it->second;
            return reply == "!" ? -1 : 1;
        };
    }
};

}  // namespace kinovar::test
