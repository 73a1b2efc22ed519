#include "server/GameClock.h"

#include <algorithm>
#include <memory>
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
                    if (drawn.value) {
                        Play(std::move(*drawn.value));
                        return;
                    }
                    if (!drawn.unavailable)  // the store's own log tells when it does not answer
                        log_.Write("error: drawing questions: " + drawn.error);
                    DrawAgainLater();
                });
}

double GameClock::DrawAgainLater()
{
    const double retry = std::max(timing_.gamePauseSeconds, 1.0);
    if (room_.Players() == 0)
        phase_ = Phase::Idle;
    else
        StartGameIn(retry);
    return retry;
}

void GameClock::Play(std::vector<StoredQuestion> questions)
{
    if (room_.Players() == 0) {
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
    // Under the game's own key, so that a write tried again, or by a clock that took over, counts once.
    GameRecord record{LocalDate::Today(), LocalDate::Timestamp(),    static_cast<int>(questions_.size()), {},
                      figures_,           room_.GameKey(gameNumber_)};
    for (const Standing& row : rows)
        record.results.push_back({row.accountId, row.score, row.totalTime});
    room_.Recording(record);
    struct Finished {
        std::int64_t number;
        std::string winner;
        std::int32_t winnerScore;
        std::size_t players;
        bool announced = false;
    };
    const auto finished = std::make_shared<Finished>(
        Finished{gameNumber_, rows.front().name, GameTable::WireScore(rows.front().score), rows.size()});
    const std::string game = "game " + std::to_string(gameNumber_);
    const std::string winnerLine =
        "winner " + EventLog::Quoted(finished->winner) + " with " + std::to_string(finished->winnerScore);
    const auto announce = [this, finished] {
        finished->announced = true;
        room_.Publish(WinnerNamed{finished->number, finished->winner, finished->winnerScore});
        NextGame();
    };
    const std::string key = record.key;
    work_.Keep(
        record.results.size() + record.asked.size() + 1,
        [record = std::move(record)](Store& store) { return store.RecordGame(record); },
        // The store does not answer: the winner is named now, the results are written later.
        [this, game, finished, announce, winnerLine] {
            if (stopped_)
                return;
            log_.Write(game + " finished with " + std::to_string(finished->players) + " players, " + winnerLine +
                       "; its results wait for the store");
            announce();
        },
        [this, game, finished, announce, winnerLine, key](Outcome<std::int64_t> stored) {
            if (stored.value)
                room_.Recorded(key);
            if (stopped_)
                return;
            if (!stored.value) {
                log_.Write("error: " + game + " could not be stored" +
                           (finished->announced ? "" : ", so no winner is announced") + ": " + stored.error);
                if (!finished->announced)
                    NextGame();
            } else if (finished->announced) {
                log_.Write(game + " stored as #" + std::to_string(*stored.value));
            } else {
                log_.Write(game + " finished with " + std::to_string(finished->players) + " players, stored as #" +
                           std::to_string(*stored.value) + "; " + winnerLine);
                announce();  // only a committed game is announced, while the store answers
            }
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
