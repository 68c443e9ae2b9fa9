/*
 * Runs the e-mail sign-in end to end against a loopback service: code sign-in, setting a password,
 * restore from disk, password sign-in, renewal and revocation. The steps form one chain, since
 * later ones rely on the account, password or saved file left by earlier ones. Two clients share
 * one login folder, which lets the second prove what the first wrote to disk. The first failure
 * ends the run, so the result line appears only after the whole chain has passed.
 */
#include "core/control/auth/email_smoke.hpp"

#include <cstdio>
#include <cstdlib>

#include "core/base/utf8.hpp"
#include "core/control/account.hpp"
#include "core/control/anonymous.hpp"
#include "core/control/auth/email_auth.hpp"
#include "core/control/auth/private_folder.hpp"
#include "core/control/auth/session.hpp"
#include "core/control/service_address.hpp"
#include "core/control/sign_in_config.hpp"

namespace control::auth {
namespace {

using Result = std::expected<void, std::string>;

std::expected<std::string, std::string> user_id(const ControlClient& client) {
  auto account = client.request<Account>("GET", "v1/account");
  if (!account) return std::unexpected(account.error());
  return std::move(account->user.id);
}

std::optional<std::string> environment_text(const char* name) {
  const char* value = std::getenv(name);
  if (!value || !base::utf8::is_valid(value)) return std::nullopt;
  return std::string(value);
}

Result run(const PrivateFolder& folder) {
  auto address = environment_text("WEXA_CLASSROOM_URL");
  if (!address) return std::unexpected("缺少测试地址");
  ClientOptions options;
  options.login_folder = folder.path() / "login";
  auto made = ControlClient::create(*address, options);
  if (!made) return std::unexpected(made.error());
  const ControlClient& client = *made;
  // Checked before fetch_config: what follows sets an account's password and relies on a test
  // path, so a service on another host is refused.
  if (!is_loopback_host(client.base_address()))
    return std::unexpected("邮箱测试仅允许隔离本机服务");

  auto config = fetch_config(client);
  if (!config) return std::unexpected(config.error());
  if (config->method != "email") return std::unexpected("未启用邮箱模式");
  const std::string email(kSmokeEmail);
  auto challenge = email_auth::request_code(client, email);
  if (!challenge) return std::unexpected(challenge.error());
  auto test_code = public_get<Json>(client, "_test/email-code");
  if (!test_code) return std::unexpected(test_code.error());
  // A reply that is not an object gets the end iterator, so the next test rejects it together with
  // an object lacking "code", before anything is dereferenced.
  auto code = test_code->is_object() ? test_code->find("code") : test_code->end();
  if (code == test_code->end() || !code->is_string()) return std::unexpected("missing test code");
  if (auto r = email_auth::verify(client, email, challenge->challenge, code->get<std::string>(),
                                  std::nullopt, true);
      !r)
    return r;
  auto user = user_id(client);
  if (!user) return std::unexpected(user.error());
  if (auto r = email_auth::set_password(client, std::string(kSmokePassword)); !r) return r;

  auto stored = client.login_store().load(client.address_text());
  if (!stored) return std::unexpected("saved login unreadable: " + stored.error().message);
  if (!*stored) return std::unexpected("saved login missing");
  auto saved = base::json::parse(**stored);
  // Three is the number of members Saved::from_json requires: issuer, client and refresh. An extra
  // one, such as a stored access token, fails the check.
  if (!saved || !saved->is_object() || saved->size() != 3)
    return std::unexpected("saved login must be an object of three members");
  if (saved->contains("access") || saved->contains("password"))
    return std::unexpected(
        R"(assertion failed: saved.get("access").is_none() && saved.get("password").is_none())");

  // A new client over the same folder has not signed in itself, so restore_login has to work from
  // the saved file.
  auto restarted = ControlClient::create(*address, options);
  if (!restarted) return std::unexpected(restarted.error());
  auto restored = restore_login(*restarted);
  if (!restored) return std::unexpected(restored.error());
  if (!*restored) return std::unexpected("assertion failed: restarted.restore()?");
  auto restarted_user = user_id(*restarted);
  if (!restarted_user) return std::unexpected(restarted_user.error());
  if (*restarted_user != *user) return std::unexpected("restored login belongs to another user");
  if (auto r = logout(*restarted); !r) return std::unexpected(r.error());
  restored = restore_login(*restarted);
  if (!restored) return std::unexpected(restored.error());
  if (*restored) return std::unexpected("assertion failed: !restarted.restore()?");

  // The password set earlier replaces the code, hence the empty challenge and code.
  if (auto r = email_auth::verify(client, email, "", "", std::string(kSmokePassword), true); !r)
    return r;
  // Zero lies far in the past on the Unix millisecond clock, so the next request must renew the
  // tokens; the same user id then shows that the renewal kept the identity.
  if (auto r = client.modify_session([](auto& session) {
        if (session) session->expires_at_ms = 0;
      });
      !r)
    return r;
  auto renewed_user = user_id(client);
  if (!renewed_user) return std::unexpected(renewed_user.error());
  if (*renewed_user != *user) return std::unexpected("identity changed");

  auto taken = client.take_session();
  if (!taken) return std::unexpected(taken.error());
  if (!*taken || !(*taken)->refresh) return std::unexpected("请先登录");
  // Called directly, this posts the refresh token and does not touch the saved file. restore_login
  // therefore meets a revoked token on disk, and the 401 branch of refresh_tokens has to remove
  // it, which the load below confirms.
  if (auto r = email_auth::logout(client, *(*taken)->refresh); !r) return r;
  restored = restore_login(client);
  if (!restored) return std::unexpected(restored.error());
  if (*restored) return std::unexpected("Revoked refresh token must require login");
  auto left = client.login_store().load(client.address_text());
  if (!left || *left)
    return std::unexpected(
        "assertion failed: client.login_store.load(client.address()).unwrap().is_none()");

  std::fputs(
      "EMAIL_AUTH_SMOKE_OK registration=true code_login=true password_login=true refresh=true "
      "logout=true disk_restore=true revoked_cleanup=true no_keystore=true\n",
      stdout);
  std::fflush(stdout);
  return {};
}

}  // namespace

// run has returned and destroyed its clients before the folder is removed with everything in it.
std::expected<void, std::string> run_email_auth_smoke() {
  auto folder = PrivateFolder::create();
  if (!folder) return std::unexpected("Cannot create isolated login store");
  return run(*folder);
}

}  // namespace control::auth
