#include "server/QuestionBank.h"

#include <algorithm>

#include "wire/Cp1252.h"
#include "wire/Protocol.h"

namespace server {
namespace {

std::string_view Trim(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\r'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

std::vector<std::string_view> SplitTabs(std::string_view line)
{
    std::vector<std::string_view> columns;
    for (std::size_t start = 0;;) {
        const std::size_t tab = line.find('\t', start);
        columns.push_back(
            Trim(line.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start)));
        if (tab == std::string_view::npos)
            return columns;
        start = tab + 1;
    }
}

// Why a field cannot travel as it is, or empty when it can.
std::string FieldProblem(std::string_view field, const char* name, std::size_t maxLength)
{
    if (field.empty())
        return std::string(name) + " is empty";
    const std::string wire = cp1252::FromUtf8(field);
    if (cp1252::ToUtf8(wire) != field)
        return std::string(name) + " has a character outside Windows-1252";
    if (wire.size() > maxLength)
        return std::string(name) + " is longer than " + std::to_string(maxLength) + " characters";
    return {};
}

}  // namespace

char DifficultyMark(Difficulty difficulty) { return "EMH"[static_cast<int>(difficulty)]; }

std::optional<Difficulty> DifficultyFromMark(std::string_view mark)
{
    for (const Difficulty difficulty : {Difficulty::Easy, Difficulty::Medium, Difficulty::Hard})
        if (mark.size() == 1 && mark[0] == DifficultyMark(difficulty))
            return difficulty;
    return std::nullopt;
}

bool QuestionBank::IsCategory(std::string_view code)
{
    return std::ranges::find(wire::kCategoryCodes, code) != wire::kCategoryCodes.end();
}

ParsedBank QuestionBank::Parse(std::string_view text)
{
    static const char* const kNames[] = {"the question",   "the correct answer", "wrong answer 1",
                                         "wrong answer 2", "wrong answer 3",     "wrong answer 4"};
    ParsedBank bank;
    int lineNumber = 0;
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        const std::string_view line = text.substr(start, end - start);
        start = end + 1;
        ++lineNumber;
        if (Trim(line).empty() || line.front() == '#')
            continue;

        const auto columns = SplitTabs(line);
        const auto problem = [&](std::string reason) { bank.problems.push_back({lineNumber, std::move(reason)}); };
        if (columns.size() != 7 && columns.size() != 8) {
            problem("expected 7 or 8 tab-separated fields, found " + std::to_string(columns.size()));
            continue;
        }
        if (!IsCategory(columns[0])) {
            problem("unknown category \"" + std::string(columns[0]) + "\"");
            continue;
        }
        const auto difficulty = columns.size() == 8 ? DifficultyFromMark(columns[7]) : Difficulty::Medium;
        if (!difficulty) {
            problem("unknown difficulty \"" + std::string(columns[7]) + "\", not E, M or H");
            continue;
        }
        std::string reason;
        for (std::size_t i = 1; i < 7 && reason.empty(); ++i)
            reason = FieldProblem(columns[i], kNames[i - 1], i == 1 ? kMaxQuestionLength : kMaxAnswerLength);
        for (std::size_t i = 2; i < 7 && reason.empty(); ++i)
            for (std::size_t j = i + 1; j < 7 && reason.empty(); ++j)
                if (columns[i] == columns[j])
                    reason = std::string("two answers are the same: \"") + std::string(columns[i]) + "\"";
        if (!reason.empty()) {
            problem(reason);
            continue;
        }
        bank.questions.push_back(
            {std::string(columns[0]),
             std::string(columns[1]),
             std::string(columns[2]),
             {std::string(columns[3]), std::string(columns[4]), std::string(columns[5]), std::string(columns[6])},
             *difficulty,
             lineNumber});
    }
    return bank;
}

}  // namespace server
