#include "server/GameHost.h"

#include <algorithm>
#include <utility>

#include "wire/Cp1252.h"

namespace server {
namespace {

std::chrono::steady_clock::duration Seconds(double seconds)
{
    return std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(seconds));
}

template <class... Handlers>
struct Overloaded : Handlers... {
    using Handlers::operator()...;
};
template <class... Handlers>
Overloaded(Handlers...) -> Overloaded<Handlers...>;

}  // namespace

GameHost::GameHost(asio::io_context& loop, const ServeSettings& timing, HallOfFame& hall, Outbox& outbox,
                   Metrics& metrics, GameRoom& room)
    : timer_(loop),
      timing_(timing),
      // Client times are in countdown seconds; an accelerated game runs the same 30 of them faster.
      rules_(ScoreRules::kCountdownSeconds / timing.questionSeconds, timing.latencyAllowance),
      hall_(hall),
      outbox_(outbox),
      metrics_(metrics),
      room_(room),
      topTen_(std::make_shared<const std::string>(wire::Encode(wire::to_client::TopTen{})))
{
}

void GameHost::Join(Session& session)
{
    session.rosterIndex = roster_.size();
    roster_.push_back(&session);
    metrics_.live.PlayersHere(static_cast<std::int64_t>(roster_.size()));
    // A player who played this game on another node (one that failed) keeps the score it had there.
    if (playing_)
        room_.Restore(game_, session.accountId, [this, game = game_](std::optional<Standing> row) {
            // Unless a settlement here has counted the player since.
            const Standing* here = row ? table_.Find(row->accountId) : nullptr;
            if (row && playing_ && game == game_ && (!here || here->round < row->round))
                table_.Row(row->accountId, row->name) = *row;
        });
    room_.Joined();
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
    metrics_.live.PlayersHere(static_cast<std::int64_t>(roster_.size()));
}

void GameHost::Stop()
{
    stopped_ = true;
    timer_.cancel();
}

void GameHost::On(const GameEvent& event)
{
    if (stopped_)
        return;
    std::visit(Overloaded{[this](const GameBegins& begins) { Begin(begins); },
                          [this](const QuestionAsked& asked) { Ask(asked); },
                          [this](const TopTenRanked& ranked) { Ranked(ranked); },
                          [this](const WinnerNamed& winner) { Winner(winner); }},
               event);
}

void GameHost::Begin(const GameBegins& begins)
{
    if (round_.Open())
        Settle();
    game_ = begins.game;
    playing_ = true;
    table_.Clear();
    topTen_ = std::make_shared<const std::string>(wire::Encode(wire::to_client::TopTen{}));
    metrics_.live.Begin(game_, begins.questions);
}

