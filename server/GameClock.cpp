#include "server/GameClock.h"

#include <algorithm>
#include <numeric>

#include "wire/Cp1252.h"
#include "server/LocalDate.h"

namespace server {
namespace {

// How long a question's ranking waits, past its pause, for a node that does not report.
constexpr double kSettlementGraceSeconds = 1.0;
// A question this late goes out on a new schedule.
constexpr auto kLateness = std::chrono::milliseconds(100);

std::chrono::steady_clock::duration Seconds(double seconds)
{
    return std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(seconds));
}

}  // namespace

GameClock::GameClock(asio::io_context& loop, const ServeSettings& timing, BackgroundWork& work, EventLog& log,
                     GameRoom& room)
    : timer_(loop),
      deadline_(loop),
      timing_(timing),
      work_(work),
      log_(log),
      room_(room),
      random_(std::random_device{}())
{
}

void GameClock::Joined()
{
    // The first game waits a pause too, so that friends who log in together all start at question 1.
    if (phase_ == Phase::Idle && !stopped_)
        StartGameIn(timing_.firstGamePauseSeconds >= 0 ? timing_.firstGamePauseSeconds : timing_.gamePauseSeconds);
}

void GameClock::Stop()
{
    stopped_ = true;
    timer_.cancel();
    deadline_.cancel();
}

void GameClock::StartGameIn(double seconds)
{
    phase_ = Phase::Waiting;
    timer_.expires_after(Seconds(seconds));
    timer_.async_wait([this](const asio::error_code& ec) {
        if (!ec && !stopped_)
            StartGame();
    });
}

void GameClock::StartGame()
{
    if (room_.Players() == 0) {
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
                    if (!drawn.value)
                        log_.Write("error: drawing questions: " + drawn.error);
                    Play(drawn.value ? std::move(*drawn.value) : std::vector<StoredQuestion>());
                });
}

void GameClock::Play(std::vector<StoredQuestion> questions)
{
    if (room_.Players() == 0) {
        phase_ = Phase::Idle;
        return;
    }
    questions_ = std::move(questions);
    if (questions_.empty()) {
        const double retry = std::max(timing_.gamePauseSeconds, 1.0);
        log_.Write("error: no approved questions to play; trying again in " + EventLog::Seconds(retry));
        StartGameIn(retry);
        return;
    }
    ++gameNumber_;
    phase_ = Phase::Playing;
    asked_ = 0;
    figures_.clear();
    askedAt_ = Clock::now();
    log_.Write("game " + std::to_string(gameNumber_) + " started with " + std::to_string(room_.Players()) +
               " players, " + std::to_string(questions_.size()) + " questions");
    room_.Publish(GameBegins{gameNumber_, static_cast<int>(questions_.size())});
    Ask();
}

wire::to_client::Question GameClock::Prepare(const StoredQuestion& stored, int number)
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

void GameClock::Ask()
{
    const StoredQuestion& stored = questions_[asked_++];
    // Each question is timed from the previous one, so that the schedule does not drift; but
    // one that goes out late (it waited for a node's settlement) starts the schedule anew, as
    // the nodes time it from when it reaches them.
    if (asked_ > 1) {
        askedAt_ += Seconds(timing_.questionSeconds + timing_.settleSeconds);
        if (const auto now = Clock::now(); now - askedAt_ > kLateness)
            askedAt_ = now;
    }
    due_ = ranked_ = false;
    expected_ = room_.Nodes();
    settlements_.clear();
    figures_.push_back(AskedQuestion{stored.id});
    room_.Publish(QuestionAsked{gameNumber_, stored.id, Prepare(stored, static_cast<int>(asked_))});
    Save(ClockState::Phase::Playing);
    AwaitSettlements(askedAt_ + Seconds(timing_.questionSeconds + timing_.settleSeconds));
}

void GameClock::AwaitSettlements(Clock::time_point pauseOver)
{
    timer_.expires_at(pauseOver);
    timer_.async_wait([this](const asio::error_code& ec) {
        if (ec || stopped_)
            return;
        due_ = true;
        Step();
    });
    // A node that does not report (it has died, or cannot reach the others) holds the game up
    // only this long.
    deadline_.expires_at(pauseOver + Seconds(kSettlementGraceSeconds));
    deadline_.async_wait([this](const asio::error_code& ec) {
        if (ec || stopped_ || ranked_)
            return;
        log_.Write("game " + std::to_string(gameNumber_) + ", question " + std::to_string(asked_) + ": " +
                   std::to_string(settlements_.size()) + " of " + std::to_string(expected_) +
                   " nodes settled in time; ranked without the others");
        Rank();
        Step();
    });
}

