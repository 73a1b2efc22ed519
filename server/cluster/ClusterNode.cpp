#include "server/cluster/ClusterNode.h"

#include <unistd.h>

#include "server/cluster/Keys.h"

namespace server {

std::string ClusterNode::NameOf(const ServeSettings& settings)
{
    if (!settings.node.empty())
        return settings.node;
    char host[256] = {};
    gethostname(host, sizeof host - 1);
    return std::string(host) + ":" + (settings.address.empty() ? "" : settings.address + ":") +
           std::to_string(settings.port);
}

ClusterNode::ClusterNode(asio::io_context& loop, const ServeSettings& settings, BackgroundWork& work, EventLog& log,
                         Metrics& metrics)
    : node_(NameOf(settings)),
      redis_(loop, RedisAddress::Parse(settings.cluster), cluster::keys::kEvents,
             {cluster::keys::Inbox(node_), cluster::keys::kClockChannel}, log,
             {[this](const StreamEntry& entry) { room_.OnEntry(entry); },
              [this](const std::string& channel, const std::string& message) {
                  if (channel == cluster::keys::kClockChannel)
                      room_.OnClockMessage(message);
                  else
                      lobby_.OnInbox(message);
              },
              [this](bool up) {
                  redisUp_ = up;
                  room_.OnUpOrDown(up);
              }}),
      lobby_(loop, redis_, node_, log),
      room_(loop, settings, work, log, metrics, redis_, node_, lobby_)
{
    log.Write("cluster: this node is " + node_ + ", Redis at " + settings.cluster);
}

void ClusterNode::Start()
{
    redis_.Start("$");
    lobby_.Start();
    room_.Start();
}

void ClusterNode::Stop()
{
    room_.Stop();
    lobby_.Stop();
    redis_.Stop();
}

}  // namespace server
