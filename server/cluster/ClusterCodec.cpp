#include "server/cluster/ClusterCodec.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>

namespace server::cluster {
namespace {

template <class... Handlers>
struct Overloaded : Handlers... {
    using Handlers::operator()...;
};
template <class... Handlers>
Overloaded(Handlers...) -> Overloaded<Handlers...>;

std::string Real(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

template <class Number>
bool Parse(std::string_view text, Number& value)
{
    if constexpr (std::is_floating_point_v<Number>) {
        const std::string copy(text);  // strtod in the C locale, which the server never leaves
        char* end = nullptr;
        value = std::strtod(copy.c_str(), &end);
        return !copy.empty() && end == copy.c_str() + copy.size();
    } else {
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        return !text.empty() && error == std::errc() && end == text.data() + text.size();
    }
}

template <class Message>
std::optional<Message> DecodeMessage(std::string_view bytes)
{
    wire::ToClient message;
    const auto result = wire::Decode(bytes, message, 1u << 20);
    if (result.status != wire::DecodeStatus::Complete || result.used != bytes.size() ||
        !std::holds_alternative<Message>(message))
        return std::nullopt;
    return std::get<Message>(std::move(message));
}

// Decodes each packed record of a list with decode; nothing when any fails.
template <class Item, class Decode>
std::optional<std::vector<Item>> DecodeList(std::string_view text, Decode decode)
{
    const auto records = Unpack(text);
    if (!records)
        return std::nullopt;
    std::vector<Item> items;
    for (const std::string& record : *records) {
        auto item = decode(record);
        if (!item)
            return std::nullopt;
        items.push_back(std::move(*item));
    }
    return items;
}

}  // namespace

std::string Pack(const std::vector<std::string>& fields)
{
    std::string text;
    for (const std::string& field : fields)
        text += std::to_string(field.size()) + ':' + field;
    return text;
}

std::optional<std::vector<std::string>> Unpack(std::string_view text)
{
    std::vector<std::string> fields;
    while (!text.empty()) {
        const auto colon = text.find(':');
        std::size_t size = 0;
        if (colon == std::string_view::npos || !Parse(text.substr(0, colon), size) || size > text.size() - colon - 1)
            return std::nullopt;
        fields.emplace_back(text.substr(colon + 1, size));
        text.remove_prefix(colon + 1 + size);
    }
    return fields;
}

std::string EncodeStanding(const Standing& row)
{
    return Pack({std::to_string(row.accountId), std::to_string(row.score), Real(row.totalTime),
                 std::to_string(row.lastAnswer), Real(row.lastAnswerTime), std::to_string(row.round), row.name});
}

std::optional<Standing> DecodeStanding(std::string_view text)
{
    const auto fields = Unpack(text);
    Standing row;
    if (!fields || fields->size() != 7 || !Parse((*fields)[0], row.accountId) || !Parse((*fields)[1], row.score) ||
        !Parse((*fields)[2], row.totalTime) || !Parse((*fields)[3], row.lastAnswer) ||
        !Parse((*fields)[4], row.lastAnswerTime) || !Parse((*fields)[5], row.round))
        return std::nullopt;
    row.name = (*fields)[6];
    return row;
}

std::string EncodeSettlement(const Settlement& settlement)
{
    std::vector<std::string> rows;
    for (const Standing& row : settlement.best)
        rows.push_back(EncodeStanding(row));
    return Pack({std::to_string(settlement.game), std::to_string(settlement.number),
                 std::to_string(settlement.answered), std::to_string(settlement.right), Pack(rows)});
}

std::optional<Settlement> DecodeSettlement(std::string_view text)
{
    const auto fields = Unpack(text);
    Settlement settlement;
    if (!fields || fields->size() != 5 || !Parse((*fields)[0], settlement.game) ||
        !Parse((*fields)[1], settlement.number) || !Parse((*fields)[2], settlement.answered) ||
        !Parse((*fields)[3], settlement.right))
        return std::nullopt;
    auto best = DecodeList<Standing>((*fields)[4], DecodeStanding);
    if (!best)
        return std::nullopt;
    settlement.best = std::move(*best);
    return settlement;
}

std::string EncodeQuestions(const std::vector<StoredQuestion>& questions)
{
    std::vector<std::string> records;
    for (const StoredQuestion& q : questions)
        records.push_back(Pack({std::to_string(q.id), q.category, q.question, q.answers[0], q.answers[1], q.answers[2],
                                q.answers[3], q.answers[4], std::to_string(q.correct)}));
    return Pack(records);
}

std::vector<StoredQuestion> DecodeQuestions(std::string_view text)
{
    return DecodeList<StoredQuestion>(
               text,
               [](std::string_view record) -> std::optional<StoredQuestion> {
                   const auto fields = Unpack(record);
                   StoredQuestion q;
                   if (!fields || fields->size() != 9 || !Parse((*fields)[0], q.id) || !Parse((*fields)[8], q.correct))
                       return std::nullopt;
                   q.category = (*fields)[1];
                   q.question = (*fields)[2];
                   for (std::size_t i = 0; i < q.answers.size(); ++i)
                       q.answers[i] = (*fields)[3 + i];
                   return q;
               })
        .value_or(std::vector<StoredQuestion>());
}

std::string EncodeFigures(const std::vector<AskedQuestion>& figures)
{
    std::vector<std::string> records;
    for (const AskedQuestion& f : figures)
        records.push_back(Pack({std::to_string(f.questionId), std::to_string(f.answered), std::to_string(f.right)}));
    return Pack(records);
}

std::vector<AskedQuestion> DecodeFigures(std::string_view text)
{
    return DecodeList<AskedQuestion>(text,
                                     [](std::string_view record) -> std::optional<AskedQuestion> {
                                         const auto fields = Unpack(record);
                                         AskedQuestion f;
                                         if (!fields || fields->size() != 3 || !Parse((*fields)[0], f.questionId) ||
                                             !Parse((*fields)[1], f.answered) || !Parse((*fields)[2], f.right))
                                             return std::nullopt;
                                         return f;
                                     })
        .value_or(std::vector<AskedQuestion>());
}

std::string EncodeRecord(const GameRecord& record)
{
    std::vector<std::string> results;
    for (const GameResult& result : record.results)
        results.push_back(
            Pack({std::to_string(result.accountId), std::to_string(result.score), Real(result.totalTime)}));
    return Pack({record.playedOn, record.finishedAt, std::to_string(record.questions), Pack(results),
                 EncodeFigures(record.asked), record.key});
}

std::optional<GameRecord> DecodeRecord(std::string_view text)
{
    const auto fields = Unpack(text);
    GameRecord record;
    if (!fields || fields->size() != 6 || !Parse((*fields)[2], record.questions))
        return std::nullopt;
    auto results = DecodeList<GameResult>((*fields)[3], [](std::string_view text) -> std::optional<GameResult> {
        const auto f = Unpack(text);
        GameResult result;
        if (!f || f->size() != 3 || !Parse((*f)[0], result.accountId) || !Parse((*f)[1], result.score) ||
            !Parse((*f)[2], result.totalTime))
            return std::nullopt;
        return result;
    });
    if (!results)
        return std::nullopt;
    record.playedOn = (*fields)[0];
    record.finishedAt = (*fields)[1];
    record.results = std::move(*results);
    record.asked = DecodeFigures((*fields)[4]);
    record.key = (*fields)[5];
    return record;
}

std::pair<std::string, std::string> EncodeEvent(const GameEvent& event)
{
    using Encoded = std::pair<std::string, std::string>;
    return std::visit(
        Overloaded{
            [](const GameBegins& e) {
                return Encoded{"begins", Pack({std::to_string(e.game), std::to_string(e.questions)})};
            },
            [](const QuestionAsked& e) {
                return Encoded{"question",
                               Pack({std::to_string(e.game), std::to_string(e.questionId), wire::Encode(e.question)})};
            },
            [](const TopTenRanked& e) {
                return Encoded{"topten",
                               Pack({std::to_string(e.game), std::to_string(e.number), wire::Encode(e.table)})};
            },
            [](const WinnerNamed& e) {
                return Encoded{"winner", Pack({std::to_string(e.game),
                                               wire::Encode(wire::to_client::EndGame{e.winner, e.score})})};
            },
        },
        event);
}

std::optional<GameEvent> DecodeEvent(std::string_view type, std::string_view body)
{
    const auto fields = Unpack(body);
    if (!fields)
        return std::nullopt;
    const std::vector<std::string>& f = *fields;
    std::int64_t game = 0;
    if (f.empty() || !Parse(f[0], game))
        return std::nullopt;
    if (type == "begins") {
        GameBegins e{game, 0};
        if (f.size() != 2 || !Parse(f[1], e.questions))
            return std::nullopt;
        return e;
    }
    if (type == "question") {
        QuestionAsked e{game, 0, {}};
        auto question = f.size() == 3 ? DecodeMessage<wire::to_client::Question>(f[2]) : std::nullopt;
        if (!question || !Parse(f[1], e.questionId))
            return std::nullopt;
        e.question = std::move(*question);
        return e;
    }
    if (type == "topten") {
        TopTenRanked e{game, 0, {}};
        auto table = f.size() == 3 ? DecodeMessage<wire::to_client::TopTen>(f[2]) : std::nullopt;
        if (!table || !Parse(f[1], e.number))
            return std::nullopt;
        e.table = std::move(*table);
        return e;
    }
    if (type == "winner") {
        const auto end = f.size() == 2 ? DecodeMessage<wire::to_client::EndGame>(f[1]) : std::nullopt;
        if (!end)
            return std::nullopt;
        return WinnerNamed{game, end->winner, end->winnerScore};
    }
    return std::nullopt;
}

}  // namespace server::cluster
