#include "server/GameHost.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <numeric>
#include <utility>

#include "wire/Cp1252.h"
#include "server/LocalDate.h"

namespace server {
namespace {

std::chrono::steady_clock::duration Seconds(double seconds)
{
    return std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(seconds));
}

}  // namespace

GameHost::GameHost(asio::io_context& loop, const ServeSettings& timing, BackgroundWork& work, HallOfFame& hall,
                   EventLog& log, Outbox& outbox, Metrics& metrics)
    : timer_(loop),
      timing_(timing),
      // Client times are in countdown seconds; an accelerated game runs the same 30 of them faster.
      rules_(ScoreRules::kCountdownSeconds / timing.questionSeconds, timing.latencyAllowance),
      work_(work),
      hall_(hall),
      log_(log),
      outbox_(outbox),
      metrics_(metrics),
      random_(std::random_device{}())
{
    RankTopTen();
}

void GameHost::Join(Session& session)
{
    session.rosterIndex = roster_.size();
    roster_.push_back(&session);
    // The first game waits a pause too, so that friends who log in together all start at question 1.
    if (phase_ == Phase::Idle && !stopped_)
        StartGameIn(timing_.firstGamePauseSeconds >= 0 ? timing_.firstGamePauseSeconds : timing_.gamePauseSeconds);
}

void GameHost::Leave(Session& session)
{
    if (session.awaitsTopTen)
        std::erase(topTenWaiting_, &session);
    if (session.rosterIndex == Session::kNotListed)
        return;
    Session* last = roster_.back();
    roster_[session.rosterIndex] = last;
    last->rosterIndex = session.rosterIndex;
    roster_.pop_back();
    session.rosterIndex = Session::kNotListed;
}

void GameHost::Stop()
{
    stopped_ = true;
    timer_.cancel();
}

void GameHost::StartGameIn(double seconds)
{
    phase_ = Phase::Waiting;
    timer_.expires_after(Seconds(seconds));
    timer_.async_wait([this](const asio::error_code& ec) {
        if (!ec && !stopped_)
            StartGame();
    });
}

void GameHost::StartGame()
{
    if (roster_.empty()) {
        phase_ = Phase::Idle;
        return;
    }
    // The draw writes (each question remembers the draw that took it), so it waits in line
    // with the other writes, and the next draw sees this one's.
    phase_ = Phase::Drawing;
    work_.Write([count = timing_.questionsPerGame](Store& store) { return store.DrawQuestions(count); },
                [this](Outcome<std::vector<StoredQuestion>> drawn) {
                    if (stopped_)
                        return;
                    if (drawn.value) {
                        Play(std::move(*drawn.value));
                        return;
                    }
                    if (!drawn.unavailable)  // the store's own log tells when it does not answer
                        log_.Write("error: drawing questions: " + drawn.error);
                    DrawAgainLater();
                });
}

double GameHost::DrawAgainLater()
{
    const double retry = std::max(timing_.gamePauseSeconds, 1.0);
    if (roster_.empty())
        phase_ = Phase::Idle;
    else
        StartGameIn(retry);
    return retry;
}

void GameHost::Play(std::vector<StoredQuestion> questions)
{
    if (roster_.empty()) {
        phase_ = Phase::Idle;
        return;
    }
    questions_ = std::move(questions);
    if (questions_.empty()) {
        log_.Write("error: no approved questions to play; trying again in " + EventLog::Seconds(DrawAgainLater()));
        return;
    }
    ++gameNumber_;
    phase_ = Phase::Playing;
    asked_.clear();
    nextQuestion_ = 0;
    table_.Clear();
    RankTopTen();
    questionSentAt_ = Clock::now();
    log_.Write("game " + std::to_string(gameNumber_) + " started with " + std::to_string(roster_.size()) +
               " players, " + std::to_string(questions_.size()) + " questions");
    SendQuestion();
}

wire::to_client::Question GameHost::Prepare(const StoredQuestion& stored, int number)
{
    std::array<std::size_t, wire::kAnswerCount> order;
    std::iota(order.begin(), order.end(), 0);
    std::shuffle(order.begin(), order.end(), random_);
    wire::to_client::Question question;
    question.question = cp1252::FromUtf8(stored.question);
    const auto answers = wire::Answers(question);
    for (std::size_t position = 0; position < order.size(); ++position) {
        *answers[position] = cp1252::FromUtf8(stored.answers[order[position]]);
        if (static_cast<int>(order[position]) + 1 == stored.correct)
            question.correctAnswer = static_cast<int>(position) + 1;
    }
    question.questionNumber = number;
    question.category = stored.category;
    return question;
}

