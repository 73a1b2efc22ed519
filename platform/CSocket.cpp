/*
 * Implements the blocking IPv4 TCP socket over a non-blocking descriptor: each connect, receive
 * and send tries the call and, when it would block, waits in WaitFor up to a timeout. Create
 * binds, Connect resolves and connects, and only then attaches a SocketWatcher. Receive serves
 * bytes kept by Unreceive before reading the descriptor. A stalled receive or send goes through
 * Break, which shuts the stream and drops the watcher and kept bytes. Every failure stores its
 * error number for GetLastError.
 */
#include "platform/CSocket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/qt/SocketWait.h"
#include "platform/qt/SocketWatcher.h"

namespace {

// The classic reading of an address text: a dotted address (inet_aton, which also takes
// the older short forms and allows white space after it), else a host name.
bool ResolveIPv4(const char* text, in_addr& address)
{
    if (inet_aton(text, &address) != 0)
        return true;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* results = nullptr;
    // Only IPv4 stream results are asked for, and the first one is used.
    if (getaddrinfo(text, nullptr, &hints, &results) != 0 || results == nullptr)
        return false;
    address = reinterpret_cast<sockaddr_in*>(results->ai_addr)->sin_addr;
    // The address is copied out before the result list is freed.
    freeaddrinfo(results);
    return true;
}

}  // namespace

CSocket::CSocket() = default;

CSocket::~CSocket() { Close(); }

int CSocket::Fail(int error)
{
    m_nLastError = error;
    return -1;
}

BOOL CSocket::Refuse(int error)
{
    m_nLastError = error;
    return FALSE;
}

BOOL CSocket::Create(UINT nSocketPort, int nSocketType, long lEvent, const char* lpszSocketAddress)
{
    if (nSocketType != SOCK_STREAM_TYPE)
        return Refuse(EPROTONOSUPPORT);
    // Non-blocking, so that every wait goes through WaitFor and its timeout instead of blocking in
    // the kernel.
    m_hSocket = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (m_hSocket < 0)
        return Refuse(errno);
    m_lEvent = lEvent;
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(static_cast<std::uint16_t>(nSocketPort));
    local.sin_addr.s_addr = htonl(INADDR_ANY);
    // A local address that resolves to nothing fails as EADDRNOTAVAIL.
    if (lpszSocketAddress && !ResolveIPv4(lpszSocketAddress, local.sin_addr))
        return Refuse(EADDRNOTAVAIL);
    if (bind(m_hSocket, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0)
        return Refuse(errno);
    return TRUE;
}

bool CSocket::WaitFor(short events, int timeoutMs)
{
    // Loops only on EINTR; a timeout (0) sets ETIMEDOUT and any other poll failure its errno, and
    // both return false.
    for (;;) {
        const int ready = socket_wait::Poll(m_hSocket, events, timeoutMs);
        if (ready > 0)
            return true;
        if (ready == 0)
            return Refuse(ETIMEDOUT);
        if (errno != EINTR)
            return Refuse(errno);
    }
}

BOOL CSocket::Connect(const char* lpszHostAddress, UINT nHostPort)
{
    // Create must have succeeded first.
    if (m_hSocket < 0)
        return Refuse(EBADF);
    sockaddr_in remote{};
    remote.sin_family = AF_INET;
    remote.sin_port = htons(static_cast<std::uint16_t>(nHostPort));
    // A host that resolves to nothing is reported as EHOSTUNREACH.
    if (!ResolveIPv4(lpszHostAddress, remote.sin_addr))
        return Refuse(EHOSTUNREACH);
    if (connect(m_hSocket, reinterpret_cast<sockaddr*>(&remote), sizeof remote) != 0) {
        // A non-blocking connect normally reports EINPROGRESS; the outcome is then read from
        // SO_ERROR once the socket becomes writable.
        if (errno != EINPROGRESS)
            return Refuse(errno);
        // WaitFor has already set the error, for example ETIMEDOUT after 15 seconds.
        if (!WaitFor(POLLOUT, kConnectTimeoutMs))
            return FALSE;
        int error = 0;
        socklen_t length = sizeof error;
        getsockopt(m_hSocket, SOL_SOCKET, SO_ERROR, &error, &length);
        if (error != 0)
            return Refuse(error);
    }
    // The watcher is made only once connected, and only when reads or closes are to be announced.
    if (m_lEvent & (FD_READ | FD_CLOSE))
        m_pWatcher = new SocketWatcher(*this, m_lEvent);
    return TRUE;
}

int CSocket::Receive(void* lpBuf, int nBufLen)
{
    if (!m_unreceived.empty()) {
        // Kept bytes are served without reading the descriptor: with 10 kept and nBufLen 4, 4 are
        // copied and 6 remain for the next call.
        const auto count = std::min<std::size_t>(nBufLen, m_unreceived.size());
        std::memcpy(lpBuf, m_unreceived.data(), count);
        m_unreceived.erase(0, count);
        return static_cast<int>(count);
    }
    if (m_pWatcher) {
        // An error already recorded by the watcher is reported before any read.
        if (const int pending = m_pWatcher->TakePendingError())
            return Fail(pending);
    }
    for (;;) {
        const ssize_t received = recv(m_hSocket, lpBuf, nBufLen, 0);
        // 0 means the peer closed the stream.
        if (received >= 0)
            return static_cast<int>(received);
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK)
            return Fail(errno);
        // No byte within the stall timeout: the stream is broken off and -1 returned with
        // ETIMEDOUT.
        if (!WaitFor(POLLIN, s_stallTimeoutMs))
            return Break();
    }
}

