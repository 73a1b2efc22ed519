// The client's archive reader on an arbitrary stream that arrives in arbitrary pieces, read
// as the client reads server messages: for each message a new reader reads the command word,
// then the fields of its message in layout order, and is closed, giving back what it took in
// beyond the message. Each reading agrees with the catalogue's decoder on the same bytes: the
// same message from exactly the same bytes, the end of the data where they are incomplete, a
// format error where a field is invalid. A message read whole, written through a writer,
// comes out as its encoding.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <variant>

#include "net/ReadMessage.h"
#include "platform/CArchive.h"
#include "platform/CArchiveException.h"
#include "tests/fuzz/ArchiveInput.h"
#include "tests/fuzz/Require.h"
#include "wire/MessageCatalogue.h"

namespace {

using fuzz::Require;

// Delivers the stream one piece (or what the reader asks for) per receive; bytes given back
// come first, in one receive, as the connection's socket does.
class PiecewiseStream : public CFile {
public:
    explicit PiecewiseStream(const fuzz::ArchiveInput& input) : m_input(input) {}

    UINT Read(void* buffer, UINT count) override
    {
        if (!m_returned.empty()) {
            const std::size_t taken = std::min<std::size_t>(count, m_returned.size());
            std::memcpy(buffer, m_returned.data(), taken);
            m_returned.erase(0, taken);
            return static_cast<UINT>(taken);
        }
        const std::size_t piece = m_input.pieces[m_nPieces++ % m_input.pieces.size()];
        const std::size_t taken = std::min({std::size_t{count}, piece, m_input.stream.size() - m_nReceived});
        std::memcpy(buffer, m_input.stream.data() + m_nReceived, taken);
        m_nReceived += taken;
        return static_cast<UINT>(taken);
    }
    void Write(const void*, UINT) override { Require(false, "a reader never sends"); }
    void ReturnUnread(const char* bytes, std::size_t count) override { m_returned.insert(0, bytes, count); }

    // Bytes that readers took and did not give back.
    std::size_t Consumed() const { return m_nReceived - m_returned.size(); }

private:
    const fuzz::ArchiveInput& m_input;
    std::size_t m_nPieces = 0;
    std::size_t m_nReceived = 0;
    std::string m_returned;
};

// Records what a writer sends.
class SendRecorder : public CFile {
public:
    UINT Read(void*, UINT) override { return 0; }
    void Write(const void* buffer, UINT count) override { sent.append(static_cast<const char*>(buffer), count); }
    std::string sent;
};

struct Reading {
    enum Result { Whole, EndOfData, BadFormat, UnknownWord } result;
    wire::ToClient message;
};

// Makes `message` the server message with this command word; false when there is none.
bool Select(std::string_view word, wire::ToClient& message)
{
    return [&]<std::size_t... I>(std::index_sequence<I...>)
    {
        return ((word == std::variant_alternative_t<I, wire::ToClient>::kWord && (message.emplace<I>(), true)) || ...);
    }
    (std::make_index_sequence<std::variant_size_v<wire::ToClient>>{});
}

Reading ReadOneMessage(CFile& connection)
{
    CArchive reader(&connection, CArchive::load);
    Reading reading{Reading::Whole, {}};
    try {
        std::string word;
        reader >> word;
        if (!Select(word, reading.message))
            return {Reading::UnknownWord, {}};
        std::visit([&](auto& typed) { typed = ReadMessage<std::decay_t<decltype(typed)>>(reader); }, reading.message);
    } catch (const CArchiveException& error) {
        return {error.m_cause == CArchiveException::endOfFile ? Reading::EndOfData : Reading::BadFormat, {}};
    }
    reader.Close();
    return reading;
}

std::string WrittenThroughAnArchive(const wire::ToClient& message)
{
    SendRecorder connection;
    CArchive writer(&connection, CArchive::store);
    std::visit(
        [&](const auto& typed) {
            writer << std::string(typed.kWord);
            wire::PutFields(typed, [&](const char*, const auto& value) { writer << value; });
        },
        message);
    writer.Close();
    return connection.sent;
}

// The decoder refuses at once a command word that the reader reads through: one announced
// longer than any known word, even as wide text that holds a known word before its first zero.
bool RefusesTheWord(const std::string& error)
{
    return error.starts_with("unknown command word") || error.starts_with("command word:");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto input = fuzz::SplitArchiveInput({reinterpret_cast<const char*>(data), size});
    if (!input)
        return 0;
    PiecewiseStream connection(*input);
    for (std::size_t position = 0;;) {
        wire::ToClient expected;
        const wire::DecodeResult decoded =
            wire::Decode(input->stream.substr(position), expected, CArchive::kMaxStringLength);
        const Reading reading = ReadOneMessage(connection);
        switch (decoded.status) {
        case wire::DecodeStatus::Complete:
            Require(reading.result == Reading::Whole, "the reader reads whole what the decoder decodes whole");
            Require(wire::Encode(reading.message) == wire::Encode(expected), "the reader reads the decoder's message");
            position += decoded.used;
            Require(connection.Consumed() == position, "a closed reader keeps exactly the bytes of its message");
            Require(WrittenThroughAnArchive(reading.message) == wire::Encode(expected),
                    "a writer sends a message as its encoding");
            break;
        case wire::DecodeStatus::Incomplete:
            Require(reading.result == Reading::EndOfData,
                    "the reader meets the end of the data where it is incomplete");
            return 0;
        case wire::DecodeStatus::Invalid:
            Require(reading.result == Reading::BadFormat || RefusesTheWord(decoded.error),
                    "the reader refuses the field the decoder refuses");
            return 0;
        }
    }
}
