#include <gtest/gtest.h>

#include <cstring>
#include <deque>

#include "platform/CArchive.h"
#include "platform/CArchiveException.h"
#include "tests/wire/WireBytes.h"

namespace {

using namespace wire_bytes;

// Records each write as one send.
class SendRecorder : public CFile {
public:
    UINT Read(void*, UINT) override { return 0; }
    void Write(const void* buffer, UINT count) override { sends.emplace_back(static_cast<const char*>(buffer), count); }
    std::string All() const
    {
        std::string all;
        for (const std::string& send : sends)
            all += send;
        return all;
    }
    std::vector<std::string> sends;
};

// Delivers its bytes in the given pieces, one piece (or what fits) per receive, then ends.
class PiecewiseStream : public CFile {
public:
    explicit PiecewiseStream(std::deque<std::string> pieces) : m_pieces(std::move(pieces)) {}
    UINT Read(void* buffer, UINT count) override
    {
        ++receives;
        if (m_pieces.empty())
            return 0;
        std::string& piece = m_pieces.front();
        const auto taken = std::min<std::size_t>(count, piece.size());
        std::memcpy(buffer, piece.data(), taken);
        piece.erase(0, taken);
        if (piece.empty())
            m_pieces.pop_front();
        return static_cast<UINT>(taken);
    }
    void Write(const void*, UINT) override {}
    void ReturnUnread(const char* bytes, std::size_t count) override { returned.assign(bytes, count); }
    void DiscardUnread() override { discarded = true; }

    // What a next reader would get: the bytes given back, then those never received.
    std::string Rest() const
    {
        std::string rest = returned;
        for (const std::string& piece : m_pieces)
            rest += piece;
        return rest;
    }

