#include "server/BackgroundWork.h"

#include <pthread.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace server {

BackgroundWork::BackgroundWork(asio::io_context& loop, unsigned hashThreads, const std::string& storePath)
    : loop_(loop),
      hashingGuard_(asio::make_work_guard(hashing_)),
      writingGuard_(asio::make_work_guard(writing_)),
      writerStore_(storePath)
{
    for (unsigned i = 0; i < hashThreads; ++i)
        threads_.emplace_back([this] {
            pthread_setname_np(pthread_self(), "vantix-hash");
            // Hashing yields the cores to the event loops whenever they have work.
            setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), 10);
            hashing_.run();
        });
    if (hashThreads > 0)
        threads_.emplace_back([this] {
            pthread_setname_np(pthread_self(), "vantix-store");
            writing_.run();
        });
}

BackgroundWork::~BackgroundWork() { Stop(); }

void BackgroundWork::Stop()
{
    hashing_.stop();
    writingGuard_.reset();
    for (std::thread& thread : threads_)
        if (thread.joinable())
            thread.join();
}

}  // namespace server
