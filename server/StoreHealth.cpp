#include "server/StoreHealth.h"

namespace server {

void StoreHealth::Failed(const std::string& error)
{
    const std::lock_guard lock(mutex_);
    if (down_)
        return;
    down_ = true;
    downSince_ = Clock::now();
    refused_ = dropped_ = 0;
    log_.Write("error: the store does not answer (" + error +
               "); until it does, logins are refused, no game starts, and results wait to be written");
}

void StoreHealth::Answered()
{
    const std::lock_guard lock(mutex_);
    if (!down_)
        return;
    down_ = false;
    std::string line = "the store answers again after " +
                       EventLog::Seconds(std::chrono::duration<double>(Clock::now() - downSince_).count());
    if (refused_ != 0)
        line += "; " + std::to_string(refused_) + " logins were refused meanwhile";
    if (dropped_ != 0)
        line += "; " + std::to_string(dropped_) + " writes were dropped";
    log_.Write(line);
}

void StoreHealth::LoginRefused()
{
    const std::lock_guard lock(mutex_);
    ++refused_;
}

void StoreHealth::Waiting(std::size_t writes) { metrics_.storeWritesWaiting = static_cast<std::int64_t>(writes); }

void StoreHealth::KeptWritten(std::size_t writes)
{
    log_.Write(std::to_string(writes) + " writes that waited for the store are written");
}

void StoreHealth::Dropped(std::size_t waitingRows)
{
    const std::lock_guard lock(mutex_);
    if (dropped_++ == 0)
        log_.Write("error: " + std::to_string(waitingRows) +
                   " rows wait for the store already, the most that are kept; until it answers, later writes are "
                   "dropped");
}

void StoreHealth::Lost(std::size_t writes)
{
    log_.Write("error: " + std::to_string(writes) + " writes that waited for the store are lost: it did not answer");
}

}  // namespace server
