# Writes the files FILES (paths under ROOT, separated by commas) into the C++ source OUT as byte arrays,
# found by EmbeddedFiles::Find under those paths. A file that does not exist is left out.
string(REPLACE "," ";" FILES "${FILES}")
set(arrays "")
set(table "")
set(count 0)
foreach(path IN LISTS FILES)
  if(NOT EXISTS "${ROOT}/${path}")
    continue()
  endif()
  file(READ "${ROOT}/${path}" hex HEX)
  string(LENGTH "${hex}" digits)
  math(EXPR size "${digits} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n" bytes "${bytes}")
  string(APPEND arrays "const unsigned char kFile${count}[] = {\n${bytes}0};\n")
  string(APPEND table "        {\"${path}\", {reinterpret_cast<const char*>(kFile${count}), ${size}}},\n")
  math(EXPR count "${count} + 1")
endforeach()
file(WRITE "${OUT}.tmp" "// Generated from the files it names; do not edit.
#include \"server/EmbeddedFiles.h\"

#include <utility>
#include <vector>

namespace server {
namespace {
${arrays}}  // namespace

std::optional<std::string_view> EmbeddedFiles::Find(std::string_view path)
{
    static const std::vector<std::pair<std::string_view, std::string_view>> files = {
${table}    };
    for (const auto& [name, bytes] : files)
        if (name == path)
            return bytes;
    return std::nullopt;
}

}  // namespace server
")
file(COPY_FILE "${OUT}.tmp" "${OUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUT}.tmp")
