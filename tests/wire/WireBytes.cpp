#include "tests/wire/WireBytes.h"

namespace wire_bytes {
namespace {

using namespace wire::to_server;
using wire::to_client::Hall;
using wire::to_client::PlayMess;
using wire::to_client::RecMess;

const std::string kRecMess = Bytes({0x07, 'R', 'E', 'C', 'M', 'E', 'S', 'S'});

MessageRow Client(std::string name, wire::ToServer message, std::string bytes)
{
    return {std::move(name), std::move(message), std::move(bytes)};
}

MessageRow Server(std::string name, wire::ToClient message, std::string bytes)
{
    return {std::move(name), std::move(message), std::move(bytes)};
}

}  // namespace

std::string Bytes(std::initializer_list<int> values)
{
    std::string bytes;
    for (int v : values)
        bytes += static_cast<char>(v);
    return bytes;
}

void PrintTo(const MessageRow& row, std::ostream* out) { *out << row.name; }
void PrintTo(const CorruptRow& row, std::ostream* out) { *out << row.name; }

// Byte rows laid out by hand.
// clang-format off
std::vector<MessageRow> GoodRows()
{
    std::vector<MessageRow> rows = {
        Client("Peek", Peek{}, Bytes({0x04, 'P', 'E', 'E', 'K'})),
        Client("Score", Score{1234, 3, 0, 19.75, 7.25},
               Bytes({0x05, 'S', 'C', 'O', 'R', 'E', 0xD2, 0x04, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xC0,
                      0x33, 0x40, 0, 0, 0, 0, 0, 0, 0x1D, 0x40})),
        Client("ScoreOfMinusHundred", Score{-100, 0, 0, 0.0, 0.0},
               Bytes({0x05, 'S', 'C', 'O', 'R', 'E', 0x9C, 0xFF, 0xFF, 0xFF}) + std::string(24, '\0')),
        Client("Login", Login{"ann", "pw", "1.0.0.4"},
               Bytes({0x05, 'L', 'O', 'G', 'I', 'N', 0x03, 'a', 'n', 'n', 0x02, 'p', 'w', 0x07, '1', '.', '0', '.', '0',
                      '.', '4'})),
        Client("PlayerListRequest", PlayerList{}, Bytes({0x07, 'M', 'E', 'S', 'S', 'A', 'G', 'E'})),
        Client("SendMess", SendMess{"bob", "hi bob"},
               Bytes({0x08, 'S', 'E', 'N', 'D', 'M', 'E', 'S', 'S', 0x03, 'b', 'o', 'b', 0x06, 'h', 'i', ' ', 'b', 'o',
                      'b'})),
        Client("SendProfile", SendProfile{"bob"},
               Bytes({0x0B, 'S', 'E', 'N', 'D', 'P', 'R', 'O', 'F', 'I', 'L', 'E', 0x03, 'b', 'o', 'b'})),
        Client("NewQuestion", NewQuestion{"Q?", "a", "b", "c", "None given", "e", -1},
               Bytes({0x0B, 'N', 'E', 'W', 'Q', 'U', 'E', 'S', 'T', 'I', 'O', 'N', 0x02, 'Q', '?', 0x01, 'a', 0x01, 'b',
                      0x01, 'c', 0x0A, 'N', 'o', 'n', 'e', ' ', 'g', 'i', 'v', 'e', 'n', 0x01, 'e', 0xFF, 0xFF, 0xFF,
                      0xFF})),
        Server("EmptyText", RecMess{""}, kRecMess + Bytes({0x00})),
        Server("Profile", wire::to_client::RecProfile{"Norway", "Oslo", "a@b", "Owls", "hi", "F", -1, 5120, 12},
               Bytes({0x0A, 'R', 'E', 'C', 'P', 'R', 'O', 'F', 'I', 'L', 'E', 0x06, 'N', 'o', 'r', 'w', 'a', 'y', 0x04,
                      'O', 's', 'l', 'o', 0x03, 'a', '@', 'b', 0x04, 'O', 'w', 'l', 's', 0x02, 'h', 'i', 0x01, 'F',
                      0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x14, 0x00, 0x00, 0x0C, 0x00, 0x00, 0x00})),
        Server("EmptyHall", Hall{},
               Bytes({0x04, 'H', 'A', 'L', 'L', 0x06, 'N', 'O', 'M', 'O', 'R', 'E', 0x06, 'N', 'O', 'M', 'O', 'R', 'E'})),
        Server("TopTenRowNamedInLowerCase", wire::to_client::TopTen{{{"nomore", -100, 2, 3.5, 1.0}}},
               Bytes({0x06, 'T', 'O', 'P', 'T', 'E', 'N', 0x06, 'n', 'o', 'm', 'o', 'r', 'e', 0x9C, 0xFF, 0xFF, 0xFF, 2,
                      0, 0, 0, 0, 0, 0, 0, 0, 0, 0x0C, 0x40, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F, 0x06, 'N', 'O', 'M', 'O',
                      'R', 'E'})),
        Server("PlayersList", PlayMess{{"ann"}},
               Bytes({0x08, 'P', 'L', 'A', 'Y', 'M', 'E', 'S', 'S', 0x03, 'a', 'n', 'n', 0x06, 'N', 'O', 'M', 'O', 'R',
                      'E'})),
    };
    // Strings at the boundaries of the three prefix forms.
    const std::pair<std::size_t, std::string> boundaries[] = {{254, Bytes({0xFE})},
                                                              {255, Bytes({0xFF, 0xFF, 0x00})},
                                                              {65533, Bytes({0xFF, 0xFD, 0xFF})},
                                                              {65534, Bytes({0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0x00, 0x00})},
                                                              {70000, Bytes({0xFF, 0xFF, 0xFF, 0x70, 0x11, 0x01, 0x00})}};
    for (const auto& [length, prefix] : boundaries) {
        const std::string text(length, 'x');
        rows.push_back(Server("TextOf" + std::to_string(length), RecMess{text}, kRecMess + prefix + text));
    }
    return rows;
}

std::vector<MessageRow> ReaderOnlyRows()
{
    return {
        Server("SixteenBitPrefix", RecMess{"hello"}, kRecMess + Bytes({0xFF, 0x05, 0x00, 'h', 'e', 'l', 'l', 'o'})),
        Server("ThirtyTwoBitPrefix", RecMess{"hello"},
               kRecMess + Bytes({0xFF, 0xFF, 0xFF, 0x05, 0x00, 0x00, 0x00, 'h', 'e', 'l', 'l', 'o'})),
        Server("WideText", RecMess{"Hi"}, kRecMess + Bytes({0xFF, 0xFE, 0xFF, 0x02, 0x48, 0x00, 0x69, 0x00})),
        Server("WideTextEndsAtZero", RecMess{"H\xE9"},
               kRecMess + Bytes({0xFF, 0xFE, 0xFF, 0x03, 0x48, 0x00, 0xE9, 0x00, 0, 0})),
        Server("WideTextWithLongPrefix", RecMess{"Hi"},
               kRecMess + Bytes({0xFF, 0xFE, 0xFF, 0xFF, 0x02, 0x00, 0x48, 0x00, 0x69, 0x00})),
    };
}

// clang-format on

std::vector<MessageRow> TruncatedRows()
{
    std::vector<MessageRow> rows;
    for (const MessageRow& good : GoodRows()) {
        const std::size_t size = good.bytes.size();
        // Every cut of a short message; the telling ones of a long one.
        std::vector<std::size_t> cuts;
        if (size <= 64) {
            for (std::size_t cut = 0; cut < size; ++cut)
                cuts.push_back(cut);
        } else {
            cuts = {1, 9, size / 2, size - 1};
        }
        for (const std::size_t cut : cuts)
            rows.push_back({good.name + "CutAt" + std::to_string(cut), good.message, good.bytes.substr(0, cut)});
    }
    return rows;
}

// clang-format off
std::vector<CorruptRow> CorruptRows()
{
    const std::string sendMess = Bytes({0x08, 'S', 'E', 'N', 'D', 'M', 'E', 'S', 'S', 0x03, 'a', 'n', 'n'});
    const std::string sendProfile = Bytes({0x0B, 'S', 'E', 'N', 'D', 'P', 'R', 'O', 'F', 'I', 'L', 'E'});
    return {
        {"UnknownWord", true, Bytes({0x04, 'P', 'O', 'K', 'E'}), "unknown command word", false},
        {"LowerCaseWord", true, Bytes({0x04, 'p', 'e', 'e', 'k'}), "unknown command word", false},
        {"WordOfAServerMessage", true, Bytes({0x08, 'G', 'E', 'T', 'P', 'L', 'A', 'Y', 'E', 'R'}), "unknown command word",
         false},
        // Refused at its length alone: no word of the catalogue is this long.
        {"WordLongerThanAny", true, Bytes({0x0C}), "command word: a string is longer than this reader accepts", false},
        {"HugeWord", false, Bytes({0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x40}),
         "command word: a string is longer than this reader accepts", false},
        {"TextOverTheBound", true, sendMess + Bytes({0xFF, 0xFF, 0xFF, 0x01, 0x00, 0x10, 0x00}),
         "SENDMESS text: a string is longer than this reader accepts", true},
        {"WideMarkerAfterWideMarker", true, sendProfile + Bytes({0xFF, 0xFE, 0xFF, 0xFF, 0xFE, 0xFF}),
         "SENDPROFILE player name: a wide-string marker follows a wide-string marker", true},
    };
}

// clang-format on

}  // namespace wire_bytes
