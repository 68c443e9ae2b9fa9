/*
 * Asks an OpenID issuer on this machine whether an access token is active and whose it is. The
 * constructor splits the issuer's address into port and path; the first token check fetches the
 * discovery document and remembers the introspection path, and each check then posts its token
 * there. A failed request or an unfit answer comes back as no subject, not as an exception.
 */
#include "external_issuer.hpp"

#include <cctype>

#include <httplib.h>
#include <nlohmann/json.hpp>

namespace local_service {
namespace {

constexpr const char* kPrefix = "http://127.0.0.1:";
constexpr int kTimeoutSeconds = 5;

// The port and path of a loopback issuer; port 0 when it is not one.
std::pair<int, std::string> split(const std::string& issuer) {
  const std::string prefix = kPrefix;
  if (issuer.rfind(prefix, 0) != 0) return {0, ""};
  std::size_t i = prefix.size();
  int port = 0;
  // Stopping once port passes 65535 keeps a long run of digits from overflowing the int; the range
  // check below then refuses it.
  while (i < issuer.size() && std::isdigit(static_cast<unsigned char>(issuer[i])) && port < 65536)
    port = port * 10 + (issuer[i++] - '0');
  if (i == prefix.size() || port < 1 || port > 65535) return {0, ""};
  std::string path = issuer.substr(i);
  if (!path.empty() && path[0] != '/') return {0, ""};
  while (!path.empty() && path.back() == '/') path.pop_back();
  return {port, path};
}

httplib::Client client_for(int port) {
  httplib::Client client("127.0.0.1", port);
  client.set_connection_timeout(kTimeoutSeconds);
  client.set_read_timeout(kTimeoutSeconds);
  client.set_write_timeout(kTimeoutSeconds);
  return client;
}

}  // namespace

bool loopback_issuer(const std::string& issuer) {
  return split(issuer).first != 0;
}

ExternalIssuer::ExternalIssuer(std::string issuer, std::string client_id,
                               std::string introspection_client, std::string introspection_secret)
    : issuer_(std::move(issuer)),
      client_id_(std::move(client_id)),
      introspection_client_(std::move(introspection_client)),
      introspection_secret_(std::move(introspection_secret)) {
  std::tie(port_, path_) = split(issuer_);
  origin_ = std::string(kPrefix) + std::to_string(port_);
}

// The path is cached only after every check has passed, so a failed discovery is tried again with
// the next token. The lock is held across the request, so that callers arriving meanwhile wait for
// its result instead of sending their own.
std::optional<std::string> ExternalIssuer::introspection_endpoint() {
  std::lock_guard lock(mutex_);
  if (endpoint_) return endpoint_;
  auto client = client_for(port_);
  auto answer = client.Get(path_ + "/.well-known/openid-configuration");
  if (!answer || answer->status != 200) return std::nullopt;
  // With exceptions turned off, bad JSON gives a discarded value, which is not an object and so is
  // refused below.
  const auto document = nlohmann::json::parse(answer->body, nullptr, false);
  std::string endpoint;
  try {
    // value() throws when the member has another type, hence the try. The issuer must match to the
    // character, a trailing "/" included.
    if (!document.is_object() || document.value("issuer", "") != issuer_) return std::nullopt;
    endpoint = document.value("introspection_endpoint", "");
  } catch (const nlohmann::json::exception&) {
    return std::nullopt;
  }
  // Tokens are sent only to the issuer's own origin.
  if (endpoint.rfind(origin_ + "/", 0) != 0) return std::nullopt;
  endpoint_ = endpoint.substr(origin_.size());
  return endpoint_;
}

std::optional<std::string> ExternalIssuer::subject_of(const std::string& access_token) {
  auto endpoint = introspection_endpoint();
  if (!endpoint) return std::nullopt;
  auto client = client_for(port_);
  client.set_basic_auth(introspection_client_, introspection_secret_);
  auto answer = client.Post(
      *endpoint, httplib::Params{{"token", access_token}, {"token_type_hint", "access_token"}});
  if (!answer || answer->status != 200) return std::nullopt;
  const auto info = nlohmann::json::parse(answer->body, nullptr, false);
  try {
    // The member must be the JSON value true; the text "true" does not pass.
    if (!info.is_object() || !info.contains("active") || info["active"] != true)
      return std::nullopt;
    if (info.value("client_id", "") != client_id_) return std::nullopt;
    // "iss" and "token_type" may be absent from the answer, but one that is present has to match.
    if (info.contains("iss") && info.value("iss", "") != issuer_) return std::nullopt;
    if (info.contains("token_type") && info.value("token_type", "") != "Bearer")
      return std::nullopt;
    std::string subject = info.value("sub", "");
    if (subject.empty()) return std::nullopt;
    return subject;
  } catch (const nlohmann::json::exception&) {
    return std::nullopt;  // a member of another type
  }
}

}  // namespace local_service
