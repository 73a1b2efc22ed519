#include "platform/qt/SocketWait.h"

#include <poll.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <cerrno>
#include <map>

namespace socket_wait {
namespace {

// How often a waiting operation lets the windows repaint.
constexpr int kPaintIntervalMs = 20;

bool g_active = false;
std::map<QObject*, std::pair<QPointer<QObject>, std::function<void()>>> g_held;

void ReleaseHeld()
{
    auto held = std::move(g_held);
    g_held.clear();
    for (auto& [key, entry] : held) {
        if (QObject* source = entry.first)
            QMetaObject::invokeMethod(source, std::move(entry.second), Qt::QueuedConnection);
    }
}

}  // namespace

bool Active() { return g_active; }

void HoldOnce(QObject* source, std::function<void()> later) { g_held.try_emplace(source, source, std::move(later)); }

int Poll(int fd, short events, int timeoutMs)
{
    pollfd entry{fd, events, 0};
    if (!QCoreApplication::instance() || g_active)
        return poll(&entry, 1, timeoutMs);
    g_active = true;
    QElapsedTimer elapsed;
    elapsed.start();
    int ready = 0;
    for (;;) {
        const int left = timeoutMs < 0 ? kPaintIntervalMs : timeoutMs - static_cast<int>(elapsed.elapsed());
        ready = poll(&entry, 1, std::max(0, std::min(left, kPaintIntervalMs)));
        if (ready != 0 || (timeoutMs >= 0 && left <= kPaintIntervalMs))
            break;
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::ExcludeSocketNotifiers);
    }
    const int pollError = errno;
    g_active = false;
    ReleaseHeld();
    errno = pollError;
    return ready;
}

}  // namespace socket_wait
