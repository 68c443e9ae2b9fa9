/*
 * Tests the JSON values that a board edit carries and answers with success or a message to hand
 * back. The numeric checks all read through finite_number, so a missing member, a string and a
 * non-finite number are refused alike. check_attachment builds on the rest: it looks up the parent
 * in the document's scene, passes that parent to check_page, then has check_size test the base
 * size. Nothing here changes the document, so a caller can run these checks in any order before it
 * edits.
 */
#include "core/realtime/document/checks.hpp"

#include <cmath>
#include <cstring>

#include "core/base/rfc3339.hpp"
#include "core/base/uuid.hpp"
#include "core/realtime/document/edit.hpp"
#include "core/realtime/document/queries.hpp"

namespace realtime::document {
namespace {

Check fail(std::string_view message) {
  return std::unexpected(std::string(message));
}

// Numeric text such as "5" is refused because there is no conversion. On false, out may still have
// been overwritten with a non-finite value, so use it only after true.
bool finite_number(const Json* value, double& out) {
  if (value == nullptr || !value->is_number()) return false;
  out = value->get<double>();
  return std::isfinite(out);
}

bool within(const Json& object, std::string_view key, double low, double high) {
  double v = 0;
  return finite_number(member(object, key), v) && v >= low && v <= high;
}

bool abs_within(const Json& object, std::string_view key, double limit) {
  double v = 0;
  return finite_number(member(object, key), v) && std::fabs(v) <= limit;
}

// Materials are searched before live videos, so a material wins if both lists hold the id. A
// missing list is skipped, not treated as an error.
const Json* find_parent(const Json& document, std::string_view id) {
  const Json* scene = member(document, "scene");
  if (scene == nullptr) return nullptr;
  for (const std::string_view list_name : {"materials", "liveVideos"}) {
    const Json* list = member(*scene, list_name);
    if (list == nullptr) continue;
    if (const Json* found = find_by_id(*list, id)) return found;
  }
  return nullptr;
}

// The fixed first twelve bytes of a web courseware page id: "pelupaGe", 0x80, 0, 0, 0.
constexpr std::uint8_t kCoursewarePagePrefix[12] = {'p', 'e', 'l',  'u', 'p', 'a',
                                                    'G', 'e', 0x80, 0,   0,   0};

}  // namespace

Check check_placement(const Json& value) {
  if (!abs_within(value, "x", 100000) || !abs_within(value, "y", 100000) ||
      !within(value, "width", 0.1, 100000) || !within(value, "height", 0.1, 100000)) {
    return fail(kOutOfRange);
  }
  // An integer in the signed 64-bit range: nlohmann holds integers above it as unsigned.
  const Json* z = member(value, "zIndex");
  // is_number_integer is also true for unsigned values, so they are taken out here and get their
  // own upper limit below. A float such as 5.0 fits neither case and fails.
  const bool integer = z != nullptr && (z->is_number_integer() && !z->is_number_unsigned());
  const bool small_unsigned = z != nullptr && z->is_number_unsigned() &&
                              z->get<std::uint64_t>() <= static_cast<std::uint64_t>(INT64_MAX);
  if (!integer && !small_unsigned) return fail("层级无效");
  return {};
}

Check check_size(const Json& value) {
  if (!within(value, "x", 0.1, 100000) || !within(value, "y", 0.1, 100000)) {
    return fail(kOutOfRange);
  }
  return {};
}

Check check_color(const Json& value) {
  bool ok = false;
  if (value.is_number_unsigned()) {
    ok = value.get<std::uint64_t>() <= 0xFFFFFFFFull;
  } else if (value.is_number_integer()) {
    ok = value.get<std::int64_t>() >= 0 && value.get<std::int64_t>() <= 0xFFFFFFFFll;
  }
  if (!ok) return fail("颜色无效");
  return {};
}

Check check_range(const Json& value, double low, double high) {
  double v = 0;
  if (!finite_number(&value, v) || v < low || v > high) return fail(kOutOfRange);
  return {};
}

Check check_attachment(const Json& document, const Json& object) {
  const Json* parent_id = member(object, "parentId");
  // An object with no parentId, or a non-string one, counts as unattached and passes at once; its
  // pageId and baseSize are not looked at.
  if (parent_id == nullptr || !parent_id->is_string()) return {};
  const Json* parent = find_parent(document, parent_id->get_ref<const Json::string_t&>());
  if (parent == nullptr) return fail("附着素材已删除");
  const Json* page_id = member(object, "pageId");
  if (page_id != nullptr && !page_id->is_null()) {
    if (auto page = check_page(*parent, *page_id); !page) return page;
  }
  // For an attached object the base size is required: a missing one arrives as null and fails the
  // range test.
  return check_size(member_or_null(object, "baseSize"));
}

Check check_page(const Json& parent, const Json& page_id) {
  const Json* manifest = member(parent, "manifest");
  const Json* kind = manifest == nullptr ? nullptr : member(*manifest, "kind");
  if (is_text(kind, "web_package") || is_text(kind, "web_link")) {
    std::optional<base::Uuid> id;
    if (page_id.is_string()) id = base::Uuid::parse(page_id.get_ref<const Json::string_t&>());
    // Only the first 12 of the 16 UUID bytes are compared, so the last four may take any value.
    // The !id test must stay first, since id is empty for a non-string or unparsable page id.
    if (!id || std::memcmp(id->bytes.data(), kCoursewarePagePrefix, 12) != 0) {
      return fail("页面不属于此课件");
    }
    return {};
  }
  const Json* pages = manifest == nullptr ? nullptr : member(*manifest, "pages");
  if (pages != nullptr && pages->is_array()) {
    for (const Json& page : *pages) {
      if (base::json::strict_equal(member_or_null(page, "pageId"), page_id)) return {};
    }
  }
  return fail("页面不属于此 PDF");
}

std::expected<std::string, std::string> lease_end(std::string_view at) {
  const auto time = base::rfc3339::parse(at);
  if (!time) return std::unexpected(std::string("时间无效"));
  return base::rfc3339::format(time->plus_seconds(30));
}

}  // namespace realtime::document
