// Text from the wire as the store keeps it: UTF-8, cut to its limit, without NUL characters,
// which the client cannot show and PostgreSQL cannot hold.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>

#include "wire/Cp1252.h"

namespace server {

inline std::string StoredText(std::string_view wireText, std::size_t limit = std::string_view::npos)
{
    std::string text = cp1252::ToUtf8(wireText.substr(0, limit));
    std::erase(text, '\0');
    return text;
}

}  // namespace server