void GameHost::Ask(const QuestionAsked& asked)
{
    if (round_.Open())  // the clock has gone on without this node's settlement
        Settle();
    if (asked.game != game_)  // a node that joins a cluster in the middle of a game
        Begin(GameBegins{asked.game, 0});
    const int number = asked.question.questionNumber;
    questionId_ = asked.questionId;
    round_.Start(asked.question);
    // Counted before it leaves, so that no player has a question the figures do not count yet;
    // out next, the bookkeeping while the I/O threads send.
    ++metrics_.questionsSent;
    Broadcast(wire::Encode(round_.Question()));
    sentAt_ = Clock::now();
    ShowAsked();
    for (Session* session : roster_) {
        round_.Add(session->accountId, session->link.Id(), sentAt_);
        table_.Row(session->accountId, session->name);
        if (number == 1)  // the client starts its game score afresh
            session->client.score = session->client.peekCost = 0;
    }
    // Settled once the last honest report can have arrived, so that the tables asked for in
    // the pause between questions already count this one.
    const double open = timing_.questionSeconds + std::min(timing_.latencyAllowance, timing_.settleSeconds);
    timer_.expires_at(sentAt_ + Seconds(open));
    timer_.async_wait([this](const asio::error_code& ec) {
        if (!ec && !stopped_ && round_.Open())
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

AnswerCounts GameHost::Counts() const
{
    AnswerCounts counts{static_cast<int>(round_.Players())};
    for (int answer = 1; answer <= wire::kAnswerCount; ++answer)
        counts[static_cast<std::size_t>(answer)] = round_.ChoseAnswer(answer);
    return counts;
}

void GameHost::OnPeek(Session& session)
{
    session.client.peekCost += ScoreRules::kPeekCost;
    if (playing_) {
        table_.Row(session.accountId, session.name).score -= ScoreRules::kPeekCost;
        table_.Changed(session.accountId);
    }
    // Everybody's answers, on every node.
    const AnswerCounts others = room_.OthersCounts();
    const Choice* choice = round_.Find(session.accountId);
    const int answer = choice ? choice->answer : 0;
    const int same = answer ? round_.ChoseAnswer(answer) + others[static_cast<std::size_t>(answer)] : 0;
    const int players = static_cast<int>(round_.Players()) + others[0];
    session.link.Send(wire::Encode(wire::to_client::RecPeek{same, players}));
}

void GameHost::SendTopTen(Session& session)
{
    // In the question's last countdown second the table waits for the settlement that is about
    // to come, so that a player who asks as the question ends sees it counted: a client's
    // countdown takes its first step at its next tick, so it can end up to a second early.
    const double lastSecond =
        timing_.questionSeconds * (ScoreRules::kCountdownSeconds - 1) / ScoreRules::kCountdownSeconds;
    if ((round_.Open() && Clock::now() >= sentAt_ + Seconds(lastSecond)) || awaitingTopTen_) {
        if (!std::exchange(session.awaitsTopTen, true))
            topTenWaiting_.push_back(&session);
        return;
    }
    session.link.Send(topTen_);
}

void GameHost::Settle()
{
    round_.Close();
    metrics_.live.Settle();
    const int correct = round_.Question().correctAnswer;
    const int number = round_.Question().questionNumber;
    for (Session* session : roster_) {
        const Choice* choice = round_.Find(session->accountId);
        if (choice && choice->connectionId == session->link.Id() && session->client.answer == correct)
            session->client.score += session->client.answerPoints;
        session->client.answer = 0;
        session->client.answerPoints = 0;
    }
    // A player who chose nothing is left out of the question's figures: a wrong answer costs
    // nothing, so silence says that the player was away rather than that the question was hard.
    Settlement settlement{game_, number, {}, 0, 0};
    for (const auto& [accountId, choice] : round_.Choices()) {
        Standing* row = table_.Find(accountId);
        row->score += choice.points;
        row->lastAnswer = choice.answer;
        row->lastAnswerTime = choice.answer ? choice.seconds : 0.0;
        row->round = number;
        table_.Changed(accountId);
        if (choice.answer) {
            row->totalTime += choice.seconds;
            ++settlement.answered;
            settlement.right += choice.answer == correct;
        }
    }
    for (const Standing* row : table_.Ranked(10))
        settlement.best.push_back(*row);
    awaitingTopTen_ = true;
    settledAt_ = Clock::now();
    // The scores first, so that a clock that has every settlement finds every score.
    room_.Checkpoint(game_, table_.TakeChanged());
    room_.Report(settlement);
}

void GameHost::Ranked(const TopTenRanked& ranked)
{
    if (ranked.game != game_)
        return;
    topTen_ = std::make_shared<const std::string>(wire::Encode(ranked.table));
    std::vector<LiveGame::Row> rows;
    for (const wire::TopTenRow& row : ranked.table.rows)
        rows.push_back({cp1252::ToUtf8(row.player), row.score, row.totalTime});
    metrics_.live.Rank(std::move(rows));
    if (std::exchange(awaitingTopTen_, false))
        metrics_.TopTenDelay(std::chrono::duration<double>(Clock::now() - settledAt_).count());
    for (Session* session : std::exchange(topTenWaiting_, {})) {
        session->awaitsTopTen = false;
        session->link.Send(topTen_);
    }
}

void GameHost::Winner(const WinnerNamed& winner)
{
    playing_ = false;
    hall_.Invalidate();
    metrics_.live.Win({winner.game, cp1252::ToUtf8(winner.winner), winner.score});
    Broadcast(wire::Encode(wire::to_client::EndGame{winner.winner, winner.score}));
}

void GameHost::ShowAsked()
{
    const wire::to_client::Question& question = round_.Question();
    LiveGame::Question shown{question.questionNumber,
                             question.category,
                             cp1252::ToUtf8(question.question),
                             {},
                             question.correctAnswer,
                             sentAt_ + Seconds(timing_.questionSeconds)};
    const auto answers = wire::Answers(question);
    for (std::size_t i = 0; i < answers.size(); ++i)
        shown.answers[i] = cp1252::ToUtf8(*answers[i]);
    metrics_.live.Ask(std::move(shown));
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
