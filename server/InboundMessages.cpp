#include "server/InboundMessages.h"

namespace server {

InboundMessages::Batch InboundMessages::Take(Clock::time_point now)
{
    Batch batch;
    if (waiting_)
        return batch;
    std::size_t used = 0;
    while (buffer_.size() - used >= needed_ && !(pace_.oneAtATime && !batch.messages.empty())) {
        wire::ToServer message;
        const wire::DecodeResult result =
            wire::Decode(std::string_view(buffer_).substr(used), message, pace_.maxStringLength);
        if (result.status == wire::DecodeStatus::Invalid) {
            batch.error = result.error;
            batch.messages.clear();
            return batch;
        }
        if (result.status == wire::DecodeStatus::Incomplete) {
            needed_ = result.needed;
            break;
        }
        used += result.used;
        needed_ = 1;
        batch.messages.push_back(std::move(message));
    }
    buffer_.erase(0, used);
    if (buffer_.empty())
        incompleteSince_.reset();
    else if (used > 0 || !incompleteSince_)
        incompleteSince_ = now;
    waiting_ = !batch.messages.empty();
    return batch;
}

void InboundMessages::Continue(InputPace pace)
{
    pace_ = pace;
    waiting_ = false;
    needed_ = 1;  // the new pace may accept what the old one could not
    incompleteSince_.reset();
}

std::optional<InboundMessages::Clock::time_point> InboundMessages::IncompleteSince() const
{
    return waiting_ ? std::nullopt : incompleteSince_;
}

void InboundMessages::Clear()
{
    buffer_.clear();
    buffer_.shrink_to_fit();
    needed_ = 1;
    incompleteSince_.reset();
}

}  // namespace server
