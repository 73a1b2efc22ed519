// One connection to the store, used by one thread in the order its work comes. A connection
// lost since its last use is made again at once; when that fails too, the store counts as
// not answering: work fails at once, with no wait, until a pause has passed that doubles
// after each failed try, from a quarter of a second up to kLongestPause.
#pragma once

#include <chrono>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "server/StoreHealth.h"
#include "server/store/Store.h"

namespace server {

template <class T>
struct Outcome {
    std::optional<T> value;  // empty when the work failed
    std::string error;
    bool unavailable = false;  // it failed because the store did not answer
};

class StoreLine {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr Clock::duration kFirstPause = std::chrono::milliseconds(250);
    static constexpr Clock::duration kLongestPause = std::chrono::seconds(5);

    StoreLine(std::unique_ptr<Store> store, StoreHealth& health) : store_(std::move(store)), health_(health) {}

    // Runs work(store), on the thread that owns this line.
    template <class Work>
    auto Attempt(Work& work) -> Outcome<std::decay_t<decltype(work(std::declval<Store&>()))>>
    {
        Outcome<std::decay_t<decltype(work(std::declval<Store&>()))>> outcome;
        if (down_ && Clock::now() < nextTry_) {
            outcome.error = "the store does not answer";
            outcome.unavailable = true;
            return outcome;
        }
        for (bool again = !down_;; again = false) {
            try {
                outcome.value = work(*store_);
                Answered();
            } catch (const StoreUnavailable& error) {
                if (again)
                    continue;
                Failed(error.what());
                outcome.error = error.what();
                outcome.unavailable = true;
            } catch (const std::exception& error) {
                Answered();  // with an error of the work's own
                outcome.error = error.what();
            }
            return outcome;
        }
    }

    // When the next try is let through.
    Clock::time_point NextTry() const { return nextTry_; }
    // Lets the next try through now.
    void TryNow() { nextTry_ = Clock::now(); }

private:
    void Failed(const std::string& error);
    void Answered();

    std::unique_ptr<Store> store_;
    StoreHealth& health_;
    bool down_ = false;
    Clock::duration pause_ = kFirstPause;
    Clock::time_point nextTry_;
};

}  // namespace server
