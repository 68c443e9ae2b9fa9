// The sign-in callback reader over a socket pair: the input is the browser's request, written
// whole and then the writing side shut. The reader never hangs on a request that has ended, and
// gives a code only for a GET of the callback path whose state matches, whose issuer (when sent)
// matches and which carries a code of 1 to 4,095 bytes.
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <variant>

#include "core/base/clock.hpp"
#include "core/control/auth/callback.hpp"
#include "support.hpp"

namespace {

constexpr std::string_view kState = "st8";
constexpr std::string_view kIssuer = "http://127.0.0.1:47100/oidc";

const base::Url& redirect() {
  static const base::Url url = *base::Url::parse("http://127.0.0.1:41234/callback");
  return url;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Beyond the limit the reader stops reading; more bytes only fill the socket's buffer.
  if (size > control::auth::kCallbackRequestLimit + 64) return 0;
  int pair[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM, 0, pair) != 0) fuzz::broken("a socket pair opens");
  std::size_t sent = 0;
  while (sent < size) {
    const ssize_t n = ::send(pair[0], data + sent, size - sent, MSG_NOSIGNAL);
    if (n <= 0) fuzz::broken("the request fits the socket's buffer");
    sent += static_cast<std::size_t>(n);
  }
  ::shutdown(pair[0], SHUT_WR);

  const auto outcome =
      control::auth::read_callback(pair[1], redirect(), kState, kIssuer, base::system_clock());
  if (const auto* code = std::get_if<control::auth::CallbackCode>(&outcome)) {
    const std::string_view text = fuzz::text_of(data, size);
    fuzz::expect(text.starts_with("GET") || text.find_first_not_of(" \t\r\n\f\v") != 0,
                 "a code comes only from a GET request");
    fuzz::expect(!code->code.empty() && code->code.size() <= 4'095, "a code has 1 to 4,095 bytes");
  }
  control::auth::write_callback_answer(pair[1], 400, "回调无效");
  ::close(pair[0]);
  ::close(pair[1]);
  return 0;
}
