// Every message of the game protocol as a named struct, made from the one table in
// MessageTable.h, with the encoder and the decoder of whole messages that the server, the
// bots, the tests and the fuzzers use. (The client itself reads and writes field by field
// through its archive, in the same order.)
#pragma once

#include <array>
#include <concepts>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "wire/MessageTable.h"
#include "wire/Protocol.h"

namespace wire {

using String = std::string;
using Int32 = std::int32_t;
using Real64 = double;
template <class Row>
using List = std::vector<Row>;

// The structs: each field a member of the same name. A message's struct also holds its
// command word as kWord.
#define VANTIX_WIRE_STRUCT(Name) struct Name {
#define VANTIX_WIRE_MESSAGE_STRUCT(Name, word) \
    struct Name {                              \
        static constexpr std::string_view kWord = word;
#define VANTIX_WIRE_MEMBER(Type, name) Type name{};
#define VANTIX_WIRE_END_STRUCT(Name)              \
    bool operator==(const Name&) const = default; \
    }                                             \
    ;

// VisitFields(message, visit) calls visit("name", field) for each field, in wire order.
#define VANTIX_WIRE_VISIT_BEGIN(Name)                                             \
    template <class Self, class Visit>                                            \
    requires std::same_as<std::remove_const_t<Self>, Name>                        \
    void VisitFields([[maybe_unused]] Self& self, [[maybe_unused]] Visit&& visit) \
    {
#define VANTIX_WIRE_VISIT_MESSAGE_BEGIN(Name, word) VANTIX_WIRE_VISIT_BEGIN(Name)
#define VANTIX_WIRE_VISIT_FIELD(Type, name) visit(#name, self.name);
#define VANTIX_WIRE_VISIT_END(Name) }

VANTIX_LIST_ROWS(VANTIX_WIRE_STRUCT, VANTIX_WIRE_MEMBER, VANTIX_WIRE_END_STRUCT)
VANTIX_LIST_ROWS(VANTIX_WIRE_VISIT_BEGIN, VANTIX_WIRE_VISIT_FIELD, VANTIX_WIRE_VISIT_END)

namespace to_server {
VANTIX_MESSAGES_TO_SERVER(VANTIX_WIRE_MESSAGE_STRUCT, VANTIX_WIRE_MEMBER, VANTIX_WIRE_END_STRUCT)
VANTIX_MESSAGES_TO_SERVER(VANTIX_WIRE_VISIT_MESSAGE_BEGIN, VANTIX_WIRE_VISIT_FIELD, VANTIX_WIRE_VISIT_END)
}  // namespace to_server

namespace to_client {
VANTIX_MESSAGES_TO_CLIENT(VANTIX_WIRE_MESSAGE_STRUCT, VANTIX_WIRE_MEMBER, VANTIX_WIRE_END_STRUCT)
VANTIX_MESSAGES_TO_CLIENT(VANTIX_WIRE_VISIT_MESSAGE_BEGIN, VANTIX_WIRE_VISIT_FIELD, VANTIX_WIRE_VISIT_END)
}  // namespace to_client

// Any message of one direction.
namespace detail {
template <class Ignored, class... Messages>
struct VariantOf {
    using type = std::variant<Messages...>;
};
}  // namespace detail
#define VANTIX_WIRE_TO_SERVER_ALTERNATIVE(Name, word) , to_server::Name
#define VANTIX_WIRE_TO_CLIENT_ALTERNATIVE(Name, word) , to_client::Name
#define VANTIX_WIRE_NOTHING(...)
using ToServer = detail::VariantOf<void VANTIX_MESSAGES_TO_SERVER(VANTIX_WIRE_TO_SERVER_ALTERNATIVE,
                                                                  VANTIX_WIRE_NOTHING, VANTIX_WIRE_NOTHING)>::type;
using ToClient = detail::VariantOf<void VANTIX_MESSAGES_TO_CLIENT(VANTIX_WIRE_TO_CLIENT_ALTERNATIVE,
                                                                  VANTIX_WIRE_NOTHING, VANTIX_WIRE_NOTHING)>::type;

namespace detail {

// A list's rows are structs visited field by field, or single strings.
template <class Row, class Visit>
void VisitRow(Row& row, const char* listName, Visit&& visit)
{
    if constexpr (std::is_same_v<std::remove_const_t<Row>, std::string>)
        visit(listName, row);
    else
        VisitFields(row, visit);
}

template <class Put>
struct Putter {
    Put& put;
    template <class T>
    void operator()(const char* name, const T& value) const
    {
        put(name, value);
    }
    template <class Row>
    void operator()(const char* name, const std::vector<Row>& rows) const
    {
        for (const Row& row : rows) {
            bool first = true;
            VisitRow(row, name, [&](const char* field, const auto& value) {
                if constexpr (std::is_same_v<std::decay_t<decltype(value)>, std::string>) {
                    if (first && value == kListEnd)
                        throw std::invalid_argument(std::string("a row of '") + name + "' would end its list");
                }
                first = false;
                (*this)(field, value);
            });
        }
        put(name, std::string(kListEnd));
    }
};

template <class Take>
struct Taker {
    Take& take;
    template <class T>
    void operator()(const char* name, T& value) const
    {
        take(name, value);
    }
    template <class Row>
    void operator()(const char* name, std::vector<Row>& rows) const
    {
        for (;;) {
            Row row{};
            bool ended = false;
            bool first = true;
            // Nothing of a row is read after its first field has matched the list's end.
            VisitRow(row, name, [&](const char* field, auto& value) {
                if (ended)
                    return;
                (*this)(field, value);
                if constexpr (std::is_same_v<std::decay_t<decltype(value)>, std::string>)
                    ended = first && value == kListEnd;
                first = false;
            });
            if (ended)
                return;
            rows.push_back(std::move(row));
        }
    }
};

}  // namespace detail

// Hands each field of a message, in wire order, to put(name, value), where value is a
// String, an Int32 or a Real64: a list as its rows' fields, then "NOMORE". Throws
// std::invalid_argument for a row whose first field is "NOMORE", which would end its list.
template <class Message, class Put>
void PutFields(const Message& message, Put&& put)
{
    VisitFields(message, detail::Putter<Put>{put});
}

// Fills each field of a message, in wire order, with take(name, value&): a list row by row
// until its end.
template <class Message, class Take>
void TakeFields(Message& message, Take&& take)
{
    VisitFields(message, detail::Taker<Take>{take});
}

// The bytes of a message; throws as PutFields does.
#define VANTIX_WIRE_DECLARE_TO_SERVER_ENCODE(Name, word) std::string Encode(const to_server::Name& message);
#define VANTIX_WIRE_DECLARE_TO_CLIENT_ENCODE(Name, word) std::string Encode(const to_client::Name& message);
VANTIX_MESSAGES_TO_SERVER(VANTIX_WIRE_DECLARE_TO_SERVER_ENCODE, VANTIX_WIRE_NOTHING, VANTIX_WIRE_NOTHING)
VANTIX_MESSAGES_TO_CLIENT(VANTIX_WIRE_DECLARE_TO_CLIENT_ENCODE, VANTIX_WIRE_NOTHING, VANTIX_WIRE_NOTHING)
std::string Encode(const ToServer& message);
std::string Encode(const ToClient& message);

// The five answers of a "QUESTION" or "NEWQUESTION", answer 1 first.
template <class Message>
auto Answers(Message& message)
{
    return std::array{&message.answer1, &message.answer2, &message.answer3, &message.answer4, &message.answer5};
}

std::string_view Word(const ToServer& message);
std::string_view Word(const ToClient& message);

enum class DecodeStatus { Complete, Incomplete, Invalid };

struct DecodeResult {
    DecodeStatus status;
    std::size_t used = 0;    // bytes of a complete message
    std::string error;       // for an invalid one: which field failed, and why
    std::size_t needed = 0;  // for an incomplete one: the fewest bytes the message can take, as the bytes so far tell
};

// Decodes the message at the start of bytes. Incomplete means the bytes so far are a valid
// beginning; Invalid means no continuation can make them a message (an unknown command
// word, a string over maxStringLength, a malformed prefix). A command word longer than
// every known one is refused as soon as its length is read. A caller that collects bytes
// need not decode again before it holds `needed` of them.
DecodeResult Decode(std::string_view bytes, ToServer& message, std::uint32_t maxStringLength);
DecodeResult Decode(std::string_view bytes, ToClient& message, std::uint32_t maxStringLength);

}  // namespace wire
