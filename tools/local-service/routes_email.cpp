// E-mail sign-in under /v1/auth/email/: one-time codes (read back by tests from
// /_test/email-code), passwords, refresh with rotation, and revocation at sign-out.
#include <random>

#include "routes.hpp"

namespace local_service {
namespace {

// Signs users in by e-mail code, password or refresh token, using maps in the shared State for
// challenges, accounts and refresh tokens. A code request starts a challenge; verifying it spends
// the challenge and creates the account if there is none yet. Verify, password and refresh all
// finish in send_tokens, which records a new refresh token, and sign-out removes one. Handlers
// that take a body read it before they lock state.mutex, then hold the lock until the answer is
// written.
std::string six_digits() {
  static std::mutex mutex;
  static std::mt19937 engine{std::random_device{}()};
  // Drawing a number changes the one static engine, so draws take turns here whatever lock the
  // caller holds.
  std::lock_guard lock(mutex);
  // The remainder runs from 0 to 899999, so the sum runs from 100000 to 999999: six digits, with
  // no leading zero to pad.
  return std::to_string(100000 + engine() % 900000);
}

// The named string members of a JSON body; answers 400 itself when one is missing.
std::optional<std::vector<std::string>> strings(const httplib::Request& req, httplib::Response& res,
                                                std::initializer_list<const char*> names) {
  auto body = json_body(req, res);
  if (!body) return std::nullopt;
  std::vector<std::string> out;
  for (const char* name : names) {
    // A body that is not an object takes the same path as a missing name: found equals end() and
    // the answer is 400.
    auto found = body->is_object() ? body->find(name) : body->end();
    if (found == body->end() || !found->is_string()) {
      send_message(res, 400, std::string("缺少 ") + name);
      return std::nullopt;
    }
    // Values keep the order of names, so callers pick them by position: for {"email", "challenge",
    // "code"} the code is (*in)[2]. An empty string passes, as only the type is checked.
    out.push_back(found->get<std::string>());
  }
  return out;
}

// The caller must hold state.mutex and pass an address that has an account, because the operator[]
// lookup below would insert a blank account for an unknown one.
void send_tokens(State& state, httplib::Response& res, const std::string& email) {
  const std::string refresh = random_token();
  // The map is keyed by token, so one address can have several refresh tokens; a further sign-in
  // leaves the earlier ones valid.
  state.email_refresh[refresh] = email;
  send_json(res, 200,
            filled(state.fixtures.at("auth-email-verify.tokens.json"),
                   {{"/accessToken", state.issue_short_token(state.email_accounts[email].who)},
                    {"/refreshToken", refresh},
                    {"/expiresIn", state.sign_in.email_expires_in}}));
}

}  // namespace

void add_email_routes(Routes& routes, State& state, bool test_controls) {
  routes.post("/v1/auth/email/code", [&state](const httplib::Request& req, httplib::Response& res) {
    auto in = strings(req, res, {"email"});
    if (!in) return;
    std::lock_guard lock(state.mutex);
    // There is one slot for the whole service: a later request, even for another address, replaces
    // the code the test mailbox shows.
    state.last_email_code = six_digits();
    const std::string challenge = state.start_email_challenge((*in)[0], state.last_email_code);
    send_json(
        res, 200,
        filled(state.fixtures.at("auth-email-code.challenge.json"), {{"/challenge", challenge}}));
  });
  // The test mailbox: the code the last request sent. The client's own e-mail self-check reads
  // it, so it is served with the test routes.
  if (test_controls)
    routes.get("/_test/email-code", [&state](const httplib::Request&, httplib::Response& res) {
      std::lock_guard lock(state.mutex);
      if (state.last_email_code.empty()) return send_message(res, 404, "没有验证码");
      send_json(res, 200, Json{{"code", state.last_email_code}});
    });
  routes.post("/v1/auth/email/verify",
              [&state](const httplib::Request& req, httplib::Response& res) {
                auto in = strings(req, res, {"email", "challenge", "code"});
                if (!in) return;
                const std::string& email = (*in)[0];
                std::lock_guard lock(state.mutex);
                auto found = state.email_challenges.find((*in)[1]);
                if (found == state.email_challenges.end())
                  return send_message(res, 401, "验证码无效或已过期");
                // The code counts only together with the address its challenge was started for, so
                // a wrong address uses up a try just as a wrong code does.
                if (found->second.email != email || found->second.code != (*in)[2]) {
                  // Guessing six digits must not be possible: a few wrong tries spend it.
                  if (++found->second.wrong_tries >= kMaxCodeTries) {
                    // Clears the mailbox only while it still shows this challenge's code, so a
                    // newer request's code stays readable. This must come before the erase, which
                    // invalidates found.
                    if (state.last_email_code == found->second.code) state.last_email_code.clear();
                    state.email_challenges.erase(found);
                  }
                  return send_message(res, 401, "验证码无效或已过期");
                }
                // A challenge works once: sending the same correct code again finds nothing and
                // gets 401.
                state.email_challenges.erase(found);
                if (!state.email_accounts.contains(email))
                  state.email_accounts[email] = {{new_uuid(), email, "teacher"}, std::nullopt};
                send_tokens(state, res, email);
              });
  routes.post("/v1/auth/email/password",
              [&state](const httplib::Request& req, httplib::Response& res) {
                auto in = strings(req, res, {"email", "password"});
                if (!in) return;
                std::lock_guard lock(state.mutex);
                auto found = state.email_accounts.find((*in)[0]);
                // An account made by code has no password until one is set, and an empty optional
                // differs from every string, so it gets the same 401 as a wrong password or an
                // unknown address.
                if (found == state.email_accounts.end() || found->second.password != (*in)[1])
                  return send_message(res, 401, "邮箱或密码不正确");
                send_tokens(state, res, (*in)[0]);
              });
  routes.post("/v1/auth/email/refresh",
              [&state](const httplib::Request& req, httplib::Response& res) {
                auto in = strings(req, res, {"refreshToken"});
                if (!in) return;
                std::lock_guard lock(state.mutex);
                auto found = state.email_refresh.find((*in)[0]);
                if (found == state.email_refresh.end())
                  return send_message(res, 401, "登录已过期，请重新登录");
                // Copied, not referenced: the erase below destroys the entry that holds the
                // address, and send_tokens still needs it.
                const std::string email = found->second;
                state.email_refresh.erase(found);  // rotation: the old token is spent
                send_tokens(state, res, email);
              });
  routes.post("/v1/auth/email/logout",
              [&state](const httplib::Request& req, httplib::Response& res) {
                auto in = strings(req, res, {"refreshToken"});
                if (!in) return;
                std::lock_guard lock(state.mutex);
                // Erasing an unknown token does nothing, so a repeated sign-out is answered 200 as
                // well.
                state.email_refresh.erase((*in)[0]);
                send_json(res, 200, Json::object());
              });
  routes.post("/v1/auth/email/password/set",
              [&state](const httplib::Request& req, httplib::Response& res) {
                auto who = require_login(state, req, res);
                if (!who) return;
                auto in = strings(req, res, {"password"});
                if (!in) return;
                std::lock_guard lock(state.mutex);
                // Accounts are keyed by address while the login is known by its user id, hence the
                // scan. A login that matches no e-mail account falls through to the 403.
                for (auto& [email, account] : state.email_accounts)
                  if (account.who.user_id == who->user_id) {
                    account.password = (*in)[0];
                    return send_json(res, 200, Json::object());
                  }
                send_message(res, 403, "此账号不能设置密码");
              });
}

}  // namespace local_service
