#pragma once
// Telling an expected refusal from a failure: only a 4xx answer, or a realtime reject, counts
// as refused. A transport failure, a time-out or a 5xx is the check's failure with its text.
#include <expected>
#include <string>
#include <string_view>

#include "core/control/control_client.hpp"

namespace checks {

// Options for a check's service client: every answer's status is kept for its thread.
control::ClientOptions observed_options();
// The status of the last exchange on this thread (0: none arrived, or none was made).
int last_status();
void forget_status();

// Ok when `refused` failed on a 4xx answer; `accepted_text` when it succeeded; its own text
// otherwise. Call right after the request, on its thread.
template <class T>
std::expected<void, std::string> expect_http_refusal(const std::expected<T, std::string>& refused,
                                                     std::string_view accepted_text) {
  if (refused) return std::unexpected(std::string(accepted_text));
  const int status = last_status();
  if (status >= 400 && status <= 499) return {};
  return std::unexpected(refused.error());
}

// Whether a realtime submission's error text is the service's reject rather than a busy queue,
// a missing receipt or a broken operation thread.
bool is_realtime_reject(std::string_view error);

template <class T>
std::expected<void, std::string> expect_realtime_reject(
    const std::expected<T, std::string>& refused, std::string_view accepted_text) {
  if (refused) return std::unexpected(std::string(accepted_text));
  if (is_realtime_reject(refused.error())) return {};
  return std::unexpected(refused.error());
}

}  // namespace checks
