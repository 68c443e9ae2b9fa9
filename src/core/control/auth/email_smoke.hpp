#pragma once
// The e-mail sign-in self-check ("--email-auth-smoke") against a test service on this machine.
#include <expected>
#include <string>

namespace control::auth {

inline constexpr std::string_view kSmokeEmail = "email-check@peluclass.test";
inline constexpr std::string_view kSmokePassword = "plum-sample-phrase";

// Prints its result line on success; the failure text otherwise.
std::expected<void, std::string> run_email_auth_smoke();

}  // namespace control::auth
