#include "server/BackgroundWork.h"

#include <pthread.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace server {

BackgroundWork::BackgroundWork(asio::io_context& loop, unsigned hashThreads, const OpenStore& open, EventLog& log,
                               Metrics& metrics)
    : loop_(loop),
      health_(log, metrics),
      hashingGuard_(asio::make_work_guard(hashing_)),
      readingGuard_(asio::make_work_guard(reading_)),
      writingGuard_(asio::make_work_guard(writing_)),
      reader_(open(), health_),
      writer_(open(), health_)
{
    retry_ = std::make_unique<asio::steady_timer>(hashThreads == 0 ? loop_ : writing_);
    for (unsigned i = 0; i < hashThreads; ++i)
        threads_.emplace_back([this] {
            pthread_setname_np(pthread_self(), "vantix-hash");
            // Hashing yields the cores to the event loops whenever they have work.
            setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), 10);
            hashing_.run();
        });
    if (hashThreads > 0) {
        threads_.emplace_back([this] {
            pthread_setname_np(pthread_self(), "vantix-read");
            reading_.run();
        });
        threads_.emplace_back([this] {
            pthread_setname_np(pthread_self(), "vantix-store");
            writing_.run();
        });
    }
}

BackgroundWork::~BackgroundWork() { Stop(); }

void BackgroundWork::WriteKept()
{
    while (!kept_.empty()) {
        if (!kept_.front().attempt()) {
            RetryLater();
            return;
        }
        keptRows_ -= kept_.front().rows;
        kept_.pop_front();
        ++keptWritten_;
        health_.Waiting(kept_.size());
    }
    retry_->cancel();
    if (keptWritten_ != 0)
        health_.KeptWritten(std::exchange(keptWritten_, 0));
}

void BackgroundWork::RetryLater()
{
    if (stopped_)
        return;
    retry_->expires_at(writer_.NextTry());
    retry_->async_wait([this](const asio::error_code& ec) {
        if (!ec)
            WriteKept();
    });
}

void BackgroundWork::Stop()
{
    if (stopped_.exchange(true))
        return;
    hashing_.stop();
    const auto lastTry = [this] {
        retry_->cancel();
        writer_.TryNow();
        WriteKept();
        if (!kept_.empty())
            health_.Lost(kept_.size());
        kept_.clear();
    };
    if (threads_.empty())
        lastTry();
    else
        asio::post(writing_, lastTry);
    readingGuard_.reset();
    writingGuard_.reset();
    for (std::thread& thread : threads_)
        if (thread.joinable())
            thread.join();
}

}  // namespace server
