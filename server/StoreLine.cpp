#include "server/StoreLine.h"

#include <algorithm>

namespace server {

void StoreLine::Failed(const std::string& error)
{
    pause_ = down_ ? std::min(pause_ * 2, kLongestPause) : kFirstPause;
    down_ = true;
    nextTry_ = Clock::now() + pause_;
    health_.Failed(error);
}

void StoreLine::Answered()
{
    if (!std::exchange(down_, false))
        return;
    pause_ = kFirstPause;
    health_.Answered();
}

}  // namespace server
