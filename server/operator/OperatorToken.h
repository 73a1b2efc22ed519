// The operator's token: the secret that every change through the operator's page needs. It
// lives in a file of its own, readable by its owner alone; a server that finds no such file
// makes one with a new random token. The file's path goes to the log, the token never.
#pragma once

#include <string>

#include "server/EventLog.h"

namespace server {

class OperatorToken {
public:
    // Shorter tokens guard nothing.
    static constexpr std::size_t kShortest = 16;

    // The token in the file at path, made first if there is none. Throws std::runtime_error
    // when it can be neither read nor made, or holds too short a token.
    static std::string Load(const std::string& path, EventLog& log);
};

}  // namespace server
