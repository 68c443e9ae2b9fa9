/*
 * Turns board text objects into stored JSON records and back, and compares such records. record_of
 * and object_of are the two directions: the first asks resolve_page for the id of an attached
 * text's page, the second gets the page number back from that id. Both give nothing rather than a
 * half-filled result. same_value and same_content decide whether two records mean the same, so
 * that a mere difference in number type or member order does not count as an edit. No state is
 * kept between calls.
 */
#include "desktop/cloud_scene/texts/records.hpp"

#include <cmath>
#include <limits>

#include "desktop/cloud_scene/ink/records.hpp"

namespace cloud_scene::texts {

namespace {

using base::json::f32_value;
using base::json::member;

constexpr std::string_view kTextLabel = "文字";

bool same_number(const Json& a, const Json& b) {
  if (a.is_number_float() || b.is_number_float()) return a.get<double>() == b.get<double>();
  // A whole number can be held signed or unsigned, so the signs are compared first and then the
  // values in a type that fits both. Without the sign test, -1 read as unsigned would equal
  // 18446744073709551615.
  const bool a_negative =
      a.is_number_integer() && !a.is_number_unsigned() && a.get<std::int64_t>() < 0;
  const bool b_negative =
      b.is_number_integer() && !b.is_number_unsigned() && b.get<std::int64_t>() < 0;
  if (a_negative != b_negative) return false;
  return a_negative ? a.get<std::int64_t>() == b.get<std::int64_t>()
                    : a.get<std::uint64_t>() == b.get<std::uint64_t>();
}

bool written_by_document(std::string_view key) {
  return key == "id" || key == "revision" || key == "authorParticipantId";
}

// Each counted member of `a` must have an equal one in `b`; equal counts then show that `b` has no
// others. The skip covers the outermost object only, as nested values go through same_value, which
// does not skip.
bool same_object(const Json& a, const Json& b, bool skip_document_keys) {
  std::size_t counted_a = 0;
  for (const auto& [key, value] : a.items()) {
    if (skip_document_keys && written_by_document(key)) continue;
    ++counted_a;
    const auto found = b.find(key);
    if (found == b.end() || !same_value(value, *found)) return false;
  }
  std::size_t counted_b = 0;
  for (const auto& [key, _] : b.items())
    if (!(skip_document_keys && written_by_document(key))) ++counted_b;
  return counted_a == counted_b;
}

std::optional<float> number(const Json& record, std::string_view key) {
  const Json* v = member(record, key);
  if (!v || !v->is_number()) return std::nullopt;
  return static_cast<float>(v->get<double>());
}

Json point_json(scene::Vec2 v) {
  return Json{{"x", f32_value(v.x)}, {"y", f32_value(v.y)}};
}

}  // namespace

bool same_value(const Json& a, const Json& b) {
  // Numbers come before the type test, since signed, unsigned and float numbers differ in type
  // even when their values are equal.
  if (a.is_number() && b.is_number()) return same_number(a, b);
  if (a.type() != b.type()) return false;
  if (a.is_object()) return same_object(a, b, false);
  if (a.is_array()) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
      if (!same_value(a[i], b[i])) return false;
    return true;
  }
  return a == b;
}

bool same_content(const Json& written, const Json& stored) {
  return written.is_object() && stored.is_object() && same_object(written, stored, true);
}

std::string revision_text(const Json& record) {
  const Json* v = member(record, "revision");
  return v && v->is_string() ? v->get<std::string>() : std::string("0");
}

std::uint64_t revision_number(const Json& record) {
  const Json* v = member(record, "revision");
  return v ? base::json::counter_or_zero(*v) : 0;
}

// A live parent takes no page, a web parent derives the id from the number, and a PDF with a known
// list takes it from there. With a list of 3 pages, page 2 gives the last id and page 3 is
// unresolved.
PageRef resolve_page(const ParentPages& parent, std::optional<std::uint64_t> page) {
  if (!parent.listed) return std::unexpected(Unresolved{});
  if (parent.live) {
    if (page) return std::unexpected(Unresolved{});
    return std::nullopt;
  }
  if (parent.web) {
    if (!page) return std::nullopt;
    if (auto id = ink::derived_page_id(*page)) return id;
    return std::unexpected(Unresolved{});
  }
  if (page) {
    // A parent without a page list names its pages by number, as the ink does.
    if (!parent.pdf) {
      if (auto id = ink::derived_page_id(*page)) return id;
      return std::unexpected(Unresolved{});
    }
    if (*page < parent.pdf->size()) return (*parent.pdf)[*page];
    return std::unexpected(Unresolved{});
  }
  // Once its pages are known, a PDF needs a page number; a text without one is unresolved, not
  // pageless.
  if (parent.pdf) return std::unexpected(Unresolved{});
  return std::nullopt;
}

