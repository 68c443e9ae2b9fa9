#pragma once
// Which methods each path takes and how large a body each route accepts, looked up from the
// request head alone, so that a request is refused before its body is read.
#include <chrono>
#include <cstddef>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

namespace local_service {

// What the head of a request may go on to.
struct RouteCheck {
  bool allowed = false;  // false: answer 405 with `allow`
  std::string allow;     // "GET, HEAD, POST"
  std::size_t body_limit = 0;
  std::chrono::seconds request_time{0};  // 0: the usual limits::kRequestTime
  bool streamed = false;                 // the handler reads the body itself, piece by piece
  bool sunk = false;                     // the handler hands back a sink for the body
  std::size_t route = 0;                 // the route's number, in the order they were added
  const std::regex* pattern = nullptr;
  bool literal = false;  // the pattern is plain text: the path is all it matches, with no groups
};

class RouteTable {
 public:
  // A route of one method; a fallback route answers paths no other route takes. Its number.
  std::size_t add(std::string method, const std::string& pattern, std::size_t body_limit,
                  bool fallback = false, std::chrono::seconds request_time = {},
                  bool streamed = false, bool sunk = false);
  // `path` is the decoded path, without the query.
  RouteCheck check(std::string_view method, const std::string& path) const;

 private:
  struct Entry {
    std::string method;
    std::regex pattern;
    // What every path the pattern matches starts with; the whole pattern when it is only that.
    std::string literal;
    bool only_literal = false;
    std::size_t body_limit;
    bool fallback;
    std::chrono::seconds request_time;
    bool streamed;
    bool sunk;
  };
  std::vector<Entry> entries_;
};

}  // namespace local_service
