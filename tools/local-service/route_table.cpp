#include "route_table.hpp"

#include <algorithm>

namespace local_service {
namespace {

// The order methods are listed in an Allow header.
constexpr std::string_view kMethodOrder[] = {"GET", "HEAD", "POST", "PUT", "DELETE"};

std::string allow_text(const std::vector<std::string_view>& methods) {
  std::string text;
  for (std::string_view method : kMethodOrder) {
    if (std::find(methods.begin(), methods.end(), method) == methods.end()) continue;
    if (!text.empty()) text += ", ";
    text += method;
  }
  return text;
}

// The plain text every match of `pattern` starts with (up to its first special character, less a
// character a quantifier makes optional), and whether that text is the whole pattern. A pattern
// with an alternative at its top level has no such text.
std::pair<std::string, bool> literal_start(std::string_view pattern) {
  constexpr std::string_view special = "\\^$.|?*+()[]{}";
  int depth = 0;
  bool in_class = false;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    const char c = pattern[i];
    if (c == '\\') {
      ++i;
    } else if (in_class) {
      in_class = c != ']';
    } else if (c == '[') {
      in_class = true;
    } else if (c == '(') {
      ++depth;
    } else if (c == ')') {
      --depth;
    } else if (c == '|' && depth == 0) {
      return {"", false};
    }
  }
  const std::size_t end = pattern.find_first_of(special);
  if (end == std::string_view::npos) return {std::string(pattern), true};
  std::string literal(pattern.substr(0, end));
  if (std::string_view("?*{").find(pattern[end]) != std::string_view::npos && !literal.empty())
    literal.pop_back();
  return {literal, false};
}

}  // namespace

std::size_t RouteTable::add(std::string method, const std::string& pattern, std::size_t body_limit,
                            bool fallback, std::chrono::seconds request_time, bool streamed,
                            bool sunk) {
  auto [literal, only_literal] = literal_start(pattern);
  entries_.push_back({std::move(method), std::regex(pattern), std::move(literal), only_literal,
                      body_limit, fallback, request_time, streamed, sunk});
  return entries_.size() - 1;
}

RouteCheck RouteTable::check(std::string_view method, const std::string& path) const {
  // HEAD is served by the GET route.
  const std::string_view as = method == "HEAD" ? std::string_view("GET") : method;
  for (bool fallback : {false, true}) {
    std::vector<std::string_view> methods;
    const Entry* match = nullptr;
    for (const auto& entry : entries_) {
      // Every request is checked against every route: the plain start of a pattern rules most
      // of them out without running the expression.
      if (entry.fallback != fallback || !path.starts_with(entry.literal)) continue;
      if (entry.only_literal ? path != entry.literal : !std::regex_match(path, entry.pattern))
        continue;
      methods.push_back(entry.method);
      if (entry.method == "GET") methods.push_back("HEAD");
      if (!match && entry.method == as) match = &entry;
    }
    if (methods.empty()) continue;
    if (match)
      return {true,
              {},
              match->body_limit,
              match->request_time,
              match->streamed,
              match->sunk,
              static_cast<std::size_t>(match - entries_.data()),
              &match->pattern,
              match->only_literal};
    return {false, allow_text(methods), 0};
  }
  return {false, {}, 0};
}

}  // namespace local_service
