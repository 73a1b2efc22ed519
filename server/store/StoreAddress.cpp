#include "server/store/StoreAddress.h"

#include <libpq-fe.h>

#include <stdexcept>

#include "server/store/PostgresStore.h"
#include "server/store/SqliteStore.h"

namespace server {

StoreAddress StoreAddress::Parse(const std::string& text)
{
    const auto startsWith = [&](const char* prefix) { return text.rfind(prefix, 0) == 0; };
    if (startsWith("sqlite:") && text.size() > 7)
        return {Engine::Sqlite, text.substr(7)};
    if (startsWith("postgresql://") || startsWith("postgres://") || text.find('=') != std::string::npos)
        return {Engine::Postgres, text};
    throw std::invalid_argument("\"" + text +
                                "\" names no store: give sqlite:FILE, a postgresql:// URI or a libpq connection "
                                "string such as \"host=/run/postgresql dbname=vantix\"");
}

std::string StoreAddress::Shown() const
{
    if (engine_ == Engine::Sqlite)
        return "sqlite:" + target_;
    std::string shown = "postgresql";
    PQconninfoOption* options = PQconninfoParse(target_.c_str(), nullptr);
    for (const PQconninfoOption* option = options; option && option->keyword; ++option)
        if (option->val && *option->val && std::string(option->keyword) != "password")
            shown += std::string(" ") + option->keyword + "=" + option->val;
    PQconninfoFree(options);
    return shown;
}

std::unique_ptr<SqlStore> StoreAddress::Open() const
{
    if (engine_ == Engine::Sqlite)
        return std::make_unique<SqliteStore>(target_);
    return std::make_unique<PostgresStore>(target_);
}

}  // namespace server
