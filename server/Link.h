// The game owner's handle on one client connection, which lives on an I/O thread: every call
// is a message to that thread. Once the owner has closed it, nothing more goes out.
#pragma once

#include <memory>
#include <string>
#include <utility>

#include "server/ThreadMessages.h"

namespace server {

class Link {
public:
    Link(Outbox& outbox, ConnectionId id, std::string address, std::string peer)
        : outbox_(&outbox), id_(id), address_(std::move(address)), peer_(std::move(peer))
    {
    }

    ConnectionId Id() const { return id_; }
    const std::string& Address() const { return address_; }
    const std::string& Peer() const { return peer_; }  // address and port
    bool IsOpen() const { return open_; }

    void Send(SharedBytes bytes) const
    {
        if (open_)
            outbox_->Send(id_, std::move(bytes));
    }
    void Send(std::string bytes) const { Send(std::make_shared<const std::string>(std::move(bytes))); }
    void Continue(InputPace pace) const
    {
        if (open_)
            outbox_->Continue(id_, pace);
    }
    void Close(std::string reason)
    {
        if (std::exchange(open_, false))
            outbox_->Close(id_, std::move(reason));
    }
    void Finish(std::string reason)
    {
        if (std::exchange(open_, false))
            outbox_->Finish(id_, std::move(reason));
    }

private:
    Outbox* outbox_;
    ConnectionId id_;
    std::string address_;
    std::string peer_;
    bool open_ = true;
};

}  // namespace server
