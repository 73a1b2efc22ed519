// The operator's page over HTTP, as a browser or a script on this machine meets it: the views'
// data, the token file, and the rules for changes (the operator's token, the page's own
// origin, the form token), with what the store holds after each request.
#include <gtest/gtest.h>

#include <httplib.h>
#include <sys/stat.h>

#include <memory>
#include <regex>

#include "tests/server/support/Fixtures.h"
#include "tests/server/support/ServerProcess.h"
#include "tests/server/support/WireClient.h"

namespace {

using namespace server_test;

constexpr std::uint16_t kStatusPort = 8080;
const std::string kOrigin = "http://127.0.0.1:8080";
const char* const kForm = "application/x-www-form-urlencoded";

struct Reply {
    int status = 0;
    std::string body;
    httplib::Headers headers;
};

std::string Header(const httplib::Headers& headers, const std::string& name)
{
    const auto found = headers.find(name);
    return found == headers.end() ? "" : found->second;
}

Reply Ask(const std::string& method, const std::string& path, const httplib::Headers& headers = {},
          const std::string& body = "")
{
    httplib::Client client("127.0.0.1", kStatusPort);
    const auto response =
        method == "GET" ? client.Get(path.c_str(), headers) : client.Post(path.c_str(), headers, body, kForm);
    if (!response)
        return {0, "no answer", {}};
    return {response->status, response->body, response->headers};
}

class OperatorPage : public testing::Test {
protected:
    void SetUp() override { PrepareStore(store, 5); }

    void Start(const std::vector<std::string>& more = {})
    {
        std::vector<std::string> options = FastGame(store, 3);
        options.insert(options.end(),
                       {"--status-port", std::to_string(kStatusPort), "--operator-token-file", tokenFile});
        options.insert(options.end(), more.begin(), more.end());
        server = std::make_unique<ServerProcess>(dir.Path("log"), options);
        token = ReadFile(tokenFile);
        token.pop_back();  // its line's end
    }

    // A question that a player submits over the wire; its id once it waits for review.
    std::string Submit(WireClient& player, const std::string& text)
    {
        player.Send(wire::to_server::NewQuestion{text, "Ay", "Bee", "Sea", std::string("Dee"), std::string("Ee"), 3});
        EXPECT_TRUE(server->WaitForLog("waits for review"));
        return std::to_string(store.Count("SELECT id FROM questions WHERE question = '" + text + "'"));
    }

    std::int64_t Pending() const { return store.Count("SELECT count(*) FROM questions WHERE status = 'pending'"); }
    std::int64_t Retired() const { return store.Count("SELECT count(*) FROM questions WHERE retired_at IS NOT NULL"); }

    httplib::Headers Bearer() const { return {{"Authorization", "Bearer " + token}, {"Origin", kOrigin}}; }

