#pragma once
// The random values of one browser sign-in: the PKCE code verifier and challenge (S256) and the
// state that ties the callback to this sign-in.
#include <string>
#include <string_view>

namespace control::auth {

// 32 bytes from the system's random source as unpadded base64url: 43 characters.
std::string random_state();
std::string code_verifier();
// The SHA-256 of the verifier's characters as unpadded base64url.
std::string code_challenge(std::string_view verifier);

}  // namespace control::auth
