/*
 * Fetches a service's sign-in configuration from a path resolved against the client's base
 * address, and checks the JSON fields before filling a Configuration.
 */
#include "core/control/auth/config.hpp"

#include "core/control/anonymous.hpp"

namespace control::auth {

std::optional<Configuration> Configuration::from_json(const base::json::Json& value) {
  if (!value.is_object()) return std::nullopt;
  // Gives a pointer into `value`, or null when the key is missing or not a string, so one null
  // test covers both cases.
  auto text = [&](const char* key) -> const base::json::Json* {
    auto found = value.find(key);
    return found != value.end() && found->is_string() ? &*found : nullptr;
  };
  auto development = value.find("developmentOnly");
  const auto* issuer = text("issuer");
  const auto* client_id = text("clientId");
  const auto* audience = text("audience");
  // Only presence and type are checked here; empty strings pass, and discover later refuses an
  // empty client_id.
  if (development == value.end() || !development->is_boolean() || !issuer || !client_id ||
      !audience)
    return std::nullopt;
  Configuration config;
  config.development_only = development->get<bool>();
  config.issuer = issuer->get<std::string>();
  config.client_id = client_id->get<std::string>();
  config.audience = audience->get<std::string>();
  // A missing method leaves the field empty, but one of another type, even null, rejects the whole
  // configuration.
  if (auto method = value.find("method"); method != value.end()) {
    if (!method->is_string()) return std::nullopt;
    config.method = method->get<std::string>();
  }
  return config;
}

std::expected<Configuration, std::string> fetch_config(const ControlClient& client) {
  auto url = Url::parse("v1/auth/config", &client.base_address());
  if (!url) return std::unexpected("地址无效");
  auto answer = send_anonymous(client, *url, std::nullopt);
  if (!answer) return std::unexpected("无法连接课堂服务，请检查服务地址和网络");
  return read_response<Configuration>(*answer);
}

}  // namespace control::auth
