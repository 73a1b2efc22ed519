#include "tests/server/NearDuplicates.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <iterator>
#include <unordered_map>
#include <unordered_set>

#include "wire/Cp1252.h"

namespace server_test {
namespace {

constexpr double kSameWords = 0.5;  // of the union's weight
constexpr std::size_t kFewestForASubject = 8;
constexpr std::size_t kShareForASubject = 50;  // a subject is named by at most one question in this many

// Words that carry no fact of their own. ("under", "after", "not" and the like do: one
// under par and one over par are two facts.)
bool IsSmallWord(const std::string& word)
{
    static const std::unordered_set<std::string> kWords = {
        "a",     "an",    "the",  "of",    "in",   "on",   "at",   "to",    "for",   "by",  "with", "from",
        "into",  "and",   "or",   "but",   "as",   "if",   "so",   "than",  "then",  "is",  "was",  "were",
        "are",   "be",    "been", "being", "do",   "does", "did",  "which", "what",  "who", "whom", "whose",
        "where", "when",  "how",  "many",  "much", "this", "that", "these", "those", "it",  "its",  "his",
        "her",   "their", "they", "he",    "she",  "him",  "them", "there", "here",  "s",   "t"};
    return kWords.count(word) != 0;
}

// Capitalised, but not a name.
bool IsCalendarWord(const std::string& word)
{
    static const std::unordered_set<std::string> kWords = {"january",  "february", "march",    "april",     "may",
                                                           "june",     "july",     "august",   "september", "october",
                                                           "november", "december", "monday",   "tuesday",   "wednesday",
                                                           "thursday", "friday",   "saturday", "sunday"};
    return kWords.count(word) != 0;
}

bool IsNumber(const std::string& word)
{
    return std::ranges::all_of(word, [](char c) { return std::isdigit(c); });
}

// The words of a text as written, in ASCII letters and digits (accents dropped), without "'s".
std::vector<std::string> Words(const std::string& utf8)
{
    static const char kFolded[] = "AAAAAAACEEEEIIIIDNOOOOO OUUUUYTsaaaaaaaceeeeiiiidnooooo ouuuuyty";
    const std::string text = cp1252::FromUtf8(utf8);
    std::vector<std::string> words(1);
    for (std::size_t i = 0; i < text.size(); ++i) {
        auto c = static_cast<unsigned char>(text[i]);
        if ((c == '\'' || c == 0x92) && i + 1 < text.size() && text[i + 1] == 's') {
            ++i;
            c = ' ';
        }
        if (c >= 0xC0)
            c = static_cast<unsigned char>(kFolded[c - 0xC0]);
        if (std::isalnum(c))
            words.back() += static_cast<char>(c);
        else if (!words.back().empty())
            words.emplace_back();
    }
    if (words.back().empty())
        words.pop_back();
    return words;
}

std::string Lower(std::string word)
{
    for (char& c : word)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return word;
}

// Plurals as their singular, roughly.
std::string Stem(std::string word)
{
    if (word.size() > 3 && word.back() == 's' && word[word.size() - 2] != 's' && !IsNumber(word))
        word.pop_back();
    return word;
}

using Tokens = std::vector<int>;  // sorted, each once

Tokens Union(const Tokens& a, const Tokens& b)
{
    Tokens both;
    std::ranges::set_union(a, b, std::back_inserter(both));
    return both;
}

Tokens Intersection(const Tokens& a, const Tokens& b)
{
    Tokens both;
    std::ranges::set_intersection(a, b, std::back_inserter(both));
    return both;
}

bool Includes(const Tokens& larger, const Tokens& smaller) { return std::ranges::includes(larger, smaller); }

// What the check reads of one question.
struct Fact {
    std::string text;      // its words but the small ones, in order
    Tokens questionWords;  // the same, each once
    Tokens answerWords;
    Tokens words;          // of the question and its answer
    Tokens questionNames;  // capitalised words and numbers
    Tokens names;          // and the answer's words
};

class Reader {
public:
    explicit Reader(const std::vector<server::BankQuestion>& bank)
    {
        for (const server::BankQuestion& question : bank)
            for (const std::string* text : {&question.question, &question.correct})
                for (const std::string& word : Words(*text))
                    if (std::ranges::all_of(word, [](char c) { return std::islower(static_cast<unsigned char>(c)); }))
                        writtenInLowerCase_.insert(word);
        for (const server::BankQuestion& question : bank)
            facts_.push_back(Read(question));
        for (const Fact& fact : facts_)
            for (const int token : fact.words)
                ++questionsWith_[static_cast<std::size_t>(token)];
    }