    TempDir dir;
    const TestStore store{dir};
    const std::string tokenFile = dir.Path("token");
    std::unique_ptr<ServerProcess> server;
    std::string token;
};

TEST_F(OperatorPage, TheTokenIsMadeOnceReadableByItsOwnerAloneAndNeverShown)
{
    Start();
    struct stat status {};
    ASSERT_EQ(stat(tokenFile.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    EXPECT_EQ(token.size(), 64u);
    EXPECT_TRUE(server->WaitForLog("the operator's token is new, in " + tokenFile));
    // A login, right and wrong, shows the token nowhere.
    Ask("POST", "/login", {{"Origin", kOrigin}}, "token=" + token);
    Ask("POST", "/login", {{"Origin", kOrigin}}, "token=" + token.substr(1));
    const std::string page = Ask("GET", "/").body + Ask("GET", "/page.js").body + Ask("GET", "/api/session").body;
    server->Terminate();
    EXPECT_EQ(server->Log().find(token), std::string::npos) << server->Log();
    EXPECT_EQ(page.find(token), std::string::npos);

    const std::string first = token;
    Start();
    EXPECT_EQ(token, first) << "kept across a restart";
    EXPECT_TRUE(server->WaitForLog("the operator's token is in " + tokenFile));

    WriteFile(tokenFile, "short\n");
    const CommandResult refused = ServerProcess::Run(
        {"serve", "--store", store.Url(), "--status-port", "8080", "--operator-token-file", tokenFile});
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("is shorter than 16 characters"), std::string::npos) << refused.err;
}

TEST_F(OperatorPage, TheViewsShowTheGameTheQueueTheBankAndTheHallWithoutALoginOnThisMachine)
{
    Start();
    const Reply page = Ask("GET", "/");
    EXPECT_EQ(page.status, 200);
    EXPECT_NE(page.body.find("<script src=\"page.js\"></script>"), std::string::npos);
    EXPECT_NE(Header(page.headers, "Content-Security-Policy").find("frame-ancestors 'none'"), std::string::npos);
    EXPECT_EQ(Ask("GET", "/page.js").status, 200);

    WireClient ann;
    ann.Register({"ann", "pw"});
    const std::string id = Submit(ann, "Which <b>letter</b> \"comes\" third?");
    const auto question = ann.Await<wire::to_client::Question>(15s);
    const std::string live = Ask("GET", "/api/live").body;
    EXPECT_NE(live.find("\"text\":\"" + question.question + "\""), std::string::npos) << live;
    EXPECT_NE(live.find("\"correct\":" + std::to_string(question.correctAnswer)), std::string::npos) << live;
    EXPECT_NE(live.find("\"nodes\":[{\"node\":\"\",\"players\":1}],\"playersOnline\":1"), std::string::npos) << live;

    // A player's text arrives as the same text, never as markup.
    const std::string review = Ask("GET", "/api/review").body;
    EXPECT_NE(review.find("{\"id\":" + id + ",\"submittedBy\":\"ann\""), std::string::npos) << review;
    EXPECT_NE(
        review.find(
            R"("question":"Which \u003cb>letter\u003c/b> \"comes\" third?","answers":["Ay","Bee","Sea","Dee","Ee"],"correct":3)"),
        std::string::npos)
        << review;
    const std::string bank = Ask("GET", "/api/bank").body;
    EXPECT_NE(bank.find("{\"id\":1,\"category\":\"MOV\",\"question\":\"Question 1?\""), std::string::npos) << bank;
    EXPECT_NE(bank.find("{\"category\":\"GEO\",\"questions\":1,"), std::string::npos) << bank;
    EXPECT_EQ(Ask("GET", "/api/hall").body, "{\"today\":[],\"lastDays\":[]}");

    // A page of another site that points a name of its own at this machine reads nothing.
    const Reply rebound = Ask("GET", "/api/review", {{"Host", "quiz.example.net:8080"}});
    EXPECT_EQ(rebound.status, 401);
    EXPECT_EQ(
        Ask("GET", "/api/review", {{"Host", "quiz.example.net:8080"}, {"Authorization", "Bearer " + token}}).status,
        200);

    // Once the game is over, the top ten and the winner are the players'.
    ann.Await<wire::to_client::EndGame>(30s);
    const std::string after = Ask("GET", "/api/live").body;
    EXPECT_NE(after.find("\"lastWinner\":{\"game\":1,\"name\":\"ann\""), std::string::npos) << after;
    EXPECT_NE(after.find("\"topTen\":[{\"name\":\"ann\","), std::string::npos) << after;
}

TEST_F(OperatorPage, AChangeNeedsTheTokenAndTheFormOfThePageItself)
{
    Start();
    WireClient ann;
    ann.Register({"ann", "pw"});
    const std::string id = Submit(ann, "Who asks?");
    const std::string approve = "id=" + id + "&category=GEO";

    const Reply wrongLogin = Ask("POST", "/login", {{"Origin", kOrigin}}, "token=not-the-token");
    EXPECT_EQ(wrongLogin.status, 403);
    EXPECT_EQ(Ask("POST", "/login", {{"Origin", "http://quiz.example.net"}}, "token=" + token).status, 403);
    const Reply login = Ask("POST", "/login", {{"Origin", kOrigin}}, "token=" + token);
    ASSERT_EQ(login.status, 200) << login.body;
    const std::string setCookie = Header(login.headers, "Set-Cookie");
    EXPECT_NE(setCookie.find("; HttpOnly; SameSite=Strict"), std::string::npos) << setCookie;
    const std::string cookie = setCookie.substr(0, setCookie.find(';'));
    std::smatch formToken;
    ASSERT_TRUE(std::regex_search(login.body, formToken, std::regex("\"formToken\":\"([0-9a-f]+)\"")));
    const std::string form = approve + "&form_token=" + formToken[1].str();

    struct Case {
        const char* what;
        httplib::Headers headers;
        std::string body;
        int status;
    };
    const std::vector<Case> refused = {
        {"no token at all", {{"Origin", kOrigin}}, approve, 401},
        {"a wrong token", {{"Authorization", "Bearer " + token.substr(1) + "0"}}, approve, 401},
        {"an unknown session", {{"Origin", kOrigin}, {"Cookie", "vantix_operator=00ff"}}, form, 401},
        {"no form token", {{"Origin", kOrigin}, {"Cookie", cookie}}, approve, 403},
        {"another form token", {{"Origin", kOrigin}, {"Cookie", cookie}}, approve + "&form_token=" + token, 403},
        {"another site's page", {{"Origin", "http://quiz.example.net"}, {"Cookie", cookie}}, form, 403},
        {"another site's link", {{"Referer", "http://quiz.example.net/x"}, {"Cookie", cookie}}, form, 403},
        {"no origin with the cookie", {{"Cookie", cookie}}, form, 403},
        {"a sandboxed page", {{"Origin", "null"}, {"Cookie", cookie}}, form, 403},
        {"the token from another site",
         {{"Authorization", "Bearer " + token}, {"Origin", "http://quiz.example.net"}},
         approve,
         403},
    };
    for (const Case& request : refused) {
        const Reply reply = Ask("POST", "/api/review/approve", request.headers, request.body);
        EXPECT_EQ(reply.status, request.status) << request.what << ": " << reply.body;
        EXPECT_NE(reply.body.find("\"error\":"), std::string::npos) << request.what;
        EXPECT_EQ(Pending(), 1) << request.what;
    }

    // The page's own form, after a login; a script with the token in a header.
    const Reply approved = Ask("POST", "/api/review/approve", {{"Origin", kOrigin}, {"Cookie", cookie}}, form);
    EXPECT_EQ(approved.status, 200) << approved.body;
    EXPECT_EQ(store.Count("SELECT count(*) FROM questions WHERE id = " + id +
                          " AND status = 'approved' AND category = 'GEO'"),
              1);
    EXPECT_TRUE(server->WaitForLog("the operator at 127.0.0.1: question " + id + " approved as GEO"));
    const Reply retired = Ask("POST", "/api/bank/retire", {{"Authorization", "Bearer " + token}}, "id=2");
    EXPECT_EQ(retired.status, 200) << retired.body;
    EXPECT_EQ(Retired(), 1);

    // Logged out, the cookie is worth nothing.
    EXPECT_EQ(
        Ask("POST", "/logout", {{"Origin", kOrigin}, {"Cookie", cookie}}, "form_token=" + formToken[1].str()).status,
        200);
    EXPECT_EQ(Ask("POST", "/api/bank/retire", {{"Origin", kOrigin}, {"Cookie", cookie}},
                  "id=3&form_token=" + formToken[1].str())
                  .status,
              401);
    EXPECT_EQ(Retired(), 1);
}

TEST_F(OperatorPage, BadInputIsRefusedAndChangesNothing)
{
    Start();
    WireClient ann;
    ann.Register({"ann", "pw"});
    const std::string id = Submit(ann, "Is it bad?");
    ASSERT_EQ(Ask("POST", "/api/bank/retire", Bearer(), "id=4").status, 200);

    struct Case {
        const char* path;
        std::string body;
        int status;
        std::string error;  // in the answer; empty for any
    };
    const std::vector<Case> cases = {
        {"/api/review/approve", "id=999&category=GEO", 404, "no question 999 waits for review"},
        {"/api/review/approve", "id=1&category=GEO", 404, "no question 1 waits for review"},  // approved already
        {"/api/review/approve", "id=" + id + "&category=ART", 400, "the category must be one of"},
        {"/api/review/approve", "id=" + id + "&category=geo", 400, "the category must be one of"},
        {"/api/review/approve", "id=12abc&category=GEO", 400, "is not a question number"},
        {"/api/review/approve", "category=GEO", 400, "\\\"\\\" is not a question number"},
        {"/api/review/approve", "id=-1", 400, "is not a question number"},
        {"/api/review/approve", "id=99999999999999999999", 400, "is not a question number"},
        {"/api/review/reject", "id=999", 404, "no question 999 waits for review"},
        {"/api/bank/retire", "id=999", 404, "there is no approved question 999"},
        {"/api/bank/retire", "id=" + id, 404, "there is no approved question " + id},  // still pending
        {"/api/bank/retire", "id=4", 409, "retired already"},
        {"/api/review/approve", "id=" + id + "&category=GEO&padding=" + std::string(100'000, 'x'), 413, ""},
    };
    for (const Case& request : cases) {
        const Reply reply = Ask("POST", request.path, Bearer(), request.body);
        const std::string what = std::string(request.path) + " " + request.body.substr(0, 40);
        EXPECT_EQ(reply.status, request.status) << what << ": " << reply.body;
        if (!request.error.empty()) {
            EXPECT_NE(reply.body.find(request.error), std::string::npos) << what << ": " << reply.body;
        }
        EXPECT_EQ(Pending(), 1) << what;
        EXPECT_EQ(Retired(), 1) << what;
        EXPECT_EQ(store.Count("SELECT count(*) FROM questions WHERE status = 'approved'"), 5) << what;
    }
    const Reply rejected = Ask("POST", "/api/review/reject", Bearer(), "id=" + id);
    EXPECT_EQ(rejected.status, 200) << rejected.body;
    EXPECT_EQ(Pending(), 0);
}

}  // namespace
