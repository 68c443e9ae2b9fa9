/*
 * Builds signed join answers for tests in three layers. identity_payload makes the claims,
 * envelope signs the exact bytes it is given, and join_answer puts the signed claims beside the
 * public key and a small snapshot. A test can change the payload before it is signed, and the
 * shared room and epoch constants keep payload and snapshot in agreement.
 */
#pragma once
// Join answers signed with a test class key, as the service builds them.
#include <sodium.h>

#include <array>
#include <cstdint>
#include <string>

#include "core/base/base64.hpp"
#include "core/base/json.hpp"
#include "core/base/sodium.hpp"

namespace test {

inline constexpr const char* kRoom = "7d1c1e7a-3f35-4c1b-9d59-0a1d3c5e7f90";
inline constexpr const char* kEpoch = "epoch-1";
inline constexpr std::int64_t kNowMs = 1'780'000'000'000;  // the fixtures' wall clock

struct ClassKey {
  std::array<std::uint8_t, crypto_sign_PUBLICKEYBYTES> public_key{};
  std::array<std::uint8_t, crypto_sign_SECRETKEYBYTES> secret_key{};
  ClassKey() {
    // libsodium must be initialised before the key pair is made. Each ClassKey gets a new random
    // pair, so a signature made with one does not verify with another.
    base::ensure_sodium();
    crypto_sign_keypair(public_key.data(), secret_key.data());
  }
  std::string public_text() const { return base::encode_base64(public_key); }
};

// {"payload", "signature"} over exactly these payload bytes.
inline base::json::Json envelope(const ClassKey& key, const std::string& payload_bytes) {
  std::array<std::uint8_t, crypto_sign_BYTES> signature{};
  // The signature covers the raw bytes, not the base64 text. Its length is fixed, so the length
  // output is left null.
  crypto_sign_detached(signature.data(), nullptr,
                       reinterpret_cast<const std::uint8_t*>(payload_bytes.data()),
                       payload_bytes.size(), key.secret_key.data());
  base::json::Json out = base::json::Json::object();
  out["payload"] = base::encode_base64(std::string_view(payload_bytes));
  out["signature"] = base::encode_base64(signature);
  return out;
}

inline base::json::Json identity_payload(const std::string& role = "teacher",
                                         const std::string& id = "p-teacher") {
  base::json::Json payload = base::json::Json::object();
  payload["sender"] = "vendor-" + id;
  payload["room"] = kRoom;
  payload["epoch"] = kEpoch;
  // Expiry is in seconds while kNowMs is in milliseconds: 1,780,000,000 + 3600, one hour after the
  // fixtures' clock.
  payload["expires"] = kNowMs / 1000 + 3600;
  payload["participant"] = {{"id", id}, {"role", role}};
  payload["connection"] = {{"id", "conn-" + id}, {"leaseTerm", "3"}};
  return payload;
}

inline base::json::Json join_answer(const ClassKey& key,
                                    const base::json::Json& payload = identity_payload()) {
  base::json::Json answer = base::json::Json::object();
  answer["publicKey"] = key.public_text();
  answer["identity"] = envelope(key, payload.dump());
  answer["snapshot"] = {{"session", {{"id", kRoom}, {"status", "live"}}},
                        {"participants", base::json::Json::array()},
                        {"mediaPlan", {{"mediaEpoch", kEpoch}}}};
  return answer;
}

}  // namespace test
