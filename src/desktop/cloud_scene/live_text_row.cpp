/*
 * Turns a live text packet into the row the overlay draws. `author_role_label` supplies the
 * lookups from the board and the shared view and finds the participant, then hands over to
 * `live_text_row`, which does the mapping and sees the board only through those lookups. A page
 * that can't be placed ends in no row at all.
 */
#include "desktop/cloud_scene/live_text_row.hpp"

#include "desktop/cloud_scene/cloud_scene.hpp"
#include "desktop/cloud_scene/ink/projection.hpp"
#include "desktop/workspace/room/live/writers.hpp"

namespace cloud_scene {

using base::json::Json;
using base::json::member_or_null;

std::optional<LiveTextRow> live_text_row(const realtime::live::text_live::LiveTextPacket& entry,
                                         std::string_view key, const Json* author,
                                         const LiveTextLookups& lookups) {
  LiveTextRow row;
  if (entry.parent_id) {
    row.page.attached = true;
    // A packet with a parent but no page still gives a row: attached, with an empty index.
    if (entry.page_id) {
      row.page.index = ink::page_index(*entry.page_id, lookups.page_ids(*entry.parent_id));
      if (!row.page.index) return std::nullopt;
    }
  }
  row.key = std::string(key);
  // An unknown author, or one without a role, also falls to the student label.
  row.author = author && member_or_null(*author, "role") == "teacher" ? "老师" : "学生";
  row.kind = std::string(kLiveTextKind);
  if (!entry.text_omitted) {
    row.text = entry.text;
  } else if (auto own = lookups.board_text(entry.text_id)) {
    // Too long to travel: the board's own copy, if it has one.
    row.text = std::move(*own);
  }
  // Only the height is derived: a font size of 20 gives a box 28 high.
  row.frame =
      scene::make_rect(entry.x, entry.y, entry.box_width, kLiveTextLineFactor * entry.font_size);
  row.font_size = entry.font_size;
  row.colour = entry.colour;
  row.bold = entry.bold;
  // Stays set even when the board's copy supplied the text.
  row.text_omitted = entry.text_omitted;
  return row;
}

std::optional<LiveTextRow> author_role_label(const realtime::live::text_live::LiveTextPacket& entry,
                                             std::string_view vendor_user_id, const Json& document,
                                             const scene::Board& board, const CloudScene& shared) {
  // Both lambdas hold references to the arguments, so the lookups must not outlive this call.
  const LiveTextLookups lookups{
      [&board](const base::Uuid& id) -> std::optional<std::string> {
        const scene::SceneObject* object = board.model.doc.get(id);
        const auto* text = object ? object->as<scene::TextContent>() : nullptr;
        if (!text) return std::nullopt;
        return text->text;
      },
      [&shared](const base::Uuid& parent) { return shared.page_ids_of_parent(parent); }};
  return live_text_row(entry, vendor_user_id,
                       workspace::room::live::participant_for_vendor_user(document, vendor_user_id),
                       lookups);
}

}  // namespace cloud_scene
