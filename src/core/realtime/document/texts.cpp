// Text boxes are written whole: one operation creates a text or replaces the stored one.
#include <array>

#include <fmt/format.h>

#include "core/realtime/document/checks.hpp"
#include "core/realtime/document/operation.hpp"
#include "core/realtime/document/queries.hpp"
#include "core/realtime/document/text_rules.hpp"
#include "core/scene/text_font.hpp"

namespace realtime::document {
namespace {

// Counts bytes, not characters: at three bytes each, 5461 Chinese characters fit.
constexpr std::size_t kMaxTextBytes = 16384;
constexpr std::size_t kMaxTexts = 512;

// How a refusal names a font that has no bold face.
std::string_view display_name(scene::TextFont font) {
  switch (font.value) {
    case scene::TextFont::Kai:
      return "楷体";
    case scene::TextFont::Song:
      return "宋体";
    case scene::TextFont::Round:
      return "圆体";
    case scene::TextFont::Sans:
      break;
  }
  return "";
}

// A missing member gives false here, so apply_text can insist that both flags are present.
bool is_boolean(const Json& object, std::string_view key) {
  const Json* value = member(object, key);
  return value != nullptr && value->is_boolean();
}

bool is_true(const Json& object, std::string_view key) {
  const Json* value = member(object, key);
  return value != nullptr && value->is_boolean() && value->get<bool>();
}

}  // namespace

// Checks everything before the first write, so a refusal leaves the document as it was. The object
// from the request replaces the stored one whole: a member it leaves out is lost, apart from those
// set at the end.
Reply apply_text(Operation& op, const ObjectTarget& target) {
  const Json& document = op.tx.document();
  const Json* stored = nullptr;
  if (target.index >= 0) {
    // A target index of zero or more is the position of the stored text in the scene's list; a
    // negative one means a creation, whose id must not be in use.
    stored =
        &(*member(*member(document, "scene"), "texts"))[static_cast<std::size_t>(target.index)];
  } else if (id_in_use(op.tx, target.id)) {
    return failure("对象 ID 已使用");
  }
  const Json& object = member_or_null(op.body, "object");
  // Guards against lost updates: an edit based on revision 3 is refused once the stored text is at
  // 4. A creation must expect 0, which a missing value also reads as.
  const std::uint64_t expected =
      base::json::counter_or_zero(member_or_null(op.body, "expectedObjectRevision"));
  if (expected != (stored == nullptr ? 0 : revision_of(*stored))) {
    return failure("文字已修改，请重试");
  }
  // A teacher may edit anyone's text, others just their own.
  if (stored != nullptr && !op.teacher &&
      !is_text(member(*stored, "authorParticipantId"), op.author)) {
    return failure("只能编辑自己的文字");
  }
  const Json* text = member(object, "text");
  if (text == nullptr || !text->is_string() ||
      text->get_ref<const Json::string_t&>().size() > kMaxTextBytes) {
    return failure("文字长度无效");
  }
  // Blank text is accepted when the object is marked deleted.
  if (is_blank(text->get_ref<const Json::string_t&>()) && !is_true(object, "deleted")) {
    return failure("文字不能为空");
  }
  if (auto c = check_color(member_or_null(object, "color")); !c) return std::unexpected(c.error());
  if (!is_boolean(object, "bold") || !is_boolean(object, "deleted")) return failure("文字状态无效");
  const Json* font_name = member(object, "font");
  const std::optional<scene::TextFont> font =
      font_name != nullptr && font_name->is_string()
          ? scene::TextFont::parse(font_name->get_ref<const Json::string_t&>())
          : std::nullopt;
  if (!font) return failure("文字字体无效");
  // Sans is the one font that may be bold, so display_name needs no name for it.
  if (is_true(object, "bold") && *font != scene::TextFont::Sans) {
    return std::unexpected(fmt::format("{}没有粗体", display_name(*font)));
  }
  if (auto p = check_placement(member_or_null(object, "placement")); !p) {
    return std::unexpected(p.error());
  }
  if (auto r = check_range(member_or_null(object, "fontSize"), 8, 144); !r) {
    return std::unexpected(r.error());
  }
  if (auto a = check_attachment(document, object); !a) return std::unexpected(a.error());
  // The limit applies to creations alone, so a full list can still be edited. It counts list
  // entries whatever their deleted flag.
  if (stored == nullptr) {
    const Json* scene = member(document, "scene");
    const Json* texts = scene == nullptr ? nullptr : member(*scene, "texts");
    if (texts != nullptr && texts->is_array() && texts->size() >= kMaxTexts) {
      return failure("文字数量达到上限");
    }
  } else {
    // What a text is attached to is fixed at creation; a member missing on both sides counts as
    // equal.
    for (const char* key : {"parentId", "pageId", "baseSize"}) {
      if (!member_equal(*stored, object, key)) return failure("文字附着关系不能更改");
    }
  }
  Json written = object;
  // These three overwrite whatever the request carried. The first author is kept when a teacher
  // edits the text.
  written["id"] = target.id;
  written["revision"] = op.next;
  written["authorParticipantId"] =
      stored == nullptr ? Json(op.author) : member_or_null(*stored, "authorParticipantId");
  upsert(op.tx, op.tx.object_member(op.tx.document(), "scene"), "texts", written, "id");
  commit_scene(op.tx, op.next);
  return written;
}

}  // namespace realtime::document
