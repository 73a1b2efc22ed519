// Files built into the program, so that it needs none beside it: the question bank
// (data/questions.tsv) and the operator's page (server/operator/page/).
#pragma once

#include <optional>
#include <string_view>

namespace server {

class EmbeddedFiles {
public:
    // A file by its path in the source tree; nothing when the build had no such file.
    static std::optional<std::string_view> Find(std::string_view path);
};

}  // namespace server