void GameHost::SendQuestion()
{
    const int number = static_cast<int>(++nextQuestion_);
    round_.Start(Prepare(questions_[nextQuestion_ - 1], number));
    // Counted before it leaves, so that no player has a question the figures do not count yet;
    // out next, the bookkeeping while the I/O threads send.
    ++metrics_.questionsSent;
    Broadcast(wire::Encode(round_.Question()));
    const Clock::time_point sentAt = Clock::now();
    // Each question is timed from the previous one, so that the schedule does not drift.
    if (number > 1)
        questionSentAt_ += Seconds(timing_.questionSeconds + timing_.settleSeconds);
    for (Session* session : roster_) {
        round_.Add(session->accountId, session->link.Id(), sentAt);
        table_.Row(session->accountId, session->name);
        if (number == 1)  // the client starts its game score afresh
            session->client.score = session->client.peekCost = 0;
    }
    // Settled once the last honest report can have arrived, so that the tables asked for in
    // the pause between questions already count this one.
    const double open = timing_.questionSeconds + std::min(timing_.latencyAllowance, timing_.settleSeconds);
    timer_.expires_at(questionSentAt_ + Seconds(open));
    timer_.async_wait([this](const asio::error_code& ec) {
        if (!ec && !stopped_)
            Settle();
    });
}

void GameHost::OnScore(Session& session, const wire::to_server::Score& score)
{
    const int answer = score.answer;
    // An unchanged answer is the report that precedes a peek, not a choice.
    if (!round_.Open() || answer < 1 || answer > wire::kAnswerCount || answer == score.previousAnswer)
        return;
    Choice* choice = round_.Find(session.accountId);
    if (!choice || choice->connectionId != session.link.Id())
        return;  // joined after the question went out

    const double sinceSent = std::chrono::duration<double>(Clock::now() - choice->sentAt).count();
    const double seconds = rules_.EffectiveSeconds(score.lastAnswerTime, sinceSent);
    const std::int64_t reportedPoints = score.score - (session.client.score - session.client.peekCost);
    const bool correct = answer == round_.Question().correctAnswer;
    round_.Choose(*choice, answer, seconds, ScoreRules::Award(correct, reportedPoints, seconds));
    session.client.answer = answer;
    session.client.answerPoints = reportedPoints;
}

void GameHost::OnPeek(Session& session)
{
    session.client.peekCost += ScoreRules::kPeekCost;
    if (phase_ == Phase::Playing)
        table_.Row(session.accountId, session.name).score -= ScoreRules::kPeekCost;
    const Choice* choice = round_.Find(session.accountId);
    const int same = choice ? round_.ChoseAnswer(choice->answer) : 0;
    session.link.Send(wire::Encode(wire::to_client::RecPeek{same, static_cast<std::int32_t>(round_.Players())}));
}

void GameHost::SendTopTen(Session& session)
{
    // In the question's last countdown second the table waits for the settlement that is about
    // to come, so that a player who asks as the question ends sees it counted: a client's
    // countdown takes its first step at its next tick, so it can end up to a second early.
    const double lastSecond =
        timing_.questionSeconds * (ScoreRules::kCountdownSeconds - 1) / ScoreRules::kCountdownSeconds;
    if (round_.Open() && Clock::now() >= questionSentAt_ + Seconds(lastSecond)) {
        if (!std::exchange(session.awaitsTopTen, true))
            topTenWaiting_.push_back(&session);
        return;
    }
    session.link.Send(topTen_);
}

void GameHost::RankTopTen()
{
    wire::to_client::TopTen message;
    for (const Standing* row : table_.Ranked(10))
        message.rows.push_back(
            {row->name, GameTable::WireScore(row->score), row->lastAnswer, row->totalTime, row->lastAnswerTime});
    topTen_ = std::make_shared<const std::string>(wire::Encode(message));
}

