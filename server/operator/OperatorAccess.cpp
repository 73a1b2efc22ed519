#include "server/operator/OperatorAccess.h"

#include <sodium.h>

#include <algorithm>
#include <stdexcept>

namespace server {
namespace {

std::string RandomText()
{
    unsigned char bytes[24];
    randombytes_buf(bytes, sizeof bytes);
    char hex[2 * sizeof bytes + 1];
    sodium_bin2hex(hex, sizeof hex, bytes, sizeof bytes);
    return hex;
}

bool SameSecret(const std::string& given, const std::string& known)
{
    return given.size() == known.size() && sodium_memcmp(given.data(), known.data(), known.size()) == 0;
}

// The value of a cookie in a Cookie header, or empty.
std::string CookieValue(const std::string& header, const std::string& name)
{
    std::size_t at = 0;
    while (at < header.size()) {
        const std::size_t end = std::min(header.find(';', at), header.size());
        std::string pair = header.substr(at, end - at);
        pair.erase(0, pair.find_first_not_of(' '));
        if (pair.size() > name.size() && pair.compare(0, name.size(), name) == 0 && pair[name.size()] == '=')
            return pair.substr(name.size() + 1);
        at = end + 1;
    }
    return {};
}

}  // namespace

OperatorAccess::OperatorAccess(std::string token) : token_(std::move(token))
{
    if (sodium_init() < 0)
        throw std::runtime_error("libsodium cannot be initialised");
}

bool OperatorAccess::IsLoopback(const std::string& address)
{
    return address.rfind("127.", 0) == 0 || address == "::1" || address.rfind("::ffff:127.", 0) == 0;
}

bool OperatorAccess::IsLocalHost(const std::string& host)
{
    std::string name = host;
    if (!name.empty() && name.front() == '[')  // an IPv6 address, perhaps with a port
        return name.find(']') != std::string::npos;
    if (const std::size_t colon = name.rfind(':'); colon != std::string::npos) {
        const std::string port = name.substr(colon + 1);
        if (port.empty() || !std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return false;
        name.resize(colon);
    }
    if (name == "localhost")
        return true;
    // An IPv4 address: digits and dots only, not a name.
    return !name.empty() &&
           std::all_of(name.begin(), name.end(), [](char c) { return (c >= '0' && c <= '9') || c == '.'; });
}

bool OperatorAccess::RightToken(const std::string& token) const { return SameSecret(token, token_); }

bool OperatorAccess::Bearer(const Request& request) const
{
    static const std::string kScheme = "Bearer ";
    return request.authorization.rfind(kScheme, 0) == 0 && RightToken(request.authorization.substr(kScheme.size()));
}

const OperatorAccess::Live* OperatorAccess::SessionOf(const Request& request) const
{
    const std::string cookie = CookieValue(request.cookie, kCookie);
    if (cookie.empty())
        return nullptr;
    for (const auto& [known, session] : sessions_)
        if (SameSecret(cookie, known))
            return session.expires > Clock::now() ? &session : nullptr;
    return nullptr;
}

OperatorAccess::Verdict OperatorAccess::SameOrigin(const Request& request, bool required)
{
    const std::string own = "http://" + request.host;
    if (!request.origin.empty())  // "null" too: a sandboxed or opaque origin is another site
        return request.origin == own ? Verdict{} : Verdict{403, "refused: the request comes from another site"};
    if (!request.referer.empty())
        return request.referer == own || request.referer.rfind(own + "/", 0) == 0
                   ? Verdict{}
                   : Verdict{403, "refused: the request comes from another site"};
    return required ? Verdict{403, "refused: the request does not say where it comes from"} : Verdict{};
}

OperatorAccess::Verdict OperatorAccess::MayRead(const Request& request) const
{
    if (IsLoopback(request.peer) && IsLocalHost(request.host))
        return {};
    if (Bearer(request))
        return {};
    const std::lock_guard lock(mutex_);
    if (SessionOf(request))
        return {};
    return {401, "log in with the operator's token to see this page from another machine"};
}

OperatorAccess::Verdict OperatorAccess::MayChange(const Request& request) const
{
    if (!request.authorization.empty()) {
        // A script's request: a browser sends this header only when a page of this origin
        // sets it, so it needs no form token; but it must not claim another origin.
        if (!Bearer(request))
            return {401, "the operator's token is wrong"};
        return SameOrigin(request, false);
    }
    if (Verdict verdict = SameOrigin(request, true); !verdict)
        return verdict;
    const std::lock_guard lock(mutex_);
    const Live* session = SessionOf(request);
    if (!session)
        return {401, "log in with the operator's token first"};
    if (!SameSecret(request.formToken, session->formToken))
        return {403, "refused: the form's token is missing or stale; reload the page"};
    return {};
}

std::optional<OperatorAccess::Session> OperatorAccess::LogIn(const Request& request, const std::string& token,
                                                             Verdict& refused)
{
    refused = SameOrigin(request, true);
    if (!refused)
        return std::nullopt;
    if (!RightToken(token)) {
        refused = {403, "that is not the operator's token"};
        return std::nullopt;
    }
    const std::lock_guard lock(mutex_);
    const auto now = Clock::now();
    std::erase_if(sessions_, [now](const auto& session) { return session.second.expires <= now; });
    if (sessions_.size() >= kMostSessions) {  // the oldest goes
        const auto oldest = std::min_element(sessions_.begin(), sessions_.end(), [](const auto& a, const auto& b) {
            return a.second.expires < b.second.expires;
        });
        sessions_.erase(oldest);
    }
    Session session{RandomText(), RandomText()};
    sessions_[session.cookie] = {session.formToken, now + kSessionLifetime};
    return session;
}

void OperatorAccess::LogOut(const Request& request)
{
    const std::lock_guard lock(mutex_);
    sessions_.erase(CookieValue(request.cookie, kCookie));
}

std::optional<std::string> OperatorAccess::FormToken(const Request& request) const
{
    const std::lock_guard lock(mutex_);
    const Live* session = SessionOf(request);
    if (!session)
        return std::nullopt;
    return session->formToken;
}

}  // namespace server
