/*
 * Sends the browser to the sign-out endpoint and waits for it to come back to a loopback port. The
 * listener opens first because its port is part of the redirect address, and it is already
 * listening when the browser starts, so a quick return is not lost. The random state, sent out and
 * expected back, ties the return to this sign-out.
 */
#include "core/control/auth/provider_logout.hpp"

#include <fmt/format.h>

#include "core/control/auth/browser_login.hpp"
#include "core/control/auth/callback.hpp"
#include "core/control/auth/loopback_listener.hpp"
#include "core/control/auth/pkce.hpp"

namespace control::auth {

std::expected<void, std::string> end_provider_session(const ControlClient& client,
                                                      const std::string& endpoint,
                                                      const std::string& client_id,
                                                      const CancelFlag& cancel,
                                                      const BrowserStep& browser) {
  auto listener = LoopbackListener::open();
  if (!listener) return std::unexpected(listener.error());
  const std::string redirect_text = fmt::format("http://127.0.0.1:{}/signed-out", listener->port());
  const auto redirect = base::Url::parse(redirect_text);
  if (!redirect) return std::unexpected("无法获取登录回调地址");
  const std::string state = random_state();
  auto address = authorization_address(
      endpoint,
      {{"client_id", client_id}, {"post_logout_redirect_uri", redirect_text}, {"state", state}});
  if (!address) return std::unexpected("退出地址无效");
  if (auto shown = browser(*address); !shown) return std::unexpected(shown.error());

  auto back = listener->wait(
      client, cancel, {kSignOutCancelledText, kSignOutTimedOutText, "退出回调失败"},
      [&](int fd) -> Answered {
        // A request that does not match gets a 400 and an empty optional, so the wait goes on and
        // a stray connection does not end the sign-out.
        if (!read_signed_out(fd, *redirect, state, client.clock())) {
          write_callback_answer(fd, 400, "Invalid sign-out callback.");
          return std::nullopt;
        }
        write_callback_answer(fd, 200, "Signed out. You can close this page.");
        // The empty string is a result, unlike nullopt, and so ends the wait; its content is not
        // used.
        return std::string();
      },
      kSignOutWaitMs);
  if (!back) return std::unexpected(back.error());
  return {};
}

}  // namespace control::auth
