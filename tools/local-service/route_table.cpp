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

}  // namespace

void RouteTable::add(std::string method, const std::string& pattern, std::size_t body_limit,
                     bool fallback, std::chrono::seconds request_time) {
  entries_.push_back({std::move(method), std::regex(pattern), body_limit, fallback, request_time});
}

RouteCheck RouteTable::check(std::string_view method, const std::string& path) const {
  // httplib serves HEAD with the GET route.
  const std::string_view as = method == "HEAD" ? std::string_view("GET") : method;
  for (bool fallback : {false, true}) {
    std::vector<std::string_view> methods;
    const Entry* match = nullptr;
    for (const auto& entry : entries_) {
      if (entry.fallback != fallback || !std::regex_match(path, entry.pattern)) continue;
      methods.push_back(entry.method);
      if (entry.method == "GET") methods.push_back("HEAD");
      if (!match && entry.method == as) match = &entry;
    }
    if (methods.empty()) continue;
    if (match) return {true, {}, match->body_limit, match->request_time};
    return {false, allow_text(methods), 0};
  }
  return {false, {}, 0};
}

}  // namespace local_service
