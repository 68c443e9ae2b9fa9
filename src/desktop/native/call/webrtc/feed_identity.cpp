/*
 * Ties a remote feed to a participant by checking, with OpenSSL, the signature carried in its
 * display name. feed_owner takes the id apart, decodes signature and key, and names an owner only
 * after the signature has verified; each failure on the way gives the same empty answer.
 * split_assignment serves the publishing side, cutting an assignment into the two values to join
 * with.
 */
#include "desktop/native/call/webrtc/feed_identity.hpp"

#include <openssl/evp.h>

#include <memory>

#include "core/base/base64.hpp"
#include "core/rtc_auth/user_sig.hpp"

namespace native::call::webrtc {
namespace {

// Characters of the standard alphabet are refused before the mapping, so a text has to be written
// in the URL-safe form. Padding is then restored: the 86 characters of a 64-byte signature gain
// "==" to make 88.
std::optional<std::vector<std::uint8_t>> decode_url(std::string_view text) {
  std::string standard(text);
  for (char& c : standard) {
    if (c == '+' || c == '/' || c == '=') return std::nullopt;
    c = c == '-' ? '+' : c == '_' ? '/' : c;
  }
  while (standard.size() % 4 != 0) standard += '=';
  return base::decode_base64(standard);
}

}  // namespace

// Cuts at the first slash. An empty id is refused, while "x/" gives an empty display.
std::optional<FeedJoin> split_assignment(std::string_view assignment) {
  const std::size_t slash = assignment.find('/');
  if (slash == std::string_view::npos || slash == 0) return std::nullopt;
  return FeedJoin{std::string(assignment.substr(0, slash)),
                  std::string(assignment.substr(slash + 1))};
}

std::optional<FeedOwner> feed_owner(std::string_view feed, std::string_view display,
                                    std::string_view room, std::string_view key) {
  // The last dot counts, since the user part may hold dots itself: "a.b.m" is user "a.b", stream
  // "m". Exactly one character must follow it.
  const std::size_t dot = feed.rfind('.');
  if (dot == std::string_view::npos || dot + 2 != feed.size()) return std::nullopt;
  const std::string_view user = feed.substr(0, dot);
  const char stream = feed[dot + 1];
  if (!rtc_auth::valid_user_id(user) || (stream != 'm' && stream != 's')) return std::nullopt;
  const auto signature = decode_url(display);
  const auto public_key = base::decode_base64(key);
  if (!signature || signature->size() != 64 || !public_key || public_key->size() != 32)
    return std::nullopt;

  const std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> pkey(
      EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, public_key->data(),
                                  public_key->size()),
      &EVP_PKEY_free);
  const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(),
                                                                        &EVP_MD_CTX_free);
  // Room and whole id are signed, so a signature does not carry over to another room or from
  // camera to screen share.
  const std::string message = "peluclass feed\n" + std::string(room) + "\n" + std::string(feed);
  // Ed25519 does its own hashing, so no digest is named and the message is verified in one call.
  if (!pkey || !context ||
      EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, pkey.get()) != 1 ||
      EVP_DigestVerify(context.get(), signature->data(), signature->size(),
                       reinterpret_cast<const unsigned char*>(message.data()),
                       message.size()) != 1) {
    return std::nullopt;
  }
  return FeedOwner{std::string(user), stream == 's' ? Stream::sub : Stream::main};
}

}  // namespace native::call::webrtc
