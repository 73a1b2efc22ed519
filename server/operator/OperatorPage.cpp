#include "server/operator/OperatorPage.h"

#include <httplib.h>

#include <algorithm>
#include <map>
#include <stdexcept>

#include "wire/Protocol.h"
#include "server/EmbeddedFiles.h"
#include "server/HallOfFame.h"
#include "server/LocalDate.h"
#include "server/QuestionBank.h"
#include "server/operator/JsonWriter.h"

namespace server {
namespace {

constexpr const char* kJson = "application/json; charset=utf-8";
constexpr const char* kPageFolder = "server/operator/page/";

// A request that is refused with this HTTP status, for the reason given.
class Refusal : public std::runtime_error {
public:
    Refusal(int status, const std::string& why) : std::runtime_error(why), status(status) {}
    int status;
};

OperatorAccess::Request AccessOf(const httplib::Request& request)
{
    return {request.remote_addr,
            request.get_header_value("Host"),
            request.get_header_value("Origin"),
            request.get_header_value("Referer"),
            request.get_header_value("Authorization"),
            request.get_header_value("Cookie"),
            request.get_param_value("form_token")};
}

// Nothing of the page may be framed by another, sniffed as another type, kept in a cache or
// run from elsewhere.
void Secure(httplib::Response& response)
{
    response.set_header("Content-Security-Policy",
                        "default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self'; "
                        "connect-src 'self'; form-action 'self'; frame-ancestors 'none'; base-uri 'none'");
    response.set_header("X-Content-Type-Options", "nosniff");
    response.set_header("X-Frame-Options", "DENY");
    response.set_header("Referrer-Policy", "same-origin");
    response.set_header("Cache-Control", "no-store");
}

void Answer(httplib::Response& response, int status, const std::string& json)
{
    Secure(response);
    response.status = status;
    response.set_content(json, kJson);
}

std::string Said(const char* key, const std::string& text)
{
    return JsonWriter().BeginObject().Member(key, text).EndObject().Text();
}

// Answers whatever work() throws as the page's client should read it.
template <class Work>
void Guarded(httplib::Response& response, EventLog& log, Work work)
{
    try {
        work();
    } catch (const Refusal& refusal) {
        Answer(response, refusal.status, Said("error", refusal.what()));
    } catch (const StoreUnavailable& error) {
        Answer(response, 503, Said("error", std::string("the store does not answer: ") + error.what()));
    } catch (const std::exception& error) {
        log.Write(std::string("error: the operator's page: ") + error.what());
        Answer(response, 500, Said("error", error.what()));
    }
}

std::int64_t QuestionId(const httplib::Request& request)
{
    const std::string text = request.get_param_value("id");
    if (text.empty() || text.size() > 18 ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        throw Refusal(400, "\"" + text.substr(0, 40) + "\" is not a question number");
    return std::stoll(text);
}

std::string Who(const httplib::Request& request) { return "the operator at " + request.remote_addr; }

void Answers(JsonWriter& json, const std::array<std::string, 5>& answers)
{
    json.Key("answers").BeginArray();
    for (const std::string& answer : answers)
        json.Value(answer);
    json.EndArray();
}

void HallRows(JsonWriter& json, const char* key, const std::vector<HallRow>& rows)
{
    json.Key(key).BeginArray();
    for (const HallRow& row : rows)
        json.BeginObject().Member("name", row.name).Member("score", row.score).Member("date", row.date).EndObject();
    json.EndArray();
}

}  // namespace

OperatorPage::OperatorPage(httplib::Server& routes, const LiveGame& live, std::unique_ptr<Store> store,
                           std::string token, EventLog& log)
    : live_(live), access_(std::move(token)), log_(log), store_(std::move(store))
{
    routes.Get("/", [this](const httplib::Request&, httplib::Response& response) {
        Asset("index.html", "text/html; charset=utf-8", response);
    });
    routes.Get("/page.css", [this](const httplib::Request&, httplib::Response& response) {
        Asset("page.css", "text/css; charset=utf-8", response);
    });
    routes.Get("/page.js", [this](const httplib::Request&, httplib::Response& response) {
        Asset("page.js", "text/javascript; charset=utf-8", response);
    });
    routes.Get("/favicon.ico", [](const httplib::Request&, httplib::Response& response) { response.status = 204; });
    routes.Get("/api/session", [this](const httplib::Request& request, httplib::Response& response) {
        Answer(response, 200, Session(request));
    });
    routes.Get("/api/live", [this](const httplib::Request& request, httplib::Response& response) {
        Read(request, response, &OperatorPage::Live);
    });
    routes.Get("/api/review", [this](const httplib::Request& request, httplib::Response& response) {
        Read(request, response, &OperatorPage::Review);
    });
    routes.Get("/api/bank", [this](const httplib::Request& request, httplib::Response& response) {
        Read(request, response, &OperatorPage::Bank);
    });
    routes.Get("/api/hall", [this](const httplib::Request& request, httplib::Response& response) {
        Read(request, response, &OperatorPage::Hall);
    });
    routes.Post("/login",
                [this](const httplib::Request& request, httplib::Response& response) { LogIn(request, response); });
    routes.Post("/logout",
                [this](const httplib::Request& request, httplib::Response& response) { LogOut(request, response); });
    routes.Post("/api/review/approve",
                [this](const httplib::Request& request, httplib::Response& response) { Approve(request, response); });
    routes.Post("/api/review/reject",
                [this](const httplib::Request& request, httplib::Response& response) { Reject(request, response); });
    routes.Post("/api/bank/retire",
                [this](const httplib::Request& request, httplib::Response& response) { Retire(request, response); });
}

template <class Work>
auto OperatorPage::WithStore(Work work)
{
    const std::lock_guard lock(storeMutex_);
    try {
        return work(*store_);
    } catch (const StoreUnavailable&) {
        return work(*store_);
    }
}

void OperatorPage::Asset(const std::string& name, const char* type, httplib::Response& response) const
{
    const auto file = EmbeddedFiles::Find(kPageFolder + name);
    if (!file) {
        response.status = 404;
        return;
    }
    Secure(response);
    response.set_content(std::string(*file), type);
}

void OperatorPage::Read(const httplib::Request& request, httplib::Response& response,
                        std::string (OperatorPage::*view)())
{
    Guarded(response, log_, [&] {
        if (const auto verdict = access_.MayRead(AccessOf(request)); !verdict)
            throw Refusal(verdict.status, verdict.why);
        Answer(response, 200, (this->*view)());
    });
}

template <class Work>
void OperatorPage::Change(const httplib::Request& request, httplib::Response& response, Work change)
{
    Guarded(response, log_, [&] {
        if (const auto verdict = access_.MayChange(AccessOf(request)); !verdict)
            throw Refusal(verdict.status, verdict.why);
        const std::string done = change();
        log_.Write(Who(request) + ": " + done);
        Answer(response, 200, Said("done", done));
    });
}

std::string OperatorPage::Session(const httplib::Request& request) const
{
    const OperatorAccess::Request access = AccessOf(request);
    const auto formToken = access_.FormToken(access);
    return JsonWriter()
        .BeginObject()
        .Member("operator", formToken.has_value())
        .Member("formToken", formToken.value_or(""))
        .Member("mayRead", static_cast<bool>(access_.MayRead(access)))
        .EndObject()
        .Text();
}

std::string OperatorPage::Live()
{
    const LiveGame::State state = live_.Read();
    JsonWriter json;
    json.BeginObject().Member("game", state.game).Member("questions", state.questions).Member("playing", state.playing);
    json.Key("question");
    if (const auto& question = state.question) {
        const double left = std::chrono::duration<double>(question->closesAt - LiveGame::Clock::now()).count();
        json.BeginObject()
            .Member("number", question->number)
            .Member("category", question->category)
            .Member("text", question->text);
        Answers(json, question->answers);
        json.Member("correct", question->correct)
            .Member("open", question->open)
            .Member("secondsLeft", question->open ? std::max(left, 0.0) : 0.0)
            .EndObject();
    } else {
        json.Null();
    }
    json.Key("topTen").BeginArray();
    for (const LiveGame::Row& row : state.topTen)
        json.BeginObject()
            .Member("name", row.name)
            .Member("score", row.score)
            .Member("totalTime", row.totalTime)
            .EndObject();
    json.EndArray().Key("lastWinner");
    if (const auto& winner = state.lastWinner)
        json.BeginObject()
            .Member("game", winner->game)
            .Member("name", winner->name)
            .Member("score", winner->score)
            .EndObject();
    else
        json.Null();
    std::int64_t online = 0;
    json.Key("nodes").BeginArray();
    for (const auto& [node, players] : state.players) {
        online += players;
        json.BeginObject().Member("node", node).Member("players", players).EndObject();
    }
    json.EndArray().Member("playersOnline", online).EndObject();
    return json.Text();
}

std::string OperatorPage::Review()
{
    const auto pending = WithStore([](Store& store) { return store.ListPending(); });
    JsonWriter json;
    json.BeginObject().Key("pending").BeginArray();
    for (const PendingQuestion& question : pending) {
        json.BeginObject()
            .Member("id", question.id)
            .Member("submittedBy", question.submittedBy)
            .Member("submittedAt", question.submittedAt)
            .Member("question", question.question);
        Answers(json, question.answers);
        json.Member("correct", question.correct).EndObject();
    }
    json.EndArray().EndObject();
    return json.Text();
}

std::string OperatorPage::Bank()
{
    const auto questions = WithStore([](Store& store) { return store.ListQuestions(); });
    struct Totals {
        std::int64_t questions = 0, retired = 0, asked = 0, answered = 0, right = 0;
    };
    std::map<std::string, Totals> categories;
    for (const std::string_view code : wire::kCategoryCodes)
        categories[std::string(code)];
    JsonWriter json;
    json.BeginObject().Key("questions").BeginArray();
    for (const QuestionFigures& question : questions) {
        Totals& totals = categories[question.category];
        ++totals.questions;
        totals.retired += question.retired;
        totals.asked += question.timesAsked > 0;
        totals.answered += question.answered;
        totals.right += question.right;
        json.BeginObject()
            .Member("id", question.id)
            .Member("category", question.category)
            .Member("question", question.question)
            .Member("plays", std::string(1, DifficultyMark(question.placed)))
            .Member("retired", question.retired)
            .Member("timesAsked", question.timesAsked)
            .Member("answered", question.answered)
            .Member("right", question.right)
            .EndObject();
    }
    json.EndArray().Key("categories").BeginArray();
    for (const auto& [code, totals] : categories)
        json.BeginObject()
            .Member("category", code)
            .Member("questions", totals.questions)
            .Member("retired", totals.retired)
            .Member("asked", totals.asked)
            .Member("answered", totals.answered)
            .Member("right", totals.right)
            .EndObject();
    json.EndArray().EndObject();
    return json.Text();
}

std::string OperatorPage::Hall()
{
    const auto rows = WithStore([days = LocalDate::DaysEndingWith(LocalDate::Today(), HallOfFame::kDays)](
                                    Store& store) { return store.LoadHallOfFame(days); });
    JsonWriter json;
    json.BeginObject();
    HallRows(json, "today", rows.today);
    HallRows(json, "lastDays", rows.lastDays);
    json.EndObject();
    return json.Text();
}

void OperatorPage::Approve(const httplib::Request& request, httplib::Response& response)
{
    Change(request, response, [&] {
        const std::int64_t id = QuestionId(request);
        const std::string category = request.get_param_value("category");
        if (!category.empty() && !QuestionBank::IsCategory(category))
            throw Refusal(400, "the category must be one of MOV, GEO, HIS, SPO, BUS, or none");
        WithStore([&](Store& store) {
            const auto pending = store.ListPending();
            if (std::none_of(pending.begin(), pending.end(), [id](const PendingQuestion& q) { return q.id == id; }))
                throw Refusal(404, "no question " + std::to_string(id) + " waits for review");
            if (const std::string why = store.Approve(id, category); !why.empty())
                throw Refusal(409, why);
        });
        return "question " + std::to_string(id) + " approved" +
               (category.empty() ? " without a category" : " as " + category) + "; it is played from the next game on";
    });
}

void OperatorPage::Reject(const httplib::Request& request, httplib::Response& response)
{
    Change(request, response, [&] {
        const std::int64_t id = QuestionId(request);
        WithStore([&](Store& store) {
            const auto pending = store.ListPending();
            if (std::none_of(pending.begin(), pending.end(), [id](const PendingQuestion& q) { return q.id == id; }))
                throw Refusal(404, "no question " + std::to_string(id) + " waits for review");
            if (const std::string why = store.Reject(id); !why.empty())
                throw Refusal(409, why);
        });
        return "question " + std::to_string(id) + " rejected";
    });
}

void OperatorPage::Retire(const httplib::Request& request, httplib::Response& response)
{
    Change(request, response, [&] {
        const std::int64_t id = QuestionId(request);
        WithStore([&](Store& store) {
            const auto questions = store.ListQuestions();
            if (std::none_of(questions.begin(), questions.end(), [id](const QuestionFigures& q) { return q.id == id; }))
                throw Refusal(404, "there is no approved question " + std::to_string(id));
            if (const std::string why = store.Retire(id); !why.empty())
                throw Refusal(409, why);
        });
        return "question " + std::to_string(id) + " retired: it is no longer drawn, and its figures stay";
    });
}

void OperatorPage::LogIn(const httplib::Request& request, httplib::Response& response)
{
    Guarded(response, log_, [&] {
        OperatorAccess::Verdict refused;
        const auto session = access_.LogIn(AccessOf(request), request.get_param_value("token"), refused);
        if (!session) {
            log_.Write("the operator's login refused from " + request.remote_addr + ": " + refused.why);
            throw Refusal(refused.status, refused.why);
        }
        log_.Write(Who(request) + " logged in");
        response.set_header(
            "Set-Cookie",
            std::string(OperatorAccess::kCookie) + "=" + session->cookie +
                "; Path=/; HttpOnly; SameSite=Strict; Max-Age=" +
                std::to_string(
                    std::chrono::duration_cast<std::chrono::seconds>(OperatorAccess::kSessionLifetime).count()));
        Answer(response, 200,
               JsonWriter()
                   .BeginObject()
                   .Member("operator", true)
                   .Member("formToken", session->formToken)
                   .Member("mayRead", true)
                   .EndObject()
                   .Text());
    });
}

void OperatorPage::LogOut(const httplib::Request& request, httplib::Response& response)
{
    Change(request, response, [&] {
        access_.LogOut(AccessOf(request));
        response.set_header("Set-Cookie",
                            std::string(OperatorAccess::kCookie) + "=; Path=/; HttpOnly; SameSite=Strict; Max-Age=0");
        return std::string("logged out");
    });
}

}  // namespace server
