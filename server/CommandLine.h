// The command line of vantix-server: a command word (serve by default) and its options.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "server/ServeSettings.h"

namespace server {

class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum class Command { Serve, Import, Review, Players, Questions, Copy, Help };

// How "questions" lists the bank.
enum class QuestionOrder { Id, Share, Asked };
struct QuestionListing {
    std::string category;  // only this one: a category code, or "none" for those without one
    QuestionOrder order = QuestionOrder::Id;
};

// The stores "copy" copies from and to, as --store takes them.
struct CopyStores {
    std::string from;
    std::string to;
};

struct Invocation {
    Command command = Command::Serve;
    ServeSettings settings;
    QuestionListing listing;
    CopyStores copy;
    std::vector<std::string> arguments;  // the words after the command
};

// One option of serve, as the help and the README show it.
struct ServeOption {
    const char* flag;
    const char* value;  // the value's name in the help
    std::string shownDefault;
    const char* help;
    void (*set)(ServeSettings& settings, const std::string& flag, const std::string& text);
};

class CommandLine {
public:
    static Invocation Parse(const std::vector<std::string>& words);
    static std::string HelpText();
    static const std::vector<ServeOption>& ServeOptions();
};

}  // namespace server
