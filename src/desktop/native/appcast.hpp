#pragma once
// The update feed: an appcast (RSS with Sparkle's attributes) and its newest offer, fetched and
// checked here instead of by an update library. An offer counts only when its package was
// downloaded and its Ed25519 signature verified with the program's public key.
#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace native {

struct AppcastItem {
  std::string version;        // sparkle:version, the build number compared
  std::string short_version;  // sparkle:shortVersionString, shown to the user
  std::string url;            // the package
  std::string signature;      // sparkle:edSignature, Base64 of 64 bytes
  std::optional<std::uint64_t> length;
};

std::expected<std::vector<AppcastItem>, std::string> parse_appcast(std::string_view xml);
// Dotted build numbers compared part by part as numbers ("1060" < "1060.1" < "1100").
int compare_versions(std::string_view a, std::string_view b);

using PublicKey = std::array<unsigned char, 32>;
// Strict Base64 of exactly 32 bytes (44 characters).
std::optional<PublicKey> parse_public_key(std::string_view base64);
bool verify_signature(const PublicKey& key, std::string_view data, std::string_view signature64);

struct UpdateFeed {
  std::string address;
  PublicKey key{};
  std::string current_version;  // the running build
  bool loopback_only = false;   // the self-test: plain http on 127.0.0.1 only
};

struct VerifiedUpdate {
  AppcastItem item;
  std::string package;  // the verified bytes
};

// Fetches the feed, picks the newest item above the running build, downloads and verifies its
// package. None when the feed offers nothing newer; an English error otherwise.
std::expected<std::optional<VerifiedUpdate>, std::string> check_feed(const UpdateFeed& feed);

}  // namespace native
