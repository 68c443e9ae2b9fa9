#pragma once
// How users sign in at a service: its sign-in configuration ("v1/auth/config"). Read by the
// sign-in and by the local test identity, so it sits below both.
#include <expected>
#include <string>

#include "core/control/control_client.hpp"
#include "core/model/service/sign_in.hpp"

namespace control {

using Configuration = model::service::Configuration;

// Fetched afresh on every call, without a sign-in and outside the executor's path rules.
std::expected<Configuration, std::string> fetch_config(const ControlClient& client);

}  // namespace control
