#include "server/EmbeddedBank.h"

#include "server/EmbeddedFiles.h"

namespace server {

std::string_view EmbeddedBank::Text() { return EmbeddedFiles::Find("data/questions.tsv").value_or(""); }

}  // namespace server