void GameClock::OnSettled(const Settlement& settlement)
{
    if (phase_ != Phase::Playing || ranked_ || settlement.game != gameNumber_ ||
        settlement.number != static_cast<int>(asked_))
        return;
    settlements_.push_back(settlement);
    figures_.back().answered += settlement.answered;
    figures_.back().right += settlement.right;
    if (settlements_.size() >= expected_) {
        Rank();
        Step();
    }
}

void GameClock::Rank()
{
    ranked_ = true;
    deadline_.cancel();
    std::vector<Standing> rows;
    for (const Settlement& settlement : settlements_)
        rows.insert(rows.end(), settlement.best.begin(), settlement.best.end());
    wire::to_client::TopTen table;
    for (const Standing& row : GameTable::Merge(std::move(rows), 10))
        table.rows.push_back(
            {row.name, GameTable::WireScore(row.score), row.lastAnswer, row.totalTime, row.lastAnswerTime});
    room_.Publish(TopTenRanked{gameNumber_, static_cast<int>(asked_), std::move(table)});
    Save(ClockState::Phase::Playing);
}

void GameClock::Save(ClockState::Phase phase)
{
    room_.Save(ClockState{gameNumber_, phase, questions_, asked_, ranked_, figures_});
}

void GameClock::Resume(const ClockState& state, std::vector<Settlement> settled)
{
    gameNumber_ = state.game;
    questions_ = state.questions;
    asked_ = state.asked;
    figures_ = state.figures;
    if (state.phase == ClockState::Phase::Recording) {
        log_.Write("clock: carrying on with the end of game " + std::to_string(gameNumber_));
        Finish();
        return;
    }
    if (state.phase == ClockState::Phase::Idle || asked_ == 0 || asked_ > questions_.size() ||
        figures_.size() != asked_) {
        phase_ = Phase::Idle;
        if (room_.Players() != 0)
            StartGameIn(timing_.gamePauseSeconds);
        return;
    }
    log_.Write("clock: carrying on with game " + std::to_string(gameNumber_) + " after question " +
               std::to_string(asked_));
    phase_ = Phase::Playing;
    due_ = false;
    ranked_ = state.ranked;
    expected_ = room_.Nodes();
    settlements_.clear();
    figures_.back().answered = figures_.back().right = 0;
    for (Settlement& settlement : settled)
        if (!ranked_ && settlement.game == gameNumber_ && settlement.number == static_cast<int>(asked_)) {
            figures_.back().answered += settlement.answered;
            figures_.back().right += settlement.right;
            settlements_.push_back(std::move(settlement));
        }
    // The next question comes after a pause, as if this one had just ended here.
    askedAt_ = Clock::now() - Seconds(timing_.questionSeconds);
    AwaitSettlements(askedAt_ + Seconds(timing_.questionSeconds + timing_.settleSeconds));
    if (!ranked_ && settlements_.size() >= expected_)
        Rank();
}

void GameClock::Step()
{
    if (!due_ || !ranked_ || phase_ != Phase::Playing)
        return;
    if (asked_ < questions_.size())
        Ask();
    else
        Finish();
}

void GameClock::Finish()
{
    phase_ = Phase::Recording;
    Save(ClockState::Phase::Recording);
    room_.ReadScores(gameNumber_, [this](std::vector<Standing> rows) {
        if (!stopped_)
            Record(std::move(rows));
    });
}

void GameClock::Record(std::vector<Standing> rows)
{
    if (rows.empty()) {
        NextGame();
        return;
    }
    std::ranges::sort(rows, GameTable::Better);
    GameRecord record{LocalDate::Today(), LocalDate::Timestamp(), static_cast<int>(questions_.size()), {}, figures_};
    for (const Standing& row : rows)
        record.results.push_back({row.accountId, row.score, row.totalTime});
    const std::string winner = rows.front().name;
    const std::int32_t winnerScore = GameTable::WireScore(rows.front().score);
    const std::string game = "game " + std::to_string(gameNumber_);

    work_.Write(
        [record = std::move(record)](Store& store) { return store.RecordGame(record); },
        [this, game, winner, winnerScore, players = rows.size()](Outcome<std::int64_t> stored) {
            if (stopped_)
                return;
            if (stored.value) {
                // Only a committed game is announced.
                room_.Publish(WinnerNamed{gameNumber_, winner, winnerScore});
                log_.Write(game + " finished with " + std::to_string(players) + " players, stored as #" +
                           std::to_string(*stored.value) + "; winner " + EventLog::Quoted(winner) + " with " +
                           std::to_string(winnerScore));
            } else {
                log_.Write("error: " + game + " could not be stored, so no winner is announced: " + stored.error);
            }
            NextGame();
        });
}

void GameClock::NextGame()
{
    Save(ClockState::Phase::Idle);
    if (room_.Players() == 0)
        phase_ = Phase::Idle;
    else
        StartGameIn(timing_.gamePauseSeconds);
}

}  // namespace server
