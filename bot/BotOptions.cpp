#include "bot/BotOptions.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace bot {
namespace {

constexpr int kMaxCount = 1000;

std::uint64_t ParseWhole(const std::string& flag, const std::string& text, std::uint64_t low, std::uint64_t high)
{
    char* end = nullptr;
    errno = 0;
    const unsigned long long value = std::strtoull(text.c_str(), &end, 10);
    if (text.empty() || text.front() == '-' || *end != '\0' || errno != 0 || value < low || value > high)
        throw UsageError(flag + " takes a whole number from " + std::to_string(low) + " to " + std::to_string(high) +
                         ", not \"" + text + "\"");
    return value;
}

double ParseNumber(const std::string& flag, const std::string& text, double low, double high, const char* range)
{
    char* end = nullptr;
    errno = 0;
    const double value = std::strtod(text.c_str(), &end);
    if (text.empty() || *end != '\0' || errno != 0 || !std::isfinite(value) || value < low || value > high)
        throw UsageError(flag + " takes a number " + range + ", not \"" + text + "\"");
    return value;
}

struct OptionRow {
    const char* flag;
    const char* value;
    const char* help;
    void (*set)(BotOptions& options, const std::string& flag, const std::string& text);
};

// clang-format off
const OptionRow kOptions[] = {
    {"--name", "NAME", "login name (required); with --count, NAME1, NAME2, ...",
     [](BotOptions& o, const std::string&, const std::string& t) { o.name = t; }},
    {"--password", "PW", "password (required); a new name is registered with it",
     [](BotOptions& o, const std::string&, const std::string& t) { o.password = t; }},
    {"--host", "H", "game server's address (default: 127.0.0.1)",
     [](BotOptions& o, const std::string&, const std::string& t) { o.host = t; }},
    {"--port", "N", "game server's TCP port (default: 2)",
     [](BotOptions& o, const std::string& f, const std::string& t) { o.port = static_cast<std::uint16_t>(ParseWhole(f, t, 1, 65535)); }},
    {"--accuracy", "A", "share of questions answered right, 0 to 1 (default: 0.7)",
     [](BotOptions& o, const std::string& f, const std::string& t) { o.accuracy = ParseNumber(f, t, 0, 1, "from 0 to 1"); }},
    {"--seed", "N", "seed of the bots' choices, to replay them (default: a new one each run)",
     [](BotOptions& o, const std::string& f, const std::string& t) { o.seed = ParseWhole(f, t, 0, UINT64_MAX); }},
    {"--count", "N", "bots played by this process, 1 to 1000 (default: 1)",
     [](BotOptions& o, const std::string& f, const std::string& t) { o.count = static_cast<int>(ParseWhole(f, t, 1, kMaxCount)); }},
    {"--question-seconds", "S", "the server's --question-seconds; the bots' clock and delays keep pace (default: 30)",
     [](BotOptions& o, const std::string& f, const std::string& t) { o.questionSeconds = ParseNumber(f, t, 0.1, 86400, "of seconds from 0.1 to 86400"); }},
};
// clang-format on

}  // namespace

std::vector<std::string> BotOptions::Names() const
{
    if (count == 1)
        return {name};
    std::vector<std::string> names;
    for (int i = 1; i <= count; ++i)
        names.push_back(name + std::to_string(i));
    return names;
}

BotOptions BotOptions::Parse(const std::vector<std::string>& words)
{
    BotOptions options;
    for (std::size_t i = 0; i < words.size(); ++i) {
        std::string word = words[i];
        if (word == "--help" || word == "-h") {
            options.help = true;
            return options;
        }
        const auto row = std::find_if(std::begin(kOptions), std::end(kOptions), [&](const OptionRow& r) {
            return word == r.flag || word.rfind(std::string(r.flag) + "=", 0) == 0;
        });
        if (row == std::end(kOptions))
            throw UsageError(word.rfind("--", 0) == 0 ? "unknown option " + word.substr(0, word.find('='))
                                                      : "unexpected \"" + word + "\"");
        std::string value;
        if (word.size() > std::string_view(row->flag).size()) {
            value = word.substr(word.find('=') + 1);
        } else if (i + 1 < words.size()) {
            value = words[++i];
        } else {
            throw UsageError(word + " needs a value");
        }
        row->set(options, row->flag, value);
    }
    if (options.name.empty())
        throw UsageError("--name is required");
    if (options.password.empty())
        throw UsageError("--password is required");
    return options;
}

std::string BotOptions::HelpText()
{
    std::string text =
        "Usage: vantix-bot --name NAME --password PW [OPTION...]\n"
        "Plays the game against a game server as a computer opponent: logs in (registering a new\n"
        "name), answers the questions after a human-like delay, and reconnects when the server\n"
        "goes away.\n"
        "\n";
    for (const OptionRow& row : kOptions) {
        std::string usage = std::string("  ") + row.flag + " " + row.value;
        usage.resize(std::max<std::size_t>(usage.size() + 1, 26), ' ');
        text += usage + row.help + "\n";
    }
    text += "  --help                  show this text\n";
    return text;
}

}  // namespace bot
