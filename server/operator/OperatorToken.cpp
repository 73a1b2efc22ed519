#include "server/operator/OperatorToken.h"

#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace server {
namespace {

std::string NewToken()
{
    if (sodium_init() < 0)
        throw std::runtime_error("libsodium cannot be initialised");
    unsigned char bytes[32];
    randombytes_buf(bytes, sizeof bytes);
    char hex[2 * sizeof bytes + 1];
    sodium_bin2hex(hex, sizeof hex, bytes, sizeof bytes);
    sodium_memzero(bytes, sizeof bytes);
    return hex;
}

std::string Failure(const std::string& doing, const std::string& path)
{
    return doing + " the operator's token file " + path + ": " + std::strerror(errno);
}

// Makes the file whole or not at all: written under another name first, then linked to its
// own, which fails when another server has just made it (nodes of a cluster may share it).
bool Make(const std::string& path)
{
    std::string temporary = path + ".XXXXXX";
    const int fd = mkstemp(temporary.data());  // mode 0600
    if (fd < 0)
        throw std::runtime_error(Failure("cannot make", path));
    const std::string text = NewToken() + "\n";
    const bool written = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) && fsync(fd) == 0;
    close(fd);
    const bool linked = written && link(temporary.c_str(), path.c_str()) == 0;
    const int linkError = errno;
    unlink(temporary.c_str());
    errno = linkError;
    if (!written || (!linked && linkError != EEXIST))
        throw std::runtime_error(Failure("cannot make", path));
    return linked;
}

}  // namespace

std::string OperatorToken::Load(const std::string& path, EventLog& log)
{
    const std::string shown = std::filesystem::absolute(path).string();
    bool made = false;
    struct stat status {};
    if (stat(path.c_str(), &status) != 0) {
        if (errno != ENOENT)
            throw std::runtime_error(Failure("cannot read", shown));
        made = Make(path);
        stat(path.c_str(), &status);
    }
    std::ifstream file(path);
    std::ostringstream text;
    text << file.rdbuf();
    if (!file)
        throw std::runtime_error(Failure("cannot read", shown));
    std::string token = text.str();
    while (!token.empty() && std::isspace(static_cast<unsigned char>(token.back())))
        token.pop_back();
    if (token.size() < kShortest)
        throw std::runtime_error("the operator's token in " + shown + " is shorter than " + std::to_string(kShortest) +
                                 " characters");
    log.Write(made ? "the operator's token is new, in " + shown + " (readable by this user only)"
                   : "the operator's token is in " + shown);
    if (status.st_mode & (S_IRWXG | S_IRWXO))
        log.Write("warning: others than its owner may read " + shown + "; chmod 600 it");
    return token;
}

}  // namespace server
