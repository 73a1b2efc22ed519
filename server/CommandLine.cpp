#include "server/CommandLine.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <type_traits>

#include "server/QuestionBank.h"
#include "server/TrustedProxies.h"
#include "server/store/StoreAddress.h"

namespace server {
namespace {

std::string Number(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

template <class Type>
Type ParseText(const std::string&, const std::string& text, double, double)
{
    return text;
}

template <class Type>
Type ParseWhole(const std::string& option, const std::string& text, double low, double high)
{
    char* end = nullptr;
    errno = 0;
    const long long value = std::strtoll(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || errno != 0 || value < low || value > high)
        throw UsageError(option + " takes a whole number from " + Number(low) + " to " + Number(high) + ", not \"" +
                         text + "\"");
    return static_cast<Type>(value);
}

template <class Type>
Type ParseSeconds(const std::string& option, const std::string& text, double low, double high)
{
    char* end = nullptr;
    errno = 0;
    const double value = std::strtod(text.c_str(), &end);
    if (text.empty() || *end != '\0' || errno != 0 || !std::isfinite(value) || value < low || value > high)
        throw UsageError(option + " takes a number of seconds from " + Number(low) + " to " + Number(high) +
                         ", not \"" + text + "\"");
    return value;
}

// The options of "questions"; true when word is one.
bool SetListingOption(QuestionListing& listing, const std::string& word, const std::string& value)
{
    if (word == "--category") {
        if (!QuestionBank::IsCategory(value) && value != "none")
            throw UsageError("--category takes MOV, GEO, HIS, SPO, BUS or none, not \"" + value + "\"");
        listing.category = value;
        return true;
    }
    if (word == "--sort") {
        static const std::map<std::string, QuestionOrder> orders = {
            {"id", QuestionOrder::Id}, {"share", QuestionOrder::Share}, {"asked", QuestionOrder::Asked}};
        const auto order = orders.find(value);
        if (order == orders.end())
            throw UsageError("--sort takes id, share or asked, not \"" + value + "\"");
        listing.order = order->second;
        return true;
    }
    return false;
}

template <class Type>
Type ParseNetworks(const std::string& option, const std::string& text, double, double)
{
    try {
        TrustedProxies{text};
    } catch (const std::invalid_argument& error) {
        throw UsageError(option + " takes addresses and networks: " + error.what());
    }
    return text;
}

template <class Type>
Type ParseStore(const std::string& option, const std::string& text, double, double)
{
    try {
        StoreAddress::Parse(text);
    } catch (const std::invalid_argument& error) {
        throw UsageError(option + ": " + error.what());
    }
    return text;
}

// The options of "copy"; true when word is one.
bool SetCopyOption(CopyStores& copy, const std::string& word, const std::string& value)
{
    if (word != "--from" && word != "--to")
        return false;
    (word == "--from" ? copy.from : copy.to) = ParseStore<std::string>(word, value, 0, 0);
    return true;
}

template <class Type>
std::string Shown(const Type& value)
{
    if constexpr (std::is_arithmetic_v<Type>)
        return Number(static_cast<double>(value));
    else
        return value;
}

}  // namespace

const std::vector<ServeOption>& CommandLine::ServeOptions()
{
#define VANTIX_SERVE_OPTION_ROW(member, Type, kind, flag, value, byDefault, shown, low, high, help) \
    ServeOption{flag, value, shown ? std::string(shown) : Shown(Type(byDefault)), help,             \
                [](ServeSettings& settings, const std::string& option, const std::string& text) {   \
                    settings.member = Parse##kind<Type>(option, text, low, high);                   \
                }},
    static const std::vector<ServeOption> rows = {VANTIX_SERVE_OPTIONS(VANTIX_SERVE_OPTION_ROW)};
#undef VANTIX_SERVE_OPTION_ROW
    return rows;
}

std::string CommandLine::HelpText()
{
    std::string text =
        "Usage: vantix-server [serve] [OPTION...]         run the game server (the default command)\n"
        "       vantix-server import FILE [--store URL]    add the questions of a bank file, approved\n"
        "       vantix-server review [--store URL]         list submitted questions waiting for review\n"
        "       vantix-server review approve ID [CATEGORY] [--store URL]\n"
        "       vantix-server review reject ID [--store URL]\n"
        "       vantix-server players [--store URL]        list the accounts\n"
        "       vantix-server questions [--category CAT] [--sort id|share|asked] [--store URL]\n"
        "                                                  list the approved questions and how they played\n"
        "       vantix-server questions retire ID [--store URL]\n"
        "                                                  take a question out of the draw, keeping its figures\n"
        "       vantix-server copy --from URL --to URL     copy a whole store into an empty one, and check it\n"
        "\n"
        "Every command but copy takes --store URL (or --db FILE, the same as --store sqlite:FILE).\n"
        "\n"
        "Options of serve:\n";
    for (const ServeOption& option : ServeOptions()) {
        std::string usage = std::string("  ") + option.flag + " " + option.value;
        usage.resize(std::max<std::size_t>(usage.size() + 1, 26), ' ');
        text += usage + option.help + " (default: " + option.shownDefault + ")\n";
    }
    text +=
        "  --db FILE               the same as --store sqlite:FILE\n"
        "  --help                  show this text\n"
        "Seconds may be fractional. CATEGORY is one of MOV, GEO, HIS, SPO, BUS; a question approved\n"
        "without one is played over the default picture. questions --category none lists those;\n"
        "--sort share lists the lowest share of right answers first, asked the most asked first.\n"
        "A store's URL is sqlite:FILE, a postgresql:// URI (postgresql://user@host:port/database), or a\n"
        "libpq connection string (\"host=/run/postgresql dbname=vantix\"); what it leaves out comes from\n"
        "the PG* environment variables, so postgresql:// alone takes everything from them.\n";
    return text;
}

Invocation CommandLine::Parse(const std::vector<std::string>& words)
{
    Invocation invocation;
    bool commandSeen = false;
    std::string serveOption;    // one that was given, if any
    std::string listingOption;  // one of the questions list, if any
    std::string storeOption;    // --store or --db, if given
    for (std::size_t i = 0; i < words.size(); ++i) {
        std::string word = words[i];
        if (word == "--help" || word == "-h") {
            invocation.command = Command::Help;
            return invocation;
        }
        if (word.rfind("--", 0) != 0) {
            if (commandSeen) {
                invocation.arguments.push_back(word);
                continue;
            }
            static const std::map<std::string, Command> commands = {
                {"serve", Command::Serve},     {"import", Command::Import},       {"review", Command::Review},
                {"players", Command::Players}, {"questions", Command::Questions}, {"copy", Command::Copy},
                {"help", Command::Help}};
            const auto command = commands.find(word);
            if (command == commands.end())
                throw UsageError("unknown command \"" + word + "\"");
            invocation.command = command->second;
            commandSeen = true;
            continue;
        }
        std::string value;
        if (const std::size_t equals = word.find('='); equals != std::string::npos) {
            value = word.substr(equals + 1);
            word.resize(equals);
        } else if (i + 1 < words.size()) {
            value = words[++i];
        } else {
            throw UsageError(word + " needs a value");
        }
        if (SetListingOption(invocation.listing, word, value)) {
            listingOption = word;
            continue;
        }
        if (SetCopyOption(invocation.copy, word, value))
            continue;
        if (word == "--db") {  // the short form of --store sqlite:FILE
            if (value.empty())
                throw UsageError("--db takes a file");
            invocation.settings.store = "sqlite:" + value;
            storeOption = word;
            continue;
        }
        const auto& options = ServeOptions();
        const auto option =
            std::find_if(options.begin(), options.end(), [&](const ServeOption& row) { return word == row.flag; });
        if (option == options.end())
            throw UsageError("unknown option " + word);
        option->set(invocation.settings, word, value);
        (word == "--store" ? storeOption : serveOption) = word;  // the store is every command's option
    }
    if (invocation.command != Command::Serve && !serveOption.empty())
        throw UsageError(serveOption + " is an option of serve");
    const bool copying = invocation.command == Command::Copy;
    if (copying && !storeOption.empty())
        throw UsageError("copy takes --from and --to, not " + storeOption);
    if (copying && (invocation.copy.from.empty() || invocation.copy.to.empty()))
        throw UsageError("copy takes --from URL and --to URL");
    if (!copying && !(invocation.copy.from.empty() && invocation.copy.to.empty()))
        throw UsageError("--from and --to are options of copy");
    if (!listingOption.empty() && (invocation.command != Command::Questions || !invocation.arguments.empty()))
        throw UsageError(listingOption + " is an option of the questions list");

    const std::size_t given = invocation.arguments.size();
    switch (invocation.command) {
    case Command::Serve:
    case Command::Players:
    case Command::Copy:
        if (given != 0)
            throw UsageError("unexpected \"" + invocation.arguments.front() + "\"");
        break;
    case Command::Import:
        if (given != 1)
            throw UsageError("import takes one FILE");
        break;
    case Command::Questions:
        if (!(given == 0 || (given == 2 && invocation.arguments[0] == "retire")))
            throw UsageError("questions takes nothing or \"retire ID\"");
        break;
    case Command::Review:
        if (!(given == 0 || ((given == 2 || given == 3) && invocation.arguments[0] == "approve") ||
              (given == 2 && invocation.arguments[0] == "reject")))
            throw UsageError("review takes nothing, \"approve ID [CATEGORY]\" or \"reject ID\"");
        break;
    case Command::Help:
        break;
    }
    return invocation;
}

}  // namespace server
