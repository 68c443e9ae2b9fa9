/*
 * Turns a join answer into a JoinIdentity: it decodes the base64 key and payload, takes the media
 * epoch from the snapshot, and then verifies the identity envelope against that key, that epoch
 * and the snapshot's session id. The checks run in order and the first that does not hold returns
 * its text, so a caller gets a filled identity only after the envelope check has passed.
 */
#include "core/realtime/client/identity.hpp"

#include "core/base/base64.hpp"
#include "core/realtime/envelope.hpp"

namespace realtime::client {
namespace {

using base::json::Json;
using base::json::member_or_null;
using base::json::text_at;

std::unexpected<std::string> fail(std::string_view text) {
  return std::unexpected(std::string(text));
}

}  // namespace

std::expected<JoinIdentity, std::string> check_identity(const Json& answer,
                                                        const base::Clock& clock) {
  JoinIdentity out;
  const std::string* key_text = text_at(answer, {"publicKey"});
  if (key_text == nullptr) return fail("缺少同步身份公钥");
  auto key = base::decode_base64(*key_text);
  if (!key) return fail("同步身份公钥无效");
  out.key = std::move(*key);
  const std::string* payload_text = text_at(answer, {"identity", "payload"});
  if (payload_text == nullptr) return fail("缺少同步身份");
  const auto payload_bytes = base::decode_base64(*payload_text);
  if (!payload_bytes) return fail("同步身份无效");
  auto payload = base::json::parse(std::string_view(
      reinterpret_cast<const char*>(payload_bytes->data()), payload_bytes->size()));
  if (!payload) return fail("同步身份无效");
  out.payload = std::move(*payload);
  const std::string* epoch = text_at(answer, {"snapshot", "mediaPlan", "mediaEpoch"});
  if (epoch == nullptr) return fail("缺少媒体会话");
  out.epoch = *epoch;
  // The payload is parsed before the envelope is verified because the expected sender comes out of
  // it. Without a text sender the check runs with an empty one.
  const std::string* sender = text_at(out.payload, {"sender"});
  if (!verify_envelope(member_or_null(answer, "identity"), out.key,
                       sender == nullptr ? std::string_view() : std::string_view(*sender),
                       base::json::member_at(answer, {"snapshot", "session", "id"}), out.epoch,
                       clock)) {
    return fail("同步身份验证失败");
  }
  return out;
}

}  // namespace realtime::client
