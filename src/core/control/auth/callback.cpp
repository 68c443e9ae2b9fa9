/*
 * Reads one HTTP request from an accepted socket, decides whether it is the browser's expected
 * return, and writes a short answer. Both readers go through read_query, which takes the target
 * from the request line, requires the redirect's path and decodes the query. read_callback then
 * checks state and issuer before it looks at an error or a code; read_signed_out checks the state
 * alone. The socket stays open throughout, so closing it is left to the caller.
 */
#include "core/control/auth/callback.hpp"

#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <expected>
#include <map>
#include <vector>

#include <fmt/format.h>

#include "core/base/utf8.hpp"

namespace control::auth {
namespace {

constexpr std::int64_t kSliceMs = 50;

bool set_timeout(int fd, int option) {
  timeval two_seconds{2, 0};
  return setsockopt(fd, SOL_SOCKET, option, &two_seconds, sizeof two_seconds) == 0;
}

bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

// The target of a GET request line read from `fd`, or why there is none.
std::expected<std::string, std::string> read_get_target(int fd, const base::Clock& clock) {
  if (!set_timeout(fd, SO_RCVTIMEO)) return std::unexpected("读取回调失败");
  // The time limit holds for the whole request, not for each byte: a peer that trickles bytes
  // must not keep the sign-in from its cancel flag and its time limit. The wait is cut into
  // short slices so that the limit is read from the clock, not from the slices.
  const std::int64_t deadline = clock.steady_ms() + kCallbackReadMs;
  std::string bytes;
  // Reading byte by byte stops exactly at the blank line, leaving any body unread. The loop also
  // ends at the size limit or when the peer closes, and what arrived is still parsed: a 9,000-byte
  // request is cut at 8,192 bytes, yet its first line can be accepted.
  while (bytes.size() < kCallbackRequestLimit && !bytes.ends_with("\r\n\r\n")) {
    const std::int64_t left = deadline - clock.steady_ms();
    if (left <= 0) return std::unexpected("读取回调失败");
    pollfd readable{fd, POLLIN, 0};
    // With 1,500 ms left this waits 50 ms, with 30 ms left only 30.
    const int ready =
        ::poll(&readable, 1, static_cast<int>(std::min<std::int64_t>(left, kSliceMs)));
    if (ready < 0 && errno != EINTR) return std::unexpected("读取回调失败");
    // An elapsed slice or an interrupted poll goes back to the deadline check.
    if (ready <= 0) continue;
    char c = 0;
    const ssize_t n = ::recv(fd, &c, 1, 0);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected("读取回调失败");
    }
    bytes += c;
  }
  if (!base::utf8::is_valid(bytes)) return std::unexpected("回调无效");
  if (bytes.empty()) return std::unexpected("回调为空");
  std::string_view line = bytes;
  if (auto end = line.find('\n'); end != std::string_view::npos) line = line.substr(0, end);
  if (line.ends_with('\r')) line.remove_suffix(1);

  // "GET /callback?code=a HTTP/1.1" gives three words; the third is not checked.
  std::vector<std::string_view> words;
  for (std::size_t i = 0; i < line.size();) {
    while (i < line.size() && is_space(line[i])) ++i;
    const std::size_t start = i;
    while (i < line.size() && !is_space(line[i])) ++i;
    if (i > start) words.push_back(line.substr(start, i - start));
  }
  if (words.empty() || words[0] != "GET") return std::unexpected("回调方法无效");
  if (words.size() < 2) return std::unexpected("回调地址无效");
  return std::string(words[1]);
}

// The query pairs of a request to the redirect's path, each name once.
std::expected<std::map<std::string, std::string>, std::string> read_query(
    int fd, const base::Url& redirect, const base::Clock& clock) {
  auto target = read_get_target(fd, clock);
  if (!target) return std::unexpected(target.error());
  // The "?" is part of the prefix, so for "/callback" both a bare "/callback" and
  // "/callbacks?code=a" are refused.
  const std::string prefix = redirect.path() + "?";
  if (!target->starts_with(prefix)) return std::unexpected("回调路径无效");

  auto url = redirect.resolve(*target);
  if (!url) return std::unexpected("回调地址无效");
  std::map<std::string, std::string> params;
  // emplace keeps the first value and reports false for a repeated name, so a request with two
  // states or two codes is refused whole instead of one being picked.
  for (auto& [name, value] : base::form::decode(url->query().value_or("")))
    if (!params.emplace(name, value).second) return std::unexpected("重复回调参数");
  return params;
}

}  // namespace

CallbackOutcome read_callback(int fd, const base::Url& redirect, std::string_view expected_state,
                              std::string_view expected_issuer, const base::Clock& clock) {
  auto query = read_query(fd, redirect, clock);
  if (!query) return CallbackInvalid{query.error()};
  const auto& params = *query;

  auto state = params.find("state");
  if (state == params.end() || state->second != expected_state)
    return CallbackInvalid{"登录状态不匹配"};
  // The issuer is optional: a missing "iss" passes, a present one must match exactly.
  if (auto iss = params.find("iss"); iss != params.end() && iss->second != expected_issuer)
    return CallbackInvalid{"登录服务不匹配"};
  // This stays after the state check because a refusal ends the sign-in while an invalid callback
  // lets the wait go on; a request without the right state must not end it. An error wins even
  // when a code is also present.
  if (params.contains("error")) return CallbackRefused{};
  auto code = params.find("code");
  // The size is that of the decoded value: 4,095 bytes pass, 4,096 do not.
  if (code == params.end() || code->second.empty() || code->second.size() > 4'095)
    return CallbackInvalid{"缺少登录码"};
  return CallbackCode{code->second};
}

bool read_signed_out(int fd, const base::Url& redirect, std::string_view expected_state,
                     const base::Clock& clock) {
  auto query = read_query(fd, redirect, clock);
  if (!query) return false;
  auto state = query->find("state");
  return state != query->end() && state->second == expected_state;
}

void write_callback_answer(int fd, int status, std::string_view body) {
  // Limits each send to two seconds, so a peer that stops reading cannot hold the caller for good.
  set_timeout(fd, SO_SNDTIMEO);
  std::string answer = fmt::format(
      "HTTP/1.1 {} Result\r\nContent-Type: text/plain; charset=utf-8\r\nCache-Control: "
      "no-store\r\nConnection: close\r\nContent-Length: {}\r\n\r\n",
      status, body.size());
  answer += body;
  std::size_t sent = 0;
  while (sent < answer.size()) {
    // MSG_NOSIGNAL turns a closed peer into an error return instead of a SIGPIPE that could end
    // the process. A send may take only part of the answer, hence the loop.
    const ssize_t n = ::send(fd, answer.data() + sent, answer.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    sent += static_cast<std::size_t>(n);
  }
}

}  // namespace control::auth