std::optional<Json> record_of(const scene::SceneObject& object, const ParentLookup& parents) {
  const auto* text = object.as<scene::TextContent>();
  if (!text) return std::nullopt;
  model::board::Placement placement;
  placement.x = object.frame.position.x;
  placement.y = object.frame.position.y;
  placement.width = object.frame.size.x;
  placement.height = object.frame.size.y;
  // The z index is written as 0 for every text, so a change of stacking order alone does not make
  // two records differ.
  placement.z_index = 0;
  Json record = Json::object();
  record["text"] = text->text;
  record["fontSize"] = f32_value(text->size);
  record["color"] = text->color;
  record["bold"] = text->bold;
  record["font"] = std::string(text->font.name());
  record["deleted"] = false;
  record["placement"] = placement.serialize();
  if (object.attachment) {
    const scene::Attachment& a = *object.attachment;
    // With an empty lookup the parent counts as unlisted, so an attached text gives no record.
    const PageRef page = resolve_page(parents ? parents(a.parent) : ParentPages{}, a.page);
    if (!page) return std::nullopt;
    record["parentId"] = a.parent.to_string();
    record["baseSize"] = point_json(a.base_size);
    if (*page) record["pageId"] = (*page)->to_string();
  }
  return record;
}

std::optional<Uuid> parent_of(const Json& record) {
  const Json* parent = member(record, "parentId");
  if (!parent || !parent->is_string()) return std::nullopt;
  return Uuid::parse(parent->get_ref<const std::string&>());
}

bool is_deleted(const Json& record) {
  const Json* v = member(record, "deleted");
  return v && v->is_boolean() && v->get<bool>();
}

std::optional<scene::SceneObject> object_of(const Uuid& id, const Json& record,
                                            const PageList& page_ids) {
  if (!record.is_object() || is_deleted(record)) return std::nullopt;
  const Json* placement_json = member(record, "placement");
  const auto placement = placement_json ? ink::read_placement(*placement_json) : std::nullopt;
  if (!placement) return std::nullopt;
  scene::SceneObject object;
  object.id = id;
  object.title = std::string(kTextLabel);
  object.frame = scene::Rect{{placement->x, placement->y}, {placement->width, placement->height}};
  // A missing or non-string "parentId" means a free text, but a string that is no UUID rejects the
  // record; otherwise an attached text would appear on the board without its parent.
  if (const Json* parent_json = member(record, "parentId");
      parent_json && parent_json->is_string()) {
    const auto parent = parent_of(record);
    if (!parent) return std::nullopt;
    scene::Attachment attachment;
    attachment.parent = *parent;
    if (const Json* page_json = member(record, "pageId"); page_json && page_json->is_string()) {
      const auto page = Uuid::parse(page_json->get_ref<const std::string&>());
      if (!page) return std::nullopt;
      const auto pages = page_ids ? page_ids(*parent) : std::nullopt;
      // With a page list the number is the id's position, so the third id gives 2, and an id
      // outside the list rejects the record. Without a list the number must come from the id
      // itself.
      if (pages) {
        const auto at = std::ranges::find(*pages, *page);
        if (at == pages->end()) return std::nullopt;
        attachment.page = static_cast<std::uint64_t>(at - pages->begin());
      } else {
        const auto derived = ink::derived_page_index(*page);
        if (!derived) return std::nullopt;
        attachment.page = *derived;
      }
    }
    // The base size is required once there is a parent; a record without both of its numbers is
    // rejected.
    const Json* base = member(record, "baseSize");
    const auto bx = base ? number(*base, "x") : std::nullopt;
    const auto by = base ? number(*base, "y") : std::nullopt;
    if (!bx || !by) return std::nullopt;
    attachment.base_size = {*bx, *by};
    object.attachment = attachment;
  }
  const Json* text = member(record, "text");
  const auto size = number(record, "fontSize");
  const Json* color = member(record, "color");
  const Json* bold = member(record, "bold");
  if (!text || !text->is_string() || !size || !color || !color->is_number_integer() || !bold ||
      !bold->is_boolean())
    return std::nullopt;
  // A signed number is fine if it is not negative. Testing the sign and then the size keeps the
  // conversions from wrapping: -1 and 4294967296 are both refused.
  if (!color->is_number_unsigned() && color->get<std::int64_t>() < 0) return std::nullopt;
  const auto color_value = color->get<std::uint64_t>();
  if (color_value > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
  const Json* font = member(record, "font");
  scene::TextContent content;
  content.text = text->get<std::string>();
  content.size = *size;
  content.color = static_cast<std::uint32_t>(color_value);
  content.bold = bold->get<bool>();
  // A missing or non-string font does not reject the record, unlike the four members checked
  // above.
  content.font = scene::TextFont::parse_or_default(
      font && font->is_string() ? std::string_view(font->get_ref<const std::string&>()) : "");
  object.content = std::move(content);
  return object;
}

}  // namespace cloud_scene::texts
