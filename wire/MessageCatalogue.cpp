#include "wire/MessageCatalogue.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "wire/FieldGrammar.h"

namespace wire {
namespace {

struct StringSink {
    std::string bytes;
    void WriteU8(std::uint8_t v) { bytes += static_cast<char>(v); }
    void WriteU16(std::uint16_t v) { WriteBytes(&v, sizeof v); }
    void WriteU32(std::uint32_t v) { WriteBytes(&v, sizeof v); }
    void WriteU64(std::uint64_t v) { WriteBytes(&v, sizeof v); }
    void WriteBytes(const void* data, std::size_t size) { bytes.append(static_cast<const char*>(data), size); }
};

struct NeedMoreBytes {
    std::size_t needed;
};
struct Rejected {
    const char* reason;
};

struct SpanSource {
    std::string_view bytes;
    std::size_t position = 0;

    std::string_view Take(std::size_t size)
    {
        if (bytes.size() - position < size)
            throw NeedMoreBytes{position + size};
        const std::string_view taken = bytes.substr(position, size);
        position += size;
        return taken;
    }
    template <class T>
    T Read()
    {
        T value;
        std::memcpy(&value, Take(sizeof value).data(), sizeof value);
        return value;
    }
    std::uint8_t ReadU8() { return Read<std::uint8_t>(); }
    std::uint16_t ReadU16() { return Read<std::uint16_t>(); }
    std::uint32_t ReadU32() { return Read<std::uint32_t>(); }
    std::uint64_t ReadU64() { return Read<std::uint64_t>(); }
    // Nothing is allocated before all the bytes are there.
    std::string ReadText(std::size_t count) { return std::string(Take(count)); }
    [[noreturn]] void Reject(const char* reason) { throw Rejected{reason}; }
};

// A member name as words, for people: "loginName" is "login name".
std::string Words(std::string_view name)
{
    std::string words;
    for (const char c : name) {
        if (c >= 'A' && c <= 'Z') {
            words += ' ';
            words += static_cast<char>(c - 'A' + 'a');
        } else {
            words += c;
        }
    }
    return words;
}

template <class Message>
std::string EncodeMessage(const Message& message)
{
    StringSink sink;
    grammar::WriteString(sink, Message::kWord);
    PutFields(message, [&](const char*, const auto& value) {
        using Value = std::decay_t<decltype(value)>;
        if constexpr (std::is_same_v<Value, std::string>)
            grammar::WriteString(sink, value);
        else if constexpr (std::is_same_v<Value, std::int32_t>)
            sink.WriteU32(grammar::FromInt32(value));
        else
            sink.WriteU64(grammar::FromReal64(value));
    });
    return std::move(sink.bytes);
}

template <class Variant, std::size_t... I>
constexpr std::size_t LongestWord(std::index_sequence<I...>)
{
    return std::max({std::variant_alternative_t<I, Variant>::kWord.size()...});
}

// Makes `message` the alternative whose word is `word`; false when there is none.
template <class Variant, std::size_t... I>
bool Select(std::string_view word, Variant& message, std::index_sequence<I...>)
{
    return ((word == std::variant_alternative_t<I, Variant>::kWord ? (message.template emplace<I>(), true) : false) ||
            ...);
}

template <class Variant>
DecodeResult DecodeMessage(std::string_view bytes, Variant& message, std::uint32_t maxStringLength)
{
    constexpr auto alternatives = std::make_index_sequence<std::variant_size_v<Variant>>{};
    constexpr auto longestWord = static_cast<std::uint32_t>(LongestWord<Variant>(alternatives));
    SpanSource source{bytes};
    const char* current = "command word";
    std::string word;
    try {
        word = grammar::ReadString(source, longestWord);
        if (!Select(word, message, alternatives))
            return {DecodeStatus::Invalid, 0, "unknown command word"};
        const auto take = [&](const char* name, auto& value) {
            current = name;
            using Value = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<Value, std::string>)
                value = grammar::ReadString(source, maxStringLength);
            else if constexpr (std::is_same_v<Value, std::int32_t>)
                value = grammar::ToInt32(source.ReadU32());
            else
                value = grammar::ToReal64(source.ReadU64());
        };
        std::visit([&](auto& alternative) { TakeFields(alternative, take); }, message);
    } catch (const NeedMoreBytes& more) {
        return {DecodeStatus::Incomplete, 0, {}, more.needed};
    } catch (const Rejected& rejected) {
        return {DecodeStatus::Invalid, 0, (word.empty() ? "" : word + " ") + Words(current) + ": " + rejected.reason};
    }
    return {DecodeStatus::Complete, source.position, {}};
}

}  // namespace

#define VANTIX_WIRE_DEFINE_TO_SERVER_ENCODE(Name, word) \
    std::string Encode(const to_server::Name& message) { return EncodeMessage(message); }
#define VANTIX_WIRE_DEFINE_TO_CLIENT_ENCODE(Name, word) \
    std::string Encode(const to_client::Name& message) { return EncodeMessage(message); }
VANTIX_MESSAGES_TO_SERVER(VANTIX_WIRE_DEFINE_TO_SERVER_ENCODE, VANTIX_WIRE_NOTHING, VANTIX_WIRE_NOTHING)
VANTIX_MESSAGES_TO_CLIENT(VANTIX_WIRE_DEFINE_TO_CLIENT_ENCODE, VANTIX_WIRE_NOTHING, VANTIX_WIRE_NOTHING)

std::string Encode(const ToServer& message)
{
    return std::visit([](const auto& alternative) { return EncodeMessage(alternative); }, message);
}

std::string Encode(const ToClient& message)
{
    return std::visit([](const auto& alternative) { return EncodeMessage(alternative); }, message);
}

std::string_view Word(const ToServer& message)
{
    return std::visit([](const auto& alternative) { return alternative.kWord; }, message);
}

std::string_view Word(const ToClient& message)
{
    return std::visit([](const auto& alternative) { return alternative.kWord; }, message);
}

DecodeResult Decode(std::string_view bytes, ToServer& message, std::uint32_t maxStringLength)
{
    return DecodeMessage(bytes, message, maxStringLength);
}

DecodeResult Decode(std::string_view bytes, ToClient& message, std::uint32_t maxStringLength)
{
    return DecodeMessage(bytes, message, maxStringLength);
}

}  // namespace wire
