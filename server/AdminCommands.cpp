#include "server/AdminCommands.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>

#include "server/QuestionBank.h"

namespace server {
namespace {

// The question number in text, or nothing when the text is not one.
std::optional<long long> QuestionNumber(const std::string& text)
{
    char* end = nullptr;
    errno = 0;
    const long long id = std::strtoll(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || errno != 0)
        return std::nullopt;
    return id;
}

std::string Percent(std::int64_t part, std::int64_t whole)
{
    return whole == 0
               ? "-"
               : std::to_string(std::llround(100.0 * static_cast<double>(part) / static_cast<double>(whole))) + "%";
}

}  // namespace

int AdminCommands::Import(Store& store, const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        std::fprintf(err_, "vantix-server: cannot read %s\n", path.c_str());
        return 1;
    }
    std::ostringstream text;
    text << file.rdbuf();
    const ParsedBank bank = QuestionBank::Parse(text.str());
    for (const BankProblem& problem : bank.problems)
        std::fprintf(err_, "%s:%d: %s\n", path.c_str(), problem.line, problem.reason.c_str());
    if (!bank.problems.empty()) {
        std::fprintf(err_, "vantix-server: nothing imported; %zu lines need fixing\n", bank.problems.size());
        return 1;
    }
    const ImportCounts counts = store.ImportQuestions(bank.questions);
    std::fprintf(out_, "imported %d questions, changed the difficulty of %d, skipped %d already stored\n", counts.added,
                 counts.remarked, counts.duplicates);
    return 0;
}

int AdminCommands::Review(Store& store, const std::vector<std::string>& arguments)
{
    if (arguments.empty()) {
        const auto pending = store.ListPending();
        for (const PendingQuestion& question : pending) {
            std::fprintf(out_, "#%lld  from %s  at %s\n  %s\n", static_cast<long long>(question.id),
                         question.submittedBy.c_str(), question.submittedAt.c_str(), question.question.c_str());
            for (int i = 0; i < 5; ++i)
                std::fprintf(out_, "  %c %d. %s\n", i + 1 == question.correct ? '*' : ' ', i + 1,
                             question.answers[static_cast<std::size_t>(i)].c_str());
            if (question.correct < 1 || question.correct > 5)
                std::fprintf(out_, "  (correct answer given as %d)\n", question.correct);
        }
        std::fprintf(out_, "%zu questions wait for review\n", pending.size());
        return 0;
    }
    const auto id = QuestionNumber(arguments[1]);
    if (!id) {
        std::fprintf(err_, "vantix-server: \"%s\" is not a question number\n", arguments[1].c_str());
        return 2;
    }
    const bool approve = arguments[0] == "approve";
    const std::string problem =
        approve ? store.Approve(*id, arguments.size() > 2 ? arguments[2] : std::string()) : store.Reject(*id);
    if (!problem.empty()) {
        std::fprintf(err_, "vantix-server: question %lld not %s: %s\n", *id, approve ? "approved" : "rejected",
                     problem.c_str());
        return 1;
    }
    std::fprintf(out_, "question %lld %s\n", *id,
                 approve ? "approved; it is played from the next game on" : "rejected");
    return 0;
}

int AdminCommands::Players(Store& store)
{
    const auto accounts = store.ListAccounts();
    std::fprintf(out_, "%-32s  %-20s  %5s  %7s  %s\n", "name", "country", "games", "average", "registered");
    for (const AccountSummary& account : accounts)
        std::fprintf(out_, "%-32s  %-20s  %5d  %7d  %s\n", account.name.c_str(), account.country.c_str(),
                     account.gamesPlayed, account.averageScore, account.createdAt.c_str());
    std::fprintf(out_, "%zu accounts\n", accounts.size());
    return 0;
}

int AdminCommands::Questions(Store& store, const std::vector<std::string>& arguments, const QuestionListing& listing)
{
    if (!arguments.empty()) {
        const auto id = QuestionNumber(arguments[1]);
        if (!id) {
            std::fprintf(err_, "vantix-server: \"%s\" is not a question number\n", arguments[1].c_str());
            return 2;
        }
        const std::string problem = store.Retire(*id);
        if (!problem.empty()) {
            std::fprintf(err_, "vantix-server: question %lld not retired: %s\n", *id, problem.c_str());
            return 1;
        }
        std::fprintf(out_, "question %lld retired: it is no longer drawn, and its figures stay\n", *id);
        return 0;
    }

    auto questions = store.ListQuestions();
    if (!listing.category.empty()) {
        const std::string category = listing.category == "none" ? "" : listing.category;
        std::erase_if(questions, [&](const QuestionFigures& question) { return question.category != category; });
    }
    // Lowest share first, those nobody answered yet last.
    const auto share = [](const QuestionFigures& question) {
        return question.answered == 0 ? 2.0
                                      : static_cast<double>(question.right) / static_cast<double>(question.answered);
    };
    if (listing.order == QuestionOrder::Share)
        std::ranges::stable_sort(questions, {}, share);
    else if (listing.order == QuestionOrder::Asked)
        std::ranges::stable_sort(questions, std::greater{}, &QuestionFigures::timesAsked);

    std::fprintf(out_, "%6s  %-3s  %4s  %5s  %5s  %6s  %8s  %5s  %5s  %s\n", "id", "cat", "mark", "plays", "asked",
                 "last", "answered", "right", "share", "question");
    std::size_t retired = 0;
    for (const QuestionFigures& question : questions) {
        retired += question.retired;
        std::fprintf(out_, "%6lld  %-3s  %4c  %5c  %5lld  %6s  %8lld  %5lld  %5s  %s%s\n",
                     static_cast<long long>(question.id), question.category.empty() ? "-" : question.category.c_str(),
                     DifficultyMark(question.written), DifficultyMark(question.placed),
                     static_cast<long long>(question.timesAsked),
                     question.lastDrawn == 0 ? "-" : std::to_string(question.lastDrawn).c_str(),
                     static_cast<long long>(question.answered), static_cast<long long>(question.right),
                     Percent(question.right, question.answered).c_str(), question.retired ? "(retired) " : "",
                     question.question.c_str());
    }
    std::fprintf(out_, "%zu questions, %zu of them retired\n", questions.size(), retired);
    return 0;
}

int AdminCommands::Copy(SqlStore& from, SqlStore& to)
{
    for (const TableCount& count : to.CopyFrom(from))
        std::fprintf(out_, "%-10s %12lld rows\n", count.table.c_str(), static_cast<long long>(count.rows));
    std::fprintf(out_, "copied; each table of the copy holds as many rows as the store it came from\n");
    return 0;
}

}  // namespace server
