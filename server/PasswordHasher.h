// Password hashes with Argon2id, by default at the cost OWASP recommends (19 MiB of memory,
// 2 passes). Each call takes tens of milliseconds of one core, so the server runs them off
// its loop.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace server {

class PasswordHasher {
public:
    struct Cost {
        unsigned long long passes;
        std::size_t memoryBytes;
    };
    static constexpr Cost kRecommended{2, 19 * 1024 * 1024};
    // The least Argon2id allows: for in-process harnesses that hash thousands of times.
    static constexpr Cost kCheapest{1, 8 * 1024};

    // Once, before the first hash and before any thread that hashes starts. A hash keeps its
    // own cost, so one made at any cost is checked right.
    static void Initialise(Cost newHashes = kRecommended);
    static std::string Hash(std::string_view password);  // the encoded hash, salt and parameters included
    static bool Verify(const std::string& encodedHash, std::string_view password);
};

}  // namespace server
