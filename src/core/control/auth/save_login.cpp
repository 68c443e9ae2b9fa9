/*
 * Turns a login into its saved-login record and hands it to the client's store under the service
 * address, or clears that entry when there is no refresh token to keep. Trouble in the store ends
 * in a warning and a successful return, so the caller carries on with the login in memory.
 */
#include "core/control/auth/save_login.hpp"

#include "core/base/log.hpp"

namespace control::auth {

std::string saved_login_text(const LoginSession& session) {
  base::json::Json saved = base::json::Json::object();
  saved["issuer"] = session.issuer;
  saved["client"] = session.client;
  saved["refresh"] = session.refresh.value_or("");
  return base::json::dump(saved);
}

std::expected<void, std::string> save_login(const ControlClient& client,
                                            const LoginSession& session) {
  // A login not meant to persist leaves the file as it is, neither written nor cleared.
  if (!session.persist) return {};
  if (!session.refresh) {
    // Not kept, so an earlier login's file must not come back in its place at the next start.
    if (auto cleared = client.login_store().clear(client.address_text()); !cleared)
      base::log::warn("core::control::auth",
                      "Login persistence unavailable ({}); using in-memory session",
                      cleared.error().kind);
    return {};
  }
  std::string text;
  try {
    text = saved_login_text(session);
  } catch (const std::exception&) {
    return std::unexpected("无法保存登录");
  }
  if (auto saved = client.login_store().save(client.address_text(), text); !saved) {
    base::log::warn("core::control::auth",
                    "Login persistence unavailable ({}); using in-memory session",
                    saved.error().kind);
  }
  return {};
}

}  // namespace control::auth
