// The catalogue's decoder on arbitrary bytes, read as a message to the server and as one to
// the client. For a complete decode of the message at the start of the bytes:
// - its encoding decodes, whole, to the same message (the same bytes when encoded again);
// - that encoding is exactly the bytes the decode used when each of their strings had the
//   shortest length prefix for its length and narrow text, and shorter than them otherwise;
// - every cut of those bytes is incomplete, and needs more than the cut but no more than them.
// An incomplete decode needs more bytes than it had; an invalid one stays invalid, for the
// same reason, whatever follows.
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "tests/fuzz/Require.h"
#include "wire/FieldGrammar.h"
#include "wire/MessageCatalogue.h"

namespace {

using fuzz::Require;
using wire::DecodeStatus;

constexpr std::uint32_t kMaxStringLength = 1u << 20;

// Steps over the fields of bytes that a complete decode has read, by their own prefixes.
struct FieldWalk {
    std::string_view bytes;
    std::size_t at = 0;

    template <class T>
    T Read()
    {
        T value;
        std::memcpy(&value, bytes.data() + at, sizeof value);
        at += sizeof value;
        return value;
    }

    // A length prefix in any of its three forms (not the wide marker).
    std::uint32_t Length()
    {
        const auto first = Read<std::uint8_t>();
        if (first != wire::grammar::kLongPrefix)
            return first;
        const auto word = Read<std::uint16_t>();
        return word == wire::grammar::kHugePrefix ? Read<std::uint32_t>() : word;
    }

    // Steps over one string; true when it had the shortest prefix for its length and narrow text.
    bool String()
    {
        const std::size_t start = at;
        if (Read<std::uint8_t>() == wire::grammar::kLongPrefix && Read<std::uint16_t>() == wire::grammar::kWideMarker) {
            at += 2 * std::size_t{Length()};  // UTF-16 text
            return false;
        }
        at = start;
        const std::uint32_t length = Length();
        const std::size_t prefix = at - start;
        at += length;
        return prefix == (length < wire::grammar::kLongPrefix ? 1 : length < wire::grammar::kWideMarker ? 3 : 7);
    }
};

template <class Message>
bool UsesShortestNarrowForms(std::string_view used, const Message& message)
{
    FieldWalk walk{used};
    bool shortest = walk.String();  // the command word
    std::visit(
        [&](const auto& typed) {
            wire::PutFields(typed, [&](const char*, const auto& value) {
                using Value = std::decay_t<decltype(value)>;
                if constexpr (std::is_same_v<Value, std::string>)
                    shortest = walk.String() && shortest;
                else
                    walk.at += sizeof(Value);
            });
        },
        message);
    Require(walk.at == used.size(), "the fields of a decoded message span exactly the bytes it used");
    return shortest;
}

template <class Message>
void CheckComplete(std::string_view used, const Message& message)
{
    Require(!used.empty(), "a complete message uses bytes");
    const std::string encoded = wire::Encode(message);
    Message again;
    const wire::DecodeResult redecoded = wire::Decode(encoded, again, kMaxStringLength);
    Require(redecoded.status == DecodeStatus::Complete && redecoded.used == encoded.size(),
            "a message's encoding decodes whole");
    Require(wire::Encode(again) == encoded, "a message's encoding decodes to the same message");
    if (UsesShortestNarrowForms(used, message))
        Require(encoded == used, "a message read in its shortest forms encodes to exactly the bytes it came from");
    else
        Require(encoded.size() < used.size(), "a message read in longer forms encodes to fewer bytes");

    for (const std::size_t cut : {std::size_t{0}, std::size_t{1}, used.size() / 2, used.size() - 1}) {
        if (cut >= used.size())
            continue;
        Message partial;
        const wire::DecodeResult result = wire::Decode(used.substr(0, cut), partial, kMaxStringLength);
        Require(result.status == DecodeStatus::Incomplete && result.needed > cut && result.needed <= used.size(),
                "a cut message is incomplete and needs no more than the whole message");
    }
}

template <class Message>
void CheckDecode(std::string_view bytes)
{
    Message message;
    const wire::DecodeResult result = wire::Decode(bytes, message, kMaxStringLength);
    switch (result.status) {
    case DecodeStatus::Complete:
        Require(result.used <= bytes.size(), "a complete message uses only the bytes there are");
        CheckComplete(bytes.substr(0, result.used), message);
        break;
    case DecodeStatus::Incomplete:
        Require(result.needed > bytes.size(), "an incomplete message needs more bytes than it has");
        break;
    case DecodeStatus::Invalid: {
        Require(!result.error.empty(), "an invalid message names its fault");
        Message ignored;
        const std::string followed = std::string(bytes) + std::string(bytes);
        const wire::DecodeResult again = wire::Decode(followed, ignored, kMaxStringLength);
        Require(again.status == DecodeStatus::Invalid && again.error == result.error,
                "an invalid message stays invalid whatever follows");
        break;
    }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    CheckDecode<wire::ToServer>(bytes);
    CheckDecode<wire::ToClient>(bytes);
    return 0;
}
