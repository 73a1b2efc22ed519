// The one table of wire bytes: messages with their exact encoding, forms that only a
// reader accepts, cut-off messages, and bytes that no continuation can make a message.
// The catalogue's codec and the client's archive both run every row.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <ostream>
#include <string>
#include <variant>
#include <vector>

#include "wire/MessageCatalogue.h"

namespace wire_bytes {

std::string Bytes(std::initializer_list<int> values);

// The longest string both readers accept when they run this table.
inline constexpr std::uint32_t kMaxStringLength = 1u << 20;

using AnyMessage = std::variant<wire::ToServer, wire::ToClient>;

struct MessageRow {
    std::string name;
    AnyMessage message;
    std::string bytes;
};
void PrintTo(const MessageRow& row, std::ostream* out);

// What the writer and the encoder send, byte for byte; reading them gives the message back.
std::vector<MessageRow> GoodRows();
// Longer length prefixes and wide text: read as the message, never written so.
std::vector<MessageRow> ReaderOnlyRows();
// Good rows cut short: the bytes end inside the message.
std::vector<MessageRow> TruncatedRows();

struct CorruptRow {
    std::string name;
    bool toServer;
    std::string bytes;
    std::string catalogueError;  // what the decoder names
    bool archiveRejects;         // false where only a known command word tells (the archive reads any word)
};
void PrintTo(const CorruptRow& row, std::ostream* out);
std::vector<CorruptRow> CorruptRows();

// Names each instance of a parameterized test after its row.
struct RowName {
    template <class Info>
    std::string operator()(const Info& info) const
    {
        return info.param.name;
    }
};

}  // namespace wire_bytes
