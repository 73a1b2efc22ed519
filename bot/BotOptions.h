// The command line of vantix-bot.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "wire/Protocol.h"

namespace bot {

class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct BotOptions {
    std::string name;
    std::string password;
    std::string host = "127.0.0.1";
    std::uint16_t port = wire::kGamePort;
    double accuracy = 0.7;
    std::optional<std::uint64_t> seed;  // none: a new one each run
    int count = 1;
    double questionSeconds = 30;  // the server's; 30 is the client's own pace
    bool help = false;

    // The login name of each bot: the name itself for one, numbered from 1 for several.
    std::vector<std::string> Names() const;

    static BotOptions Parse(const std::vector<std::string>& words);
    static std::string HelpText();
};

}  // namespace bot
