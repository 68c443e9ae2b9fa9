#pragma once
// The lines a self-check of the client program wrote on standard error, without the shell's own
// (the diagnostics log's name and the board-font probe, both written before any check starts).
#include <string>
#include <vector>

inline bool shell_line(const std::string& line) {
  return line.starts_with("Media diagnostics: ") || line.starts_with("TEXT_SHAPE_OK: ");
}

inline std::vector<std::string> check_lines(const std::string& err) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < err.size()) {
    const auto end = err.find('\n', at);
    const std::string line = err.substr(at, end == std::string::npos ? end : end - at);
    if (!shell_line(line)) lines.push_back(line);
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return lines;
}
