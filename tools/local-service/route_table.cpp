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

// The literal text a pattern starts with, up to its first special character; a quantifier makes
// the character before it optional, so that one is left out too. Checked before the costly match.
std::string literal_prefix(const std::string& pattern) {
  int depth = 0;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    const char c = pattern[i];
    if (c == '\\') ++i;
    else if (c == '(') ++depth;
    else if (c == ')') --depth;
    else if (c == '|' && depth == 0) return {};  // alternatives at the top: no common start
  }
  std::string prefix;
  for (char c : pattern) {
    if (std::string_view("\\^$.|?*+()[]{}").find(c) != std::string_view::npos) {
      if ((c == '?' || c == '*' || c == '{') && !prefix.empty()) prefix.pop_back();
      break;
    }
    prefix += c;
  }
  return prefix;
}

}  // namespace

std::size_t RouteTable::add(std::string method, const std::string& pattern,
                            std::size_t body_limit, bool fallback,
                            std::chrono::seconds request_time, bool streamed) {
  entries_.push_back(
      {std::move(method), std::regex(pattern), literal_prefix(pattern), body_limit, fallback,
       request_time, streamed});
  return entries_.size() - 1;
}

RouteCheck RouteTable::check(std::string_view method, const std::string& path) const {
  // HEAD is served by the GET route.
  const std::string_view as = method == "HEAD" ? std::string_view("GET") : method;
  for (bool fallback : {false, true}) {
    std::vector<std::string_view> methods;
    const Entry* match = nullptr;
    for (const auto& entry : entries_) {
      if (entry.fallback != fallback || !path.starts_with(entry.prefix) ||
          !std::regex_match(path, entry.pattern))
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
              static_cast<std::size_t>(match - entries_.data()),
              &match->pattern};
    return {false, allow_text(methods), 0};
  }
  return {false, {}, 0};
}

}  // namespace local_service
