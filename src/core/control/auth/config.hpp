#pragma once
// How users sign in at a service: its sign-in configuration ("v1/auth/config").
#include <expected>
#include <optional>
#include <string>

#include "core/base/json.hpp"
#include "core/control/control_client.hpp"

namespace control::auth {

struct Configuration {
  bool development_only = false;
  std::string issuer;
  std::string client_id;
  std::string audience;
  std::string method;  // "email" for e-mail sign-in; empty when absent

  // A stand-in reader until the strict record readers take it over.
  static std::optional<Configuration> from_json(const base::json::Json& value);
};

// Fetched afresh on every call, without a sign-in and outside the executor's path rules.
std::expected<Configuration, std::string> fetch_config(const ControlClient& client);

}  // namespace control::auth