    const std::vector<Fact>& Facts() const { return facts_; }
    const std::string& Text(int token) const { return texts_[static_cast<std::size_t>(token)]; }
    std::size_t QuestionsWith(int token) const { return questionsWith_[static_cast<std::size_t>(token)]; }
    double Weight(int token) const
    {
        return std::log(static_cast<double>(facts_.size()) / static_cast<double>(QuestionsWith(token))) + 1.0;
    }
    double Share(const Tokens& shared, const Tokens& all) const
    {
        double part = 0.0, whole = 0.0;
        for (const int token : shared)
            part += Weight(token);
        for (const int token : all)
            whole += Weight(token);
        return whole == 0.0 ? 0.0 : part / whole;
    }

private:
    int Token(const std::string& text)
    {
        const auto [it, added] = tokens_.try_emplace(text, static_cast<int>(texts_.size()));
        if (added) {
            texts_.push_back(text);
            questionsWith_.push_back(0);
        }
        return it->second;
    }

    static Tokens Sorted(Tokens tokens)
    {
        std::ranges::sort(tokens);
        tokens.erase(std::unique(tokens.begin(), tokens.end()), tokens.end());
        return tokens;
    }

    Fact Read(const server::BankQuestion& question)
    {
        Fact fact;
        Tokens questionWords, questionNames, answerWords;
        const std::vector<std::string> words = Words(question.question);
        for (std::size_t i = 0; i < words.size(); ++i) {
            const std::string& written = words[i];
            const std::string word = Lower(written);
            if ((IsSmallWord(word) || word.size() < 2) && !IsNumber(word))
                continue;
            const int token = Token(Stem(word));
            fact.text += Text(token) + " ";
            questionWords.push_back(token);
            const bool capitalised =
                written != word || std::ranges::any_of(word, [](char c) { return std::isdigit(c); });
            // A question's first word is capitalised anyway: a name only if the bank never
            // writes it in lower case.
            const bool byPosition = i == 0 && written.substr(1) == word.substr(1) && writtenInLowerCase_.count(word);
            if (capitalised && !byPosition && !IsCalendarWord(word))
                questionNames.push_back(token);
        }
        for (const std::string& written : Words(question.correct)) {
            const std::string word = Lower(written);
            if (!IsSmallWord(word) || IsNumber(word))  // "Henry V" and "Henry VIII" differ
                answerWords.push_back(Token(Stem(word)));
        }
        if (answerWords.empty())
            answerWords.push_back(Token(Lower(question.correct)));
        fact.questionWords = Sorted(questionWords);
        fact.answerWords = Sorted(answerWords);
        fact.questionNames = Sorted(questionNames);
        fact.words = Union(fact.questionWords, fact.answerWords);
        fact.names = Union(fact.questionNames, fact.answerWords);
        return fact;
    }

    std::unordered_set<std::string> writtenInLowerCase_;
    std::unordered_map<std::string, int> tokens_;
    std::vector<std::string> texts_;
    std::vector<std::size_t> questionsWith_;
    std::vector<Fact> facts_;
};

std::string Percent(double share) { return std::to_string(static_cast<int>(std::lround(share * 100))) + "%"; }

}  // namespace

std::vector<DuplicatePair> NearDuplicates::Find(const std::vector<server::BankQuestion>& bank)
{
    const Reader reader(bank);
    const auto& facts = reader.Facts();
    const std::size_t subjectAtMost = std::max(kFewestForASubject, facts.size() / kShareForASubject);
    std::vector<DuplicatePair> pairs;
    for (std::size_t i = 0; i < facts.size(); ++i) {
        for (std::size_t j = i + 1; j < facts.size(); ++j) {
            const Fact& a = facts[i];
            const Fact& b = facts[j];
            if (a.text == b.text) {
                pairs.push_back({i, j, "the same text"});
                continue;
            }
            if (!Includes(a.names, b.names) && !Includes(b.names, a.names))
                continue;  // each names something the other does not
            if (a.answerWords == b.answerWords) {
                std::string subject;
                for (const int token : Intersection(a.questionNames, b.questionNames))
                    if (reader.QuestionsWith(token) <= subjectAtMost || IsNumber(reader.Text(token)))
                        subject += (subject.empty() ? "\"" : ", \"") + reader.Text(token) + "\"";
                const double share = reader.Share(Intersection(a.questionWords, b.questionWords),
                                                  Union(a.questionWords, b.questionWords));
                if (!subject.empty())
                    pairs.push_back({i, j, "the same answer about the same subject: " + subject});
                else if (share >= kSameWords)
                    pairs.push_back({i, j, "the same answer to the same words (" + Percent(share) + ")"});
                continue;
            }
            const double share = reader.Share(Intersection(a.words, b.words), Union(a.words, b.words));
            if (share >= kSameWords)
                pairs.push_back({i, j, "the same words, question and answer together (" + Percent(share) + ")"});
        }
    }
    return pairs;
}

}  // namespace server_test
