#pragma once
// The row of another participant's live text box, as the room's live text overlay draws it: who
// types (teacher or student), the text as far as it travelled, its frame and style, and the page
// of its parent it sits on. The overlay and its tests read every box through it.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/json.hpp"
#include "core/base/uuid.hpp"
#include "core/realtime/live/text_live.hpp"
#include "core/scene/types.hpp"

namespace scene {
class Board;
}
namespace cloud_scene {
class CloudScene;
}

namespace cloud_scene {

inline constexpr std::string_view kLiveTextKind = "文字";
// A live box is one row tall: its font size times the line factor of the board's texts.
inline constexpr float kLiveTextLineFactor = 1.4f;

struct LiveTextPage {
  bool attached = false;               // to a parent object
  std::optional<std::uint64_t> index;  // the parent's page it is on, when it names one
  friend bool operator==(const LiveTextPage&, const LiveTextPage&) = default;
};

struct LiveTextRow {
  std::string key;     // the vendor user id the room keeps the entry under
  std::string author;  // "老师" or "学生"
  std::string kind;    // "文字"
  std::string text;
  scene::Rect frame;
  float font_size = 0;
  std::uint32_t colour = 0;
  bool bold = false;
  bool text_omitted = false;
  LiveTextPage page;
  friend bool operator==(const LiveTextRow&, const LiveTextRow&) = default;
};

// What the row reads of the board and the shared board view.
struct LiveTextLookups {
  // The text of the board's object of that id, when it holds one whose content is text.
  std::function<std::optional<std::string>(const base::Uuid& id)> board_text;
  // The parent's page ids in order; none when it has no page list.
  std::function<std::optional<std::vector<base::Uuid>>(const base::Uuid& parent)> page_ids;
};

// The row of `entry`, typed by `author` (the participant bound to `key`, or null); none when the
// entry names a page its parent cannot be found to hold.
std::optional<LiveTextRow> live_text_row(const realtime::live::text_live::LiveTextPacket& entry,
                                         std::string_view key, const base::json::Json* author,
                                         const LiveTextLookups& lookups);

// The row of the entry the room keeps under `vendor_user_id`, read against the class document,
// the board and the shared board view.
std::optional<LiveTextRow> author_role_label(const realtime::live::text_live::LiveTextPacket& entry,
                                             std::string_view vendor_user_id,
                                             const base::json::Json& document,
                                             const scene::Board& board, const CloudScene& shared);

}  // namespace cloud_scene
