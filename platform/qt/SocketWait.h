#pragma once

#include <functional>

class QObject;

// While a socket operation on the GUI thread waits for the network, only painting goes on:
// exposed windows are redrawn from their backing images, and timer ticks, input and socket
// notifications wait until the operation has completed. What arrives meanwhile is held, at
// most once per source, and handled after the operation, when the program is back in its
// event loop.
namespace socket_wait {

// Waits until the descriptor is ready for `events` (poll's flags) or timeoutMs have passed;
// returns what poll returns for one descriptor.
int Poll(int fd, short events, int timeoutMs);

// Whether a socket operation is waiting now.
bool Active();

// Runs `later` once the wait is over, on the GUI thread; a second hold for the same source
// while the first still waits is dropped. Nothing runs if the source is gone by then.
void HoldOnce(QObject* source, std::function<void()> later);

}  // namespace socket_wait
