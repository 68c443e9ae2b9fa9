#pragma once
#include <algorithm>
#include <string>

namespace gui::inline testing {

// The first quoted text inside the element with this id in a window's tree dump (one element a
// line, children indented below it); "<missing>" when no element has the id.
inline std::string text_in_dump(const std::string& dump, const std::string& id) {
  std::size_t at = dump.find("#" + id + " ");
  if (at == std::string::npos) at = dump.find("#" + id + "\n");
  if (at == std::string::npos) return "<missing>";
  at = dump.rfind('\n', at);
  at = at == std::string::npos ? 0 : at + 1;
  const auto depth = [&](std::size_t line) { return dump.find_first_not_of(' ', line) - line; };
  const std::size_t own = depth(at);
  for (std::size_t line = at; line < dump.size();) {
    const std::size_t end = std::min(dump.find('\n', line), dump.size());
    if (line != at && depth(line) <= own) break;
    const std::string row = dump.substr(line, end - line);
    const auto open = row.find(" \"");
    if (open != std::string::npos) return row.substr(open + 2, row.rfind('"') - open - 2);
    line = end + 1;
  }
  return "";
}

// The lines of the dump under the element with this id (itself included); empty when missing.
inline std::string block_in_dump(const std::string& dump, const std::string& id) {
  std::size_t at = dump.find("#" + id + " ");
  if (at == std::string::npos) at = dump.find("#" + id + "\n");
  if (at == std::string::npos) return "";
  at = dump.rfind('\n', at);
  at = at == std::string::npos ? 0 : at + 1;
  const auto depth = [&](std::size_t line) { return dump.find_first_not_of(' ', line) - line; };
  const std::size_t own = depth(at);
  std::size_t line = dump.find('\n', at);
  while (line != std::string::npos && line + 1 < dump.size() && depth(line + 1) > own)
    line = dump.find('\n', line + 1);
  return dump.substr(at, (line == std::string::npos ? dump.size() : line) - at);
}

}  // namespace gui::inline testing
