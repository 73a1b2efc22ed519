// vantix-test-submit NAME PASSWORD QUESTION ANSWER1 ANSWER2 ANSWER3 ANSWER4 ANSWER5 CORRECT:
// a new player NAME who submits a question over the wire to the game server on 127.0.0.1,
// port 2, as the client's form does; it returns once the server has taken it in.
#include <cstdio>
#include <exception>
#include <string>

#include "tests/server/support/WireClient.h"

int main(int argc, char** argv)
{
    if (argc != 10) {
        std::fprintf(stderr, "usage: vantix-test-submit NAME PASSWORD QUESTION ANSWER1..ANSWER5 CORRECT\n");
        return 2;
    }
    try {
        server_test::WireClient player;
        player.Register({argv[1], argv[2]});
        player.Send(wire::to_server::NewQuestion{argv[3], argv[4], argv[5], argv[6], std::string(argv[7]),
                                                 std::string(argv[8]), std::stoi(argv[9])});
        player.Sync();
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "vantix-test-submit: %s\n", error.what());
        return 1;
    }
}
