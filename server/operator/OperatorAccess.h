// Who may read the operator's page, and who may change the store through it. Reading needs
// no login from this machine itself (a loopback peer that asks for a host named by its
// address or as localhost, so that another site's page cannot reach it by pointing a name of
// its own at 127.0.0.1); from anywhere else it needs the operator's login, as every change
// does. The operator proves itself with the token, either in an Authorization header (for
// scripts) or once through the login form, which gives a session cookie and a form token.
// Against requests that another site's page makes a browser send, a change must come from
// the page's own origin (its Origin or Referer header) and, with the cookie, carry the form
// token of its session.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace server {

class OperatorAccess {
public:
    static constexpr const char* kCookie = "vantix_operator";
    static constexpr std::size_t kMostSessions = 64;
    static constexpr auto kSessionLifetime = std::chrono::hours(12);

    // What of an HTTP request decides.
    struct Request {
        std::string peer;  // the address it came from
        std::string host;  // its Host header
        std::string origin;
        std::string referer;
        std::string authorization;
        std::string cookie;     // the whole Cookie header
        std::string formToken;  // the form's field "form_token"
    };
    // The HTTP status of a refusal (0 when allowed) and why, for the operator to read.
    struct Verdict {
        int status = 0;
        std::string why;
        explicit operator bool() const { return status == 0; }
    };
    struct Session {
        std::string cookie;     // the cookie's value
        std::string formToken;  // for the session's forms
    };

    explicit OperatorAccess(std::string token);

    Verdict MayRead(const Request& request) const;
    Verdict MayChange(const Request& request) const;
    // A new session for the right token from the page's own origin; otherwise why not.
    std::optional<Session> LogIn(const Request& request, const std::string& token, Verdict& refused);
    void LogOut(const Request& request);
    // The form token of the request's session, if it has one.
    std::optional<std::string> FormToken(const Request& request) const;

    static bool IsLoopback(const std::string& address);
    // Whether a Host header names this machine by address or as localhost.
    static bool IsLocalHost(const std::string& host);

private:
    using Clock = std::chrono::steady_clock;
    struct Live {
        std::string formToken;
        Clock::time_point expires;
    };

    bool RightToken(const std::string& token) const;
    // Whether the request carries the token in an Authorization header.
    bool Bearer(const Request& request) const;
    // The live session of the request's cookie, if any (the lock held).
    const Live* SessionOf(const Request& request) const;
    // Refuses a request whose Origin or Referer names another origin than its Host.
    static Verdict SameOrigin(const Request& request, bool required);

    const std::string token_;
    mutable std::mutex mutex_;
    std::map<std::string, Live> sessions_;  // by cookie
};

}  // namespace server
