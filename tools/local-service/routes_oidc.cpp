// A small OpenID Connect provider under /oidc: discovery, an authorization endpoint with a login
// form for the test identities, PKCE (S256), the token endpoint with the authorization-code and
// refresh-token grants, revocation (RFC 7009) and introspection (RFC 7662). Its access tokens
// are accepted by the service's own API.
#include <openssl/evp.h>

#include "routes.hpp"

namespace local_service {
namespace {

// Signs a test identity in through the authorization-code flow, with its codes and tokens kept in
// state under state.mutex. The login form carries the authorization request in hidden fields, and
// a right password stores a code with the PKCE challenge, the redirect address and the identity.
// The token endpoint compares that challenge with s256 of the client's verifier and builds its
// reply in token_answer. Refresh tokens live in oidc_refresh, where the refresh grant and
// introspection look them up and revocation erases them.
std::string s256(const std::string& verifier) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  EVP_Digest(verifier.data(), verifier.size(), digest, &size, EVP_sha256(), nullptr);
  return base64url(digest, size);
}

// Goes through the text once, so the ampersands of the entities it writes are not escaped again.
// Both kinds of quote are replaced because login_page puts the results inside quoted attribute
// values.
std::string html_escape(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// A redirect address of the desktop client's loopback listener.
bool loopback_redirect(const std::string& uri) {
  const std::string prefix = "http://127.0.0.1:";
  if (uri.rfind(prefix, 0) != 0) return false;
  std::size_t i = prefix.size();
  // The index where the port starts, not a count: i must move past it, so an empty port is
  // refused.
  const std::size_t digits = i;
  while (i < uri.size() && std::isdigit(static_cast<unsigned char>(uri[i]))) ++i;
  // After the prefix, "5173/callback" passes, while "/callback" and "5173/callback?x=1" do not.
  return i > digits && uri.substr(i) == "/callback";
}

// Read in two places: check_authorize demands each name exactly once, and login_page writes each
// into the form. A name added here becomes both required and carried through the login.
const char* kAuthorizeParams[] = {
    "response_type", "client_id",      "redirect_uri",         "scope",
    "state",         "code_challenge", "code_challenge_method"};

void plain(httplib::Response& res, int status, const std::string& text) {
  res.status = status;
  res.set_content(text, "text/plain; charset=utf-8");
}

// The authorization request's parameters, checked; an error text for the page otherwise.
std::optional<std::string> check_authorize(const httplib::Request& req, const SignInSettings& s) {
  for (const char* name : kAuthorizeParams)
    if (!req.has_param(name) || req.get_param_value_count(name) != 1)
      return std::string("missing or repeated parameter ") + name;
  if (req.get_param_value("response_type") != "code") return "unsupported response_type";
  if (req.get_param_value("client_id") != s.client_id) return "unknown client";
  if (!loopback_redirect(req.get_param_value("redirect_uri"))) return "redirect_uri not allowed";
  if (req.get_param_value("code_challenge_method") != "S256") return "PKCE S256 required";
  // A SHA-256 digest has 256 bits; at 6 bits a character, base64url without padding needs 43
  // characters.
  if (req.get_param_value("code_challenge").size() != 43) return "invalid code_challenge";
  if (req.get_param_value("scope").find("openid") == std::string::npos) return "scope lacks openid";
  // The prompt and the nonce may be absent, so only a repeat is refused.
  if (req.get_param_value_count("prompt") > 1) return "repeated parameter prompt";
  if (req.get_param_value_count("nonce") > 1) return "repeated parameter nonce";
  return std::nullopt;
}

// Compares whole words between single spaces, so "offline_access" is found in "openid
// offline_access" but not in "openid offline_access2". After the last word, start is one past the
// length, which ends the loop.
bool has_word(const std::string& words, const std::string& word) {
  std::size_t start = 0;
  while (start <= words.size()) {
    std::size_t end = words.find(' ', start);
    if (end == std::string::npos) end = words.size();
    if (words.compare(start, end - start, word) == 0) return true;
    start = end + 1;
  }
  return false;
}

// OIDC Core 11: "offline_access" is granted only after consent, or by the client's policy.
bool grants_offline(const httplib::Request& req, const SignInSettings& s) {
  return has_word(req.get_param_value("scope"), "offline_access") &&
         (s.oidc_refresh_policy || has_word(req.get_param_value("prompt"), "consent"));
}

// Used for the first view, with an empty message, and again after a failed login. The second page
// is built from the posted form itself, so the parameters last through any number of tries.
std::string login_page(const httplib::Request& req, const std::string& message) {
  std::string page =
      "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Local classroom sign-in</title>"
      "</head><body><h1>Sign in</h1>";
  if (!message.empty()) page += "<p class=\"error\">" + html_escape(message) + "</p>";
  page += "<form method=\"post\" action=\"/oidc/authorize\">";
  for (const char* name : kAuthorizeParams)
    page += std::string("<input type=\"hidden\" name=\"") + name + "\" value=\"" +
            html_escape(req.get_param_value(name)) + "\">";
  // Written only when they were sent. The POST needs both: grants_offline reads the prompt, and
  // the nonce is stored with the code for the ID token.
  for (const char* name : {"prompt", "nonce"})
    if (req.has_param(name))
      page += std::string("<input type=\"hidden\" name=\"") + name + "\" value=\"" +
              html_escape(req.get_param_value(name)) + "\">";
  page +=
      "<label>User <input name=\"username\"></label>"
      "<label>Password <input type=\"password\" name=\"password\"></label>"
      "<button type=\"submit\" name=\"action\" value=\"login\">Sign in</button>"
      "<button type=\"submit\" name=\"action\" value=\"cancel\">Cancel</button>"
      "</form></body></html>";
  return page;
}

// The question mark can be added without looking for an earlier one, because loopback_redirect
// accepts only addresses that end in "/callback" right after the port.
std::string with_query(const std::string& uri, const httplib::Params& params) {
  return uri + "?" + httplib::detail::params_to_query_str(params);
}

// The ID token of a code's exchange: its claims carry the authorization request's nonce back.
// Its signature is the fixture's placeholder: the client reads the claims of a token it took
// straight from this endpoint and checks no signature.
std::string id_token(const State& state, const Identity& who, const std::string& nonce) {
  Json claims{
      {"iss", service_origin() + "/oidc"}, {"sub", who.role}, {"aud", state.sign_in.client_id}};
  // An empty nonce means the request had none, and the claim is then left out instead of being
  // sent empty.
  if (!nonce.empty()) claims["nonce"] = nonce;
  const std::string header = R"({"alg":"EdDSA"})";
  // The claims are dumped once for the pointer and once for the length. Both give the same text
  // because nothing changes the claims in between, and the temporaries live until the whole
  // expression has been evaluated.
  return base64url(reinterpret_cast<const unsigned char*>(header.data()), header.size()) + "." +
         base64url(reinterpret_cast<const unsigned char*>(claims.dump().data()),
                   claims.dump().size()) +
         ".c2lnbmF0dXJl";
}

// Starts from the fixture and then fills or removes the optional members, so that the settings
// decide whether they appear. Each call issues a new access token, and both callers hold
// state.mutex. The nonce is passed for a code exchange only; a refresh passes none, and id_token
// is not called.
Json token_answer(State& state, const Identity& who, const std::string& refresh,
                  const std::optional<std::string>& nonce = std::nullopt) {
  const SignInSettings& s = state.sign_in;
  Json answer = filled(state.fixtures.at("oidc-token.token.json"),
                       {{"/access_token", state.issue_token(who)}});
  if (nonce) answer = filled(std::move(answer), {{"/id_token", id_token(state, who, *nonce)}});
  // Without a configured lifetime the member is dropped, so the client is not given the fixture's
  // value.
  if (s.oidc_expires_in)
    answer = filled(std::move(answer), {{"/expires_in", *s.oidc_expires_in}});
  else
    answer = without(std::move(answer), {"/expires_in"});
  // An empty refresh string means that no new token was made, so the member is left out.
  if (s.oidc_refresh && !refresh.empty())
    answer = filled(std::move(answer), {{"/refresh_token", refresh}});
  else
    answer = without(std::move(answer), {"/refresh_token"});
  return answer;
}

void token_error(httplib::Response& res, int status, const std::string& error) {
  send_json(res, status, Json{{"error", error}});
}

}  // namespace

void add_oidc_routes(Routes& routes, State& state) {
  routes.get("/oidc/.well-known/openid-configuration",
             [&state](const httplib::Request&, httplib::Response& res) {
               // The same string stands in the ID token's "iss" claim and in the "iss" of each
               // redirect, so a client that compares them finds them equal.
               const std::string issuer = service_origin() + "/oidc";
               send_json(res, 200,
                         filled(state.fixtures.at("oidc-discovery.discovery.json"),
                                {{"/issuer", issuer},
                                 {"/authorization_endpoint", issuer + "/authorize"},
                                 {"/token_endpoint", issuer + "/token"},
                                 {"/revocation_endpoint", issuer + "/revoke"},
                                 {"/introspection_endpoint", issuer + "/introspect"},
                                 {"/jwks_uri", issuer + "/jwks"}}));
             });

  routes.get("/oidc/authorize", [&state](const httplib::Request& req, httplib::Response& res) {
    std::lock_guard lock(state.mutex);
    // A bad request is answered on the page and not by a redirect, since the redirect address may
    // be the very parameter that failed.
    if (auto error = check_authorize(req, state.sign_in)) return plain(res, 400, *error);
    res.status = 200;
    res.set_content(login_page(req, ""), "text/html; charset=utf-8");
  });

  routes.post("/oidc/authorize", [&state](const httplib::Request& req, httplib::Response& res) {
    const std::string issuer = service_origin() + "/oidc";
    std::lock_guard lock(state.mutex);
    // Checked again because these values come from the submitted form, which need not be the one
    // the GET produced.
    if (auto error = check_authorize(req, state.sign_in)) return plain(res, 400, *error);
    const std::string redirect = req.get_param_value("redirect_uri");
    const std::string client_state = req.get_param_value("state");
    // Handled before the credentials, so that Cancel works with both fields empty.
    if (req.get_param_value("action") == "cancel") {
      res.status = 302;
      res.set_header("Location", with_query(redirect, {{"error", "access_denied"},
                                                       {"state", client_state},
                                                       {"iss", issuer}}));
      return;
    }
    const std::string user = req.get_param_value("username");
    // All identities share one password. An unknown user and a wrong password get the same text,
    // so the answer does not tell which it was.
    auto found = state.identities.find(user);
    if (found == state.identities.end() ||
        req.get_param_value("password") != state.sign_in.oidc_password) {
      res.status = 401;
      res.set_content(login_page(req, "Unknown user or wrong password."),
                      "text/html; charset=utf-8");
      return;
    }
    const std::string code = random_token();
    // Whether a refresh token may follow is settled now and stored, because grants_offline reads
    // the scope and prompt of this request and the token endpoint does not ask for them again.
    state.oidc_codes[code] = {req.get_param_value("client_id"),      redirect,
                              req.get_param_value("code_challenge"), found->second,
                              grants_offline(req, state.sign_in),    req.get_param_value("nonce")};
    res.status = 302;
    res.set_header(
        "Location",
        with_query(redirect, {{"code", code}, {"state", client_state}, {"iss", issuer}}));
  });

  routes.post("/oidc/token", [&state](const httplib::Request& req, httplib::Response& res) {
    // Only the start is compared, so a charset after the media type is accepted.
    if (req.get_header_value("Content-Type").rfind("application/x-www-form-urlencoded", 0) != 0)
      return token_error(res, 400, "invalid_request");
    std::lock_guard lock(state.mutex);
    const SignInSettings& s = state.sign_in;
    if (req.get_param_value("client_id") != s.client_id)
      return token_error(res, 401, "invalid_client");
    const std::string grant = req.get_param_value("grant_type");
    if (grant == "authorization_code") {
      auto found = state.oidc_codes.find(req.get_param_value("code"));
      if (found == state.oidc_codes.end()) return token_error(res, 400, "invalid_grant");
      // Copied because the erase below ends the life of the stored entry, while the checks and the
      // answer still need it.
      const AuthorizationCode code = found->second;
      state.oidc_codes.erase(found);  // one exchange per code, good or bad
      if (code.client_id != s.client_id ||
          code.redirect_uri != req.get_param_value("redirect_uri") ||
          s256(req.get_param_value("code_verifier")) != code.challenge)
        return token_error(res, 400, "invalid_grant");
      std::string refresh;
      // Needs both the setting and the offline grant stored with the code; otherwise refresh stays
      // empty and token_answer omits it.
      if (s.oidc_refresh && code.offline) {
        refresh = random_token();
        state.oidc_refresh[refresh] = code.who;
      }
      return send_json(res, 200, token_answer(state, code.who, refresh, code.nonce));
    }
    if (grant == "refresh_token") {
      auto found = state.oidc_refresh.find(req.get_param_value("refresh_token"));
      if (found == state.oidc_refresh.end()) return token_error(res, 400, "invalid_grant");
      const Identity who = found->second;
      std::string refresh;
      // With rotation the old token is erased, so using it again gives invalid_grant. Without it
      // refresh stays empty, the answer has no refresh_token, and the token the client already
      // holds goes on working.
      if (s.oidc_rotate) {
        state.oidc_refresh.erase(found);
        refresh = random_token();
        state.oidc_refresh[refresh] = who;
      }
      return send_json(res, 200, token_answer(state, who, refresh));
    }
    token_error(res, 400, "unsupported_grant_type");
  });

  // RFC 7009 for the public client: a refresh token is forgotten; an unknown token is answered
  // 200 all the same.
  routes.post("/oidc/revoke", [&state](const httplib::Request& req, httplib::Response& res) {
    if (req.get_header_value("Content-Type").rfind("application/x-www-form-urlencoded", 0) != 0 ||
        !req.has_param("token"))
      return token_error(res, 400, "invalid_request");
    std::lock_guard lock(state.mutex);
    if (req.get_param_value("client_id") != state.sign_in.client_id)
      return token_error(res, 401, "invalid_client");
    state.oidc_refresh.erase(req.get_param_value("token"));
    res.status = 200;
  });

  // RFC 7662, for the tests: whether a refresh or access token is still honoured.
  routes.post("/oidc/introspect", [&state](const httplib::Request& req, httplib::Response& res) {
    std::lock_guard lock(state.mutex);
    if (req.get_param_value("client_id") != state.sign_in.client_id)
      return token_error(res, 401, "invalid_client");
    const std::string token = req.get_param_value("token");
    // Points into one of the two maps, so it may be used only while the lock is held.
    const Identity* who = nullptr;
    if (auto found = state.oidc_refresh.find(token); found != state.oidc_refresh.end())
      who = &found->second;
    else if (auto access = state.tokens.find(token); access != state.tokens.end())
      who = &access->second;
    // An unknown token is a normal answer with status 200, not an error.
    if (!who) return send_json(res, 200, Json{{"active", false}});
    send_json(res, 200,
              Json{{"active", true}, {"sub", who->role}, {"client_id", state.sign_in.client_id}});
  });
}

}  // namespace local_service
