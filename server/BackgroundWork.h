// Work that must not hold up the game's owner: password hashing on a few low-priority
// threads, and all store work on two threads, each with a connection of its own, one that
// reads and one that writes, each in the order asked. Results come back to the owner's loop.
// While the store does not answer (StoreLine), reads and writes fail at once, and a write
// that must not be lost is kept, up to kMaxKeptRows rows in all, and written, in order, as
// soon as the store answers again.
#pragma once

#include <asio.hpp>

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "server/EventLog.h"
#include "server/Metrics.h"
#include "server/StoreHealth.h"
#include "server/StoreLine.h"
#include "server/store/Store.h"

namespace server {

class BackgroundWork {
public:
    // About a hundred games of 10,000 players, or as many submitted questions: some 40 MB.
    static constexpr std::size_t kMaxKeptRows = 1'000'000;

    using OpenStore = std::function<std::unique_ptr<Store>()>;

    // With no hashing threads, hashing and store work run on the loop itself, in the order
    // asked: for an in-process harness that must run the same way every time.
    BackgroundWork(asio::io_context& loop, unsigned hashThreads, const OpenStore& open, EventLog& log,
                   Metrics& metrics);
    ~BackgroundWork();

    // Runs work() on a hashing thread, then done(Outcome) on the loop.
    template <class Work, class Done>
    void Hash(Work work, Done done)
    {
        Post(hashing_, [work = std::move(work), done = std::move(done), this]() mutable {
            Outcome<decltype(work())> outcome;
            try {
                outcome.value = work();
            } catch (const std::exception& error) {
                outcome.error = error.what();
            }
            Answer(std::move(done), std::move(outcome));
        });
    }

    // Runs work(store) on the reading connection, then done(Outcome) on the loop.
    template <class Work, class Done>
    void Read(Work work, Done done)
    {
        Post(reading_, [work = std::move(work), done = std::move(done), this]() mutable {
            Answer(std::move(done), reader_.Attempt(work));
        });
    }

    // Runs work(store) on the writing connection, then done(Outcome) on the loop.
    template <class Work, class Done>
    void Write(Work work, Done done)
    {
        Post(writing_, [work = std::move(work), done = std::move(done), this]() mutable {
            WriteKept();
            if (kept_.empty()) {
                Answer(std::move(done), writer_.Attempt(work));
            } else {
                decltype(writer_.Attempt(work)) outcome;
                outcome.error = "the store does not answer";
                outcome.unavailable = true;
                Answer(std::move(done), std::move(outcome));
            }
        });
    }

    // A write of about `rows` rows that must not be lost: like Write, but when the store does
    // not answer, kept() runs on the loop and the write waits its turn to be tried again;
    // done(Outcome) runs once it is written, failed for a reason of its own, or was dropped
    // for want of room.
    template <class Work, class Kept, class Done>
    void Keep(std::size_t rows, Work work, Kept kept, Done done)
    {
        Post(writing_, [=, this]() mutable {
            std::function<bool()> attempt = [work, done, this]() mutable {
                auto outcome = writer_.Attempt(work);
                if (outcome.unavailable)
                    return false;
                Answer(done, std::move(outcome));
                return true;
            };
            WriteKept();
            if (kept_.empty() && attempt())
                return;
            if (keptRows_ + rows > kMaxKeptRows) {
                health_.Dropped(keptRows_);
                decltype(writer_.Attempt(work)) dropped;
                dropped.error = "dropped: " + std::to_string(keptRows_) + " rows wait for the store already";
                Answer(std::move(done), std::move(dropped));
                return;
            }
            kept_.push_back({rows, std::move(attempt)});
            keptRows_ += rows;
            health_.Waiting(kept_.size());
            asio::post(loop_, std::move(kept));
            RetryLater();
        });
    }

    StoreHealth& Health() { return health_; }

    // Drops hashing that has not started, lets every queued read and write finish, tries once
    // more to write what waits for the store, and joins.
    void Stop();

private:
    struct KeptWrite {
        std::size_t rows;
        std::function<bool()> attempt;  // false while the store does not answer
    };

    template <class Task>
    void Post(asio::io_context& context, Task task)
    {
        asio::post(threads_.empty() ? loop_ : context, std::move(task));
    }
    template <class Done, class Result>
    void Answer(Done done, Result outcome)
    {
        asio::post(loop_,
                   [done = std::move(done), outcome = std::move(outcome)]() mutable { done(std::move(outcome)); });
    }
    // On the writer's thread: writes what was kept, in order, while the store takes it.
    void WriteKept();
    void RetryLater();

    asio::io_context& loop_;
    StoreHealth health_;
    asio::io_context hashing_;
    asio::io_context reading_;
    asio::io_context writing_;
    asio::executor_work_guard<asio::io_context::executor_type> hashingGuard_;
    asio::executor_work_guard<asio::io_context::executor_type> readingGuard_;
    asio::executor_work_guard<asio::io_context::executor_type> writingGuard_;
    StoreLine reader_;
    StoreLine writer_;
    std::deque<KeptWrite> kept_;  // the writer's own
    std::size_t keptRows_ = 0;
    std::size_t keptWritten_ = 0;
    std::unique_ptr<asio::steady_timer> retry_;
    std::vector<std::thread> threads_;
    std::atomic<bool> stopped_{false};
};

}  // namespace server