int CSocket::Send(const void* lpBuf, int nBufLen)
{
    const char* bytes = static_cast<const char*>(lpBuf);
    // Loops until every byte is accepted; partial sends advance the offset, so 100 bytes may go as
    // 60 and then 40.
    for (int sent = 0; sent < nBufLen;) {
        // MSG_NOSIGNAL makes a send to a closed peer fail with EPIPE instead of raising SIGPIPE.
        const ssize_t count = send(m_hSocket, bytes + sent, nBufLen - sent, MSG_NOSIGNAL);
        if (count >= 0) {
            sent += static_cast<int>(count);
            continue;
        }
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK)
            return Fail(errno);
        if (!WaitFor(POLLOUT, s_stallTimeoutMs))
            return Break();
    }
    return nBufLen;
}

int CSocket::Break()
{
    // Part of a message may have gone, or come, already: the stream can no longer be framed.
    const int error = m_nLastError;
    // Both directions are shut, but the descriptor stays open until Close.
    shutdown(m_hSocket, SHUT_RDWR);
    if (m_pWatcher) {
        // Its notification may be what is running now.
        m_pWatcher->Stop();
        m_pWatcher->deleteLater();
        m_pWatcher = nullptr;
    }
    m_unreceived.clear();
    // Reports the error that made the wait give up, saved before the shutdown.
    return Fail(error);
}

void CSocket::Unreceive(const char* bytes, std::size_t count)
{
    // Inserted at the front, so bytes given back later are read before any kept earlier.
    m_unreceived.insert(0, bytes, count);
    // Nothing is announced for an empty give-back or without a watcher.
    if (m_pWatcher && count > 0)
        m_pWatcher->AnnounceKeptBytes();
}

void CSocket::Close()
{
    // Deleted at once here, unlike in Break; the descriptor is closed once and marked -1, so a
    // second Close or the destructor does nothing to it.
    delete m_pWatcher;
    m_pWatcher = nullptr;
    if (m_hSocket >= 0)
        close(m_hSocket);
    m_hSocket = -1;
    m_unreceived.clear();
}

void CSocket::OnReceive(int) {}
void CSocket::OnClose(int) {}
