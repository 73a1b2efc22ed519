#include <gtest/gtest.h>

#include <set>

#include "tests/server/support/Fixtures.h"
#include "tests/server/support/ServerProcess.h"
#include "tests/server/support/WireClient.h"

namespace {

using namespace server_test;

class Social : public testing::Test {
protected:
    void Start(int questions, const std::vector<std::string>& more = {})
    {
        PrepareStore(store, questions);
        auto options = FastGame(store, 3);
        options.insert(options.end(), more.begin(), more.end());
        server = std::make_unique<ServerProcess>(dir.Path("log"), options);
    }

    TempDir dir;
    const TestStore store{dir};
    std::unique_ptr<ServerProcess> server;
};

TEST_F(Social, MessagesGoToTheirRecipientWithTheSendersName)
{
    Start(20);
    WireClient cy, ann, bob;
    cy.Register({"cy", "pw"});
    ann.Register({"ann", "pw"});
    bob.Register({"bob", "pw"});

    ann.Send(wire::to_server::PlayerList{});
    EXPECT_EQ(ann.Await<wire::to_client::PlayMess>().players, (std::vector<std::string>{"bob", "cy"}));

    ann.Send(wire::to_server::SendMess{"bob", "hello, B\xF6rje"});
    EXPECT_EQ(bob.Await<wire::to_client::RecMess>().text, "ann: hello, B\xF6rje");
    ann.Send(wire::to_server::SendMess{"BOB", "names are not case-sensitive"});
    EXPECT_EQ(bob.Await<wire::to_client::RecMess>().text, "ann: names are not case-sensitive");

    ann.Send(wire::to_server::SendMess{"nobody", "hi"});
    EXPECT_EQ(ann.Await<wire::to_client::RecMess>().text, "nobody is not connected, so the message was not delivered.");

    // A flood is cut short, and the sender is told.
    for (int i = 0; i < 30; ++i)
        ann.Send(wire::to_server::SendMess{"cy", "spam " + std::to_string(i)});
    ann.Sync();
    EXPECT_EQ(ann.Await<wire::to_client::RecMess>().text,
              "Not sent to cy: too many messages at once, please wait a moment.");
    cy.Sync();
    int delivered = 0;
    for (wire::ToClient message; cy.Next(message, 0ms);)
        delivered += std::holds_alternative<wire::to_client::RecMess>(message);
    EXPECT_GE(delivered, 7);
    EXPECT_LT(delivered, 30);
}

TEST_F(Social, LongMessagesArriveWholeAndByteForByte)
{
    Start(20);
    WireClient ann, bob;
    ann.Register({"ann", "pw"});
    bob.Register({"bob", "pw"});
    for (const std::size_t length : {5000, 60000}) {
        std::string text(length, ' ');
        for (std::size_t i = 0; i < length; ++i)
            text[i] = static_cast<char>(1 + i % 255);
        ann.Send(wire::to_server::SendMess{"bob", text});
        EXPECT_EQ(bob.Await<wire::to_client::RecMess>().text, "ann: " + text) << length;
    }
    ann.Sync();
    for (wire::ToClient message; ann.Next(message, 0ms);)
        EXPECT_FALSE(std::holds_alternative<wire::to_client::RecMess>(message)) << "the sender is told nothing";
}

TEST_F(Social, ProfilesShowWhatWasRegistered)
{
    Start(20);
    WireClient cy, ann;
    cy.Register(
        {"cy", "pw", "Cy Clean", "Z\xFCrich", "Switzerland", "cy@example.org", "Owls", "Likes quizzes", "F", 41});
    ann.Register({"ann", "pw"});

    ann.Send(wire::to_server::SendProfile{"cy"});
    EXPECT_EQ(ann.Await<wire::to_client::RecProfile>(),
              (wire::to_client::RecProfile{"Switzerland", "Z\xFCrich", "cy@example.org", "Owls", "Likes quizzes", "F",
                                           41, 0, 0}));
    ann.Send(wire::to_server::SendProfile{"nobody"});
    EXPECT_EQ(ann.Await<wire::to_client::RecProfile>(), wire::to_client::RecProfile{});
}

// Answers that wait for the store and answers that do not come in the order they were asked
// for, also from one write of many requests.
TEST_F(Social, AnswersComeInTheOrderOfTheRequests)
{
    Start(20);
    WireClient cy, ann;
    cy.Register({"cy", "pw"});
    ann.Register({"ann", "pw"});
    using namespace wire::to_server;
    ann.SendBytes(wire::Encode(SendProfile{"cy"}) + wire::Encode(TopTen{}) + wire::Encode(Hall{}) +
                  wire::Encode(SendProfile{"nobody"}) + wire::Encode(PlayerList{}) + wire::Encode(Hall{}));
    std::vector<std::string> words;
    for (wire::ToClient message; words.size() < 6 && ann.Next(message, 10s);)
        if (!std::holds_alternative<wire::to_client::Question>(message) &&
            !std::holds_alternative<wire::to_client::EndGame>(message))
            words.emplace_back(wire::Word(message));
    EXPECT_EQ(words, (std::vector<std::string>{"RECPROFILE", "TOPTEN", "HALL", "RECPROFILE", "PLAYMESS", "HALL"}));
}

TEST_F(Social, SubmittedQuestionsArePlayedOnlyOnceApproved)
{
    Start(2, {"--game-pause-seconds", "3"});
    WireClient ann;
    ann.Register({"ann", "pw"});
    ann.Send(wire::to_server::NewQuestion{"Is this new?", "Yes", "No", "Maybe", std::string("Never"),
                                          std::string("Always"), 1});
    ann.Send(wire::to_server::NewQuestion{"Half done?", "Yes", "No", "None given", std::string("None given"),
                                          std::string("None given"), 2});
    EXPECT_TRUE(server->WaitForLog("question #3 from \"ann\" from 127.0.0.1:"));
    EXPECT_TRUE(server->WaitForLog("question #4 from \"ann\""));

    // The questions of the next game that starts, up to its winner.
    const auto playedTexts = [&] {
        std::set<std::string> texts;
        bool started = false;
        for (wire::ToClient message;
             ann.Next(message, 10s) && !(started && std::holds_alternative<wire::to_client::EndGame>(message));) {
            const auto* question = std::get_if<wire::to_client::Question>(&message);
            if (!question)
                continue;
            started = started || question->questionNumber == 1;
            if (started)
                texts.insert(question->question);
        }
        return texts;
    };
    EXPECT_EQ(playedTexts(), (std::set<std::string>{"Question 1?", "Question 2?"}));

    const CommandResult listed = ServerProcess::Run({"review", "--store", store.Url()});
    EXPECT_EQ(listed.status, 0) << listed.err;
    EXPECT_NE(listed.out.find("#3  from ann  at "), std::string::npos) << listed.out;
    EXPECT_NE(listed.out.find("  Is this new?\n  * 1. Yes\n    2. No\n"), std::string::npos) << listed.out;
    EXPECT_NE(listed.out.find("2 questions wait for review"), std::string::npos) << listed.out;

    const CommandResult halfDone = ServerProcess::Run({"review", "approve", "4", "GEO", "--store", store.Url()});
    EXPECT_EQ(halfDone.status, 1);
    EXPECT_EQ(halfDone.err, "vantix-server: question 4 not approved: answer 3 was left empty\n");
    EXPECT_EQ(ServerProcess::Run({"review", "reject", "4", "--store", store.Url()}).out, "question 4 rejected\n");
    const CommandResult approved = ServerProcess::Run({"review", "approve", "3", "GEO", "--store", store.Url()});
    EXPECT_EQ(approved.status, 0) << approved.err;
    EXPECT_EQ(approved.out, "question 3 approved; it is played from the next game on\n");

    EXPECT_EQ(playedTexts(), (std::set<std::string>{"Question 1?", "Question 2?", "Is this new?"}));
}

}  // namespace