void GameHost::Settle()
{
    round_.Close();
    const int correct = round_.Question().correctAnswer;
    for (Session* session : roster_) {
        const Choice* choice = round_.Find(session->accountId);
        if (choice && choice->connectionId == session->link.Id() && session->client.answer == correct)
            session->client.score += session->client.answerPoints;
        session->client.answer = 0;
        session->client.answerPoints = 0;
    }
    // A player who chose nothing is left out of the question's figures: a wrong answer costs
    // nothing, so silence says that the player was away rather than that the question was hard.
    AskedQuestion& asked = asked_.emplace_back(AskedQuestion{questions_[nextQuestion_ - 1].id});
    for (const auto& [accountId, choice] : round_.Choices()) {
        Standing* row = table_.Find(accountId);
        row->score += choice.points;
        row->lastAnswer = choice.answer;
        row->lastAnswerTime = choice.answer ? choice.seconds : 0.0;
        if (choice.answer) {
            row->totalTime += choice.seconds;
            ++asked.answered;
            asked.right += choice.answer == correct;
        }
    }
    RankTopTen();
    for (Session* session : std::exchange(topTenWaiting_, {})) {
        session->awaitsTopTen = false;
        session->link.Send(topTen_);
    }
    timer_.expires_at(questionSentAt_ + Seconds(timing_.questionSeconds + timing_.settleSeconds));
    timer_.async_wait([this](const asio::error_code& ec) {
        if (ec || stopped_)
            return;
        if (nextQuestion_ < questions_.size())
            SendQuestion();
        else
            FinishGame();
    });
}

void GameHost::FinishGame()
{
    const auto ranked = table_.All();
    if (ranked.empty()) {
        NextGame();
        return;
    }
    phase_ = Phase::Recording;
    // Under a key of its own, so that a write tried again after a lost connection counts once.
    char key[33];
    std::snprintf(key, sizeof key, "%016llx%016llx", static_cast<unsigned long long>(random_()),
                  static_cast<unsigned long long>(random_()));
    GameRecord record{LocalDate::Today(), LocalDate::Timestamp(), static_cast<int>(questions_.size()), {}, asked_, key};
    for (const Standing* row : ranked)
        record.results.push_back({row->accountId, row->score, row->totalTime});
    struct Finished {
        std::string game;
        std::string winner;
        std::int32_t winnerScore;
        std::size_t players;
        bool announced = false;
    };
    const auto finished =
        std::make_shared<Finished>(Finished{"game " + std::to_string(gameNumber_), ranked.front()->name,
                                            GameTable::WireScore(ranked.front()->score), ranked.size()});
    const auto announce = [this, finished] {
        finished->announced = true;
        Broadcast(wire::Encode(wire::to_client::EndGame{finished->winner, finished->winnerScore}));
        NextGame();
    };
    const std::string winnerLine =
        "winner " + EventLog::Quoted(finished->winner) + " with " + std::to_string(finished->winnerScore);

    work_.Keep(
        record.results.size() + record.asked.size() + 1,
        [record = std::move(record)](Store& store) { return store.RecordGame(record); },
        [this, finished, announce, winnerLine] {
            if (stopped_)
                return;
            log_.Write(finished->game + " finished with " + std::to_string(finished->players) + " players, " +
                       winnerLine + "; its results wait for the store");
            announce();
        },
        [this, finished, announce, winnerLine](Outcome<std::int64_t> stored) {
            if (stopped_)
                return;
            if (!stored.value) {
                log_.Write("error: " + finished->game + " could not be stored" +
                           (finished->announced ? "" : ", so no winner is announced") + ": " + stored.error);
                if (!finished->announced)
                    NextGame();
                return;
            }
            hall_.Invalidate();
            if (finished->announced) {
                log_.Write(finished->game + " stored as #" + std::to_string(*stored.value));
                return;
            }
            log_.Write(finished->game + " finished with " + std::to_string(finished->players) +
                       " players, stored as #" + std::to_string(*stored.value) + "; " + winnerLine);
            announce();  // only a committed game is announced, while the store answers
        });
}

void GameHost::NextGame()
{
    if (roster_.empty())
        phase_ = Phase::Idle;
    else
        StartGameIn(timing_.gamePauseSeconds);
}

void GameHost::Broadcast(std::string bytes)
{
    std::vector<ConnectionId> ids;
    ids.reserve(roster_.size());
    for (const Session* session : roster_)
        ids.push_back(session->link.Id());
    outbox_.SendToEach(ids, std::make_shared<const std::string>(std::move(bytes)));
}

}  // namespace server
