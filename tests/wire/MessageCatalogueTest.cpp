#include <gtest/gtest.h>

#include "tests/wire/WireBytes.h"
#include "wire/MessageCatalogue.h"

namespace {

using namespace wire_bytes;
using wire::DecodeStatus;

std::string Encode(const AnyMessage& message)
{
    return std::visit([](const auto& direction) { return wire::Encode(direction); }, message);
}

// Decodes in the direction of `shape`.
wire::DecodeResult DecodeLike(const AnyMessage& shape, std::string_view bytes, AnyMessage& decoded)
{
    return std::visit(
        [&](const auto& direction) {
            std::decay_t<decltype(direction)> message;
            const wire::DecodeResult result = wire::Decode(bytes, message, kMaxStringLength);
            decoded = message;
            return result;
        },
        shape);
}

class CatalogueGood : public testing::TestWithParam<MessageRow> {};
class CatalogueReaderOnly : public testing::TestWithParam<MessageRow> {};
class CatalogueTruncated : public testing::TestWithParam<MessageRow> {};
class CatalogueCorrupt : public testing::TestWithParam<CorruptRow> {};

void ExpectDecodedExactly(const MessageRow& row)
{
    AnyMessage decoded;
    const auto result = DecodeLike(row.message, row.bytes + "trailing", decoded);
    ASSERT_EQ(result.status, DecodeStatus::Complete) << result.error;
    EXPECT_EQ(result.used, row.bytes.size());
    EXPECT_EQ(decoded, row.message);
}

TEST_P(CatalogueGood, EncodesToTheseBytes) { EXPECT_EQ(Encode(GetParam().message), GetParam().bytes); }
TEST_P(CatalogueGood, DecodesExactlyTheseBytes) { ExpectDecodedExactly(GetParam()); }
TEST_P(CatalogueReaderOnly, DecodesExactlyTheseBytes) { ExpectDecodedExactly(GetParam()); }

TEST_P(CatalogueTruncated, IsAValidBeginningThatNeedsMore)
{
    AnyMessage decoded;
    const auto result = DecodeLike(GetParam().message, GetParam().bytes, decoded);
    EXPECT_EQ(result.status, DecodeStatus::Incomplete);
    EXPECT_GT(result.needed, GetParam().bytes.size());
}

TEST_P(CatalogueCorrupt, IsRefusedNamingTheField)
{
    const CorruptRow& row = GetParam();
    AnyMessage shape = row.toServer ? AnyMessage(wire::ToServer{}) : AnyMessage(wire::ToClient{});
    AnyMessage decoded;
    const auto result = DecodeLike(shape, row.bytes, decoded);
    EXPECT_EQ(result.status, DecodeStatus::Invalid);
    EXPECT_EQ(result.error, row.catalogueError);
}

INSTANTIATE_TEST_SUITE_P(Table, CatalogueGood, testing::ValuesIn(GoodRows()), RowName());
INSTANTIATE_TEST_SUITE_P(Table, CatalogueReaderOnly, testing::ValuesIn(ReaderOnlyRows()), RowName());
INSTANTIATE_TEST_SUITE_P(Table, CatalogueTruncated, testing::ValuesIn(TruncatedRows()), RowName());
INSTANTIATE_TEST_SUITE_P(Table, CatalogueCorrupt, testing::ValuesIn(CorruptRows()), RowName());

TEST(CatalogueDecoding, TellsHowManyBytesAnIncompleteMessageNeedsAtLeast)
{
    const std::string bytes = wire::Encode(wire::to_server::SendMess{"ann", std::string(300, 'x')});
    const struct {
        std::size_t have;
        std::size_t needed;
    } rows[] = {{0, 1}, {1, 9}, {9, 10}, {12, 13}, {14, 16}, {16, bytes.size()}, {bytes.size() - 1, bytes.size()}};
    for (const auto& row : rows) {
        wire::ToServer message;
        const auto result = wire::Decode(bytes.substr(0, row.have), message, 65536);
        EXPECT_EQ(result.status, DecodeStatus::Incomplete) << row.have;
        EXPECT_EQ(result.needed, row.needed) << row.have;
    }
}

TEST(CatalogueEncoding, RefusesARowThatWouldEndItsList)
{
    EXPECT_THROW(wire::Encode(wire::to_client::PlayMess{{"ann", "NOMORE"}}), std::invalid_argument);
    EXPECT_THROW(wire::Encode(wire::to_client::TopTen{{{"NOMORE", 1, 2, 3.0, 4.0}}}), std::invalid_argument);
}

}  // namespace
