/*
 * Reads the original rendition out of a manifest and checks downloaded bytes against it.
 * original_rendition and check_rendition both start from find_original and fetch texts through
 * string_field, so a missing or wrongly typed field becomes an error text instead of an exception.
 */
#include "core/materials/manifest.hpp"

#include "core/base/digest.hpp"
#include "core/materials/size_text.hpp"

namespace materials {

using base::json::Json;
using base::json::member;

std::expected<std::string, std::string> string_field(const Json& value, std::string_view key) {
  const Json* found = member(value, key);
  if (found == nullptr || !found->is_string()) return std::unexpected(std::string(kBadAnswerText));
  return found->get<std::string>();
}

const Json* find_original(const Json& manifest) {
  const Json* renditions = member(manifest, "renditions");
  if (renditions == nullptr || !renditions->is_array()) return nullptr;
  for (const Json& rendition : *renditions) {
    const Json* role = member(rendition, "role");
    // The type is tested before get_ref, which throws when the value is not a string. Elements
    // with another role or none are skipped.
    if (role != nullptr && role->is_string() && role->get_ref<const std::string&>() == "original")
      return &rendition;
  }
  return nullptr;
}

std::expected<std::pair<std::string, std::string>, std::string> original_rendition(
    const Json& manifest) {
  const Json* original = find_original(manifest);
  if (original == nullptr) return std::unexpected(std::string("素材清单缺少原文件"));
  auto manifest_id = string_field(manifest, "manifestId");
  if (!manifest_id) return std::unexpected(manifest_id.error());
  // A missing blob is passed on as null, so it ends in string_field's error like a missing sha256.
  auto sha = string_field(base::json::member_or_null(*original, "blob"), "sha256");
  if (!sha) return std::unexpected(sha.error());
  return std::pair{std::move(*manifest_id), std::move(*sha)};
}

std::expected<void, std::string> check_rendition(const Json& manifest,
                                                 std::span<const std::uint8_t> bytes) {
  const Json* original = find_original(manifest);
  if (original == nullptr) return std::unexpected(std::string("素材清单缺少原文件"));
  const Json& blob = base::json::member_or_null(*original, "blob");
  auto size_text = string_field(blob, "bytes");
  if (!size_text) return std::unexpected(size_text.error());
  // The manifest gives the size as text, so a JSON number is already refused above and the text
  // still has to parse.
  const auto size = parse_size(*size_text);
  if (!size) return std::unexpected(std::string("素材大小无效"));
  // The length alone settles a mismatch; only a body of the right size is hashed.
  if (*size != bytes.size()) return std::unexpected(std::string("图片内容校验失败"));
  auto sha = string_field(blob, "sha256");
  if (!sha) return std::unexpected(sha.error());
  // The comparison is exact, so a manifest digest in capital letters does not match.
  if (base::hex_lower(base::sha256(bytes)) != *sha)
    return std::unexpected(std::string("图片内容校验失败"));
  return {};
}

}  // namespace materials