    int receives = 0;
    std::string returned;
    bool discarded = false;

private:
    std::deque<std::string> m_pieces;
};

// Writes a message through the archive, field by field, as the client's senders do.
void Store(CArchive& archive, const AnyMessage& message)
{
    std::visit(
        [&](const auto& direction) {
            std::visit(
                [&](const auto& typed) {
                    archive << std::string(typed.kWord);
                    wire::PutFields(typed, [&](const char*, const auto& value) { archive << value; });
                },
                direction);
        },
        message);
}

// Reads a message of the same kind as `shape` through the archive, field by field, as the
// client's handlers do.
AnyMessage LoadLike(CArchive& archive, const AnyMessage& shape)
{
    return std::visit(
        [&](const auto& direction) -> AnyMessage {
            return std::visit(
                [&](const auto& typed) -> std::decay_t<decltype(direction)> {
                    std::decay_t<decltype(typed)> message;
                    std::string word;
                    archive >> word;
                    EXPECT_EQ(word, message.kWord);
                    wire::TakeFields(message, [&](const char*, auto& value) { archive >> value; });
                    return message;
                },
                direction);
        },
        shape);
}

class ArchiveGood : public testing::TestWithParam<MessageRow> {};
class ArchiveReaderOnly : public testing::TestWithParam<MessageRow> {};
class ArchiveTruncated : public testing::TestWithParam<MessageRow> {};
class ArchiveCorrupt : public testing::TestWithParam<CorruptRow> {};

TEST_P(ArchiveGood, WriterSendsExactlyTheseBytes)
{
    const MessageRow& row = GetParam();
    SendRecorder connection;
    CArchive writer(&connection, CArchive::store);
    Store(writer, row.message);
    const bool fitsTheBuffer = row.bytes.size() <= CArchive::kDefaultBufferSize;
    if (fitsTheBuffer) {
        EXPECT_TRUE(connection.sends.empty()) << "nothing leaves before the writer is closed";
    }
    writer.Close();
    EXPECT_EQ(connection.All(), row.bytes);
    if (fitsTheBuffer) {
        EXPECT_EQ(connection.sends.size(), 1u);
    }
}

void ExpectReadExactly(const MessageRow& row)
{
    PiecewiseStream connection({row.bytes + "next"});
    CArchive reader(&connection, CArchive::load);
    EXPECT_EQ(LoadLike(reader, row.message), row.message);
    reader.Close();
    EXPECT_EQ(connection.Rest(), "next") << "bytes behind the message stay for the next reader";
}

TEST_P(ArchiveGood, ReaderTakesExactlyTheseBytes) { ExpectReadExactly(GetParam()); }
TEST_P(ArchiveReaderOnly, ReaderTakesExactlyTheseBytes) { ExpectReadExactly(GetParam()); }

TEST_P(ArchiveTruncated, ReaderFailsWithTheEndOfData)
{
    PiecewiseStream connection({GetParam().bytes});
    CArchive reader(&connection, CArchive::load);
    try {
        LoadLike(reader, GetParam().message);
        FAIL() << "read past the end";
    } catch (const CArchiveException& error) {
        EXPECT_EQ(error.m_cause, CArchiveException::endOfFile);
    }
}

TEST_P(ArchiveCorrupt, ReaderRefusesTheBadString)
{
    const CorruptRow& row = GetParam();
    PiecewiseStream connection({row.bytes + std::string(64, 'x')});
    CArchive reader(&connection, CArchive::load);
    try {
        for (std::string text;;)
            reader >> text;
    } catch (const CArchiveException& error) {
        EXPECT_EQ(error.m_cause, CArchiveException::badFormat);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, ArchiveGood, testing::ValuesIn(GoodRows()), RowName());
INSTANTIATE_TEST_SUITE_P(Table, ArchiveReaderOnly, testing::ValuesIn(ReaderOnlyRows()), RowName());
INSTANTIATE_TEST_SUITE_P(Table, ArchiveTruncated, testing::ValuesIn(TruncatedRows()), RowName());
// Only the catalogue knows the command words; the archive reads any word.
std::vector<CorruptRow> ArchiveRejectedRows()
{
    std::vector<CorruptRow> rows = CorruptRows();
    std::erase_if(rows, [](const CorruptRow& row) { return !row.archiveRejects; });
    return rows;
}

INSTANTIATE_TEST_SUITE_P(Table, ArchiveCorrupt, testing::ValuesIn(ArchiveRejectedRows()), RowName());

TEST(ArchiveReader, WaitsForTheRestOfAFieldAcrossReceives)
{
    PiecewiseStream integer({Bytes({0x9C}), Bytes({0xFF, 0xFF, 0xFF})});
    CArchive reader(&integer, CArchive::load);
    std::int32_t value = 0;
    reader >> value;
    EXPECT_EQ(value, -100);
    EXPECT_EQ(integer.receives, 2);

    const std::string text(10000, 'q');
    std::deque<std::string> pieces;
    const std::string bytes = Bytes({0xFF, 0x10, 0x27}) + text;
    for (std::size_t at = 0; at < bytes.size(); at += 700)
        pieces.push_back(bytes.substr(at, 700));
    PiecewiseStream slow(pieces);
    CArchive slowReader(&slow, CArchive::load);
    std::string received;
    slowReader >> received;
    EXPECT_EQ(received, text);
}

TEST(ArchiveReader, EndOfDataFailsTheUnfinishedFieldAfterEarlierOnes)
{
    PiecewiseStream cut({Bytes({0x03, 'a', 'b', 'c', 0x05, 'a', 'b'})});
    CArchive reader(&cut, CArchive::load);
    std::string first, second;
    reader >> first;
    EXPECT_EQ(first, "abc");
    try {
        reader >> second;
        FAIL() << "read past the end";
    } catch (const CArchiveException& error) {
        EXPECT_EQ(error.m_cause, CArchiveException::endOfFile);
    }
}

TEST(ArchiveWriter, LongMessageLeavesInTwoSendsThatMakeItsEncoding)
{
    const std::string question(5000, 'Q');
    SendRecorder connection;
    CArchive writer(&connection, CArchive::store);
    writer << std::string("NEWQUESTION") << question;
    for (const char* answer : {"a", "b", "c", "None given", "None given"})
        writer << std::string(answer);
    writer << std::int32_t{2};
    writer.Close();
    ASSERT_EQ(connection.sends.size(), 2u);
    EXPECT_EQ(connection.sends[0].size(), CArchive::kDefaultBufferSize);
    EXPECT_EQ(connection.All(),
              wire::Encode(wire::to_server::NewQuestion{question, "a", "b", "c", "None given", "None given", 2}));
}

TEST(ArchiveLifetime, AnArchiveLeftWithoutCloseClosesAsItGoes)
{
    SendRecorder connection;
    {
        CArchive writer(&connection, CArchive::store);
        writer << std::string("PEEK");
    }
    EXPECT_EQ(connection.All(), Bytes({0x04, 'P', 'E', 'E', 'K'})) << "a writer sends what it holds";
    {
        CArchive aborted(&connection, CArchive::store);
        aborted << std::string("HALL");
        aborted.Abort();
    }
    EXPECT_EQ(connection.sends.size(), 1u) << "only an explicit abort discards";

    PiecewiseStream stream({Bytes({0x02, 'h', 'i', 0x03, 'b', 'y', 'e'})});
    {
        CArchive reader(&stream, CArchive::load);
        std::string word;
        reader >> word;
    }
    EXPECT_EQ(stream.Rest(), Bytes({0x03, 'b', 'y', 'e'})) << "a reader gives its read-ahead back";
}

TEST(ArchiveLifetime, AReaderThatFailedGivesNothingBack)
{
    PiecewiseStream stream({Bytes({0x02, 'h', 'i', 0x09, 'c', 'u', 't'})});
    try {
        CArchive reader(&stream, CArchive::load);
        std::string word;
        reader >> word >> word;
        FAIL() << "read past the end";
    } catch (const CArchiveException&) {
    }
    EXPECT_EQ(stream.returned, "");
    EXPECT_TRUE(stream.discarded) << "what the file kept is dropped with it";
}

TEST(ArchiveWriter, ClosingAnEmptyWriterSendsNothing)
{
    SendRecorder connection;
    CArchive writer(&connection, CArchive::store);
    writer.Close();
    EXPECT_TRUE(connection.sends.empty());
}

}  // namespace
