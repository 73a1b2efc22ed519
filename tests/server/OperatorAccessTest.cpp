// Who may read the operator's page: anybody on this machine who asks for it by address or as
// localhost; from elsewhere, or under another name, only the operator.
#include <gtest/gtest.h>

#include "server/operator/OperatorAccess.h"

namespace {

using server::OperatorAccess;

TEST(OperatorAccess, ReadingFromAnotherMachineOrUnderAnotherNameNeedsTheOperator)
{
    const std::string token = "0123456789abcdef0123456789abcdef";
    OperatorAccess access(token);
    struct Case {
        const char* peer;
        const char* host;
        std::string authorization;
        int status;
    };
    const Case cases[] = {
        {"127.0.0.1", "127.0.0.1:8080", "", 0},
        {"127.0.0.9", "localhost:8080", "", 0},
        {"::1", "[::1]:8080", "", 0},
        {"::ffff:127.0.0.1", "127.0.0.1", "", 0},
        {"192.0.2.7", "192.0.2.1:8080", "", 401},
        {"::ffff:192.0.2.7", "192.0.2.1:8080", "", 401},
        {"2001:db8::7", "[2001:db8::1]:8080", "", 401},
        {"192.0.2.7", "192.0.2.1:8080", "Bearer " + token, 0},
        {"192.0.2.7", "192.0.2.1:8080", "Bearer " + token.substr(1), 401},
        {"127.0.0.1", "quiz.example.net:8080", "", 401},  // a name of another site pointed here
        {"127.0.0.1", "localhost.quiz.example.net", "", 401},
        {"127.0.0.1", "127.0.0.1:80a", "", 401},
        {"127.0.0.1", "", "", 401},
        {"127.0.0.1", "quiz.example.net:8080", "Bearer " + token, 0},
    };
    for (const Case& row : cases) {
        OperatorAccess::Request request;
        request.peer = row.peer;
        request.host = row.host;
        request.authorization = row.authorization;
        EXPECT_EQ(access.MayRead(request).status, row.status)
            << row.peer << " " << row.host << " " << row.authorization;
    }

    // A login from another machine lets its browser read.
    OperatorAccess::Request remote;
    remote.peer = "192.0.2.7";
    remote.host = "192.0.2.1:8080";
    remote.origin = "http://192.0.2.1:8080";
    OperatorAccess::Verdict refused;
    const auto session = access.LogIn(remote, token, refused);
    ASSERT_TRUE(session) << refused.why;
    remote.cookie = "theme=dark; " + std::string(OperatorAccess::kCookie) + "=" + session->cookie;
    EXPECT_TRUE(access.MayRead(remote));
    access.LogOut(remote);
    EXPECT_EQ(access.MayRead(remote).status, 401);
}

}  // namespace
