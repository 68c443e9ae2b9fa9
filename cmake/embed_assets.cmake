# Writes the built-in asset table: every file named in FILES ("|"-separated) as static bytes,
# keyed by its file name alone and sorted byte-wise, so that a lookup is a binary search.
#
#   cmake -DOUTPUT=<file.cpp> -DFILES=<a|b|...> -P embed_assets.cmake
string(REPLACE "|" ";" files "${FILES}")
set(entries)
foreach(file IN LISTS files)
  get_filename_component(name "${file}" NAME)
  if(NOT name MATCHES "^[a-z0-9-]+\\.(svg|png)$")
    message(FATAL_ERROR "asset name not of the table's form: ${file}")
  endif()
  if(DEFINED path_of_${name})
    message(FATAL_ERROR "two assets named ${name}: ${path_of_${name}} and ${file}")
  endif()
  set(path_of_${name} "${file}")
  list(APPEND entries "${name}")
endforeach()
list(SORT entries)

set(bytes_text)
set(table_text)
set(index 0)
foreach(name IN LISTS entries)
  file(READ "${path_of_${name}}" hex HEX)
  string(LENGTH "${hex}" digits)
  math(EXPR size "${digits} / 2")
  # Lines of 32 bytes, each byte as "\xNN", each line a literal of its own.
  string(REPEAT "[0-9a-f]" 64 line_pattern)
  string(REGEX REPLACE "(${line_pattern})" "\\1\n" lines "${hex}")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "\\\\x\\1" lines "${lines}")
  string(REGEX REPLACE "\n$" "" lines "${lines}")
  string(REPLACE "\n" "\"\n    \"" lines "    \"${lines}\"")
  string(APPEND bytes_text "// ${name}\nconstexpr char kBytes${index}[] =\n${lines};\n")
  string(APPEND table_text "    {\"${name}\", {kBytes${index}, ${size}}},\n")
  math(EXPR index "${index} + 1")
endforeach()

file(WRITE "${OUTPUT}.tmp" "// Made at build time from src/desktop/assets by cmake/embed_assets.cmake.
#include <array>

#include \"desktop/app/asset_table.hpp\"

namespace app {
namespace {

${bytes_text}
constexpr std::array<AssetEntry, ${index}> kTable = {{
${table_text}}};

}  // namespace

std::span<const AssetEntry> asset_table() {
  return kTable;
}

}  // namespace app
")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
