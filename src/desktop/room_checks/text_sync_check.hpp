#pragma once
// The shared text check on the teacher's board: seven edits (create, edit, resize, move,
// delete, undo, redo), each shown on the teacher's board at once, before any answer of the
// service; and a text the class refuses, which stays as unsaved work until it is discarded.
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/scene/object.hpp"
#include "desktop/gui/gui.hpp"
#include "desktop/room/room_view.hpp"
#include "desktop/room_checks/text_check.hpp"

namespace room_checks::text_check {

inline constexpr std::string_view kSyncStepLine = "TEXT_SYNC_STEP_OK {}";
inline constexpr std::string_view kSyncLine =
    "TEXT_SYNC_OK two_clients=true event_transport=true create=true edit=true font=true "
    "song=true moved=true resize=true delete=true undo_redo=true";
inline constexpr std::string_view kRefusedLine = "TEXT_REFUSED_OK leave_asks=true discard=true";
inline constexpr std::uint32_t kTextOperations = 7;
inline constexpr std::string_view kWaitedForNetwork = "operation waited for network";

inline constexpr std::string_view kSampleText = "你好\nHello 😀";
inline constexpr std::string_view kEditedText = "中文编辑后";
inline constexpr std::string_view kOversizedText = "太大的字";
inline constexpr std::uint32_t kTextColor = 0x92B9DF;
inline constexpr float kOversizedFont = 200;

// What the driver keeps across the seven operations: the text's id, filled by the first, and
// the text as the move left it, which the undo of the delete must bring back.
struct TextSlot {
  std::optional<scene::Id> id;
  std::optional<BoardTextItem> moved;
};

// The teacher's text right after operation `op` already shows that operation: created as
// given, edited to Kai without bold, font 36, moved to (210, 180) in Song, gone, back as moved,
// gone again. `item` is the text with the slot's id, none when the board has none.
bool operation_shown(std::uint32_t op, const std::optional<BoardTextItem>& item,
                     const std::optional<BoardTextItem>& moved);

// Applies operation `op` (0 to 6) to the teacher's board as the user's own edit, then requires
// the board to show it ("operation waited for network").
std::expected<void, std::string> apply_text_operation(gui::App& app, gui::AnyWindowHandle window,
                                                      const gui::Entity<room::RoomView>& teacher,
                                                      std::uint32_t op, TextSlot& slot);

// The room's text items, read without drawing.
std::vector<BoardTextItem> room_text_items(const room::RoomView& view, const gui::App& app);

// Puts a text with font size 200 on the teacher's board, which the class does not accept; its id.
std::expected<scene::Id, std::string> insert_oversized_text(
    gui::App& app, gui::AnyWindowHandle window, const gui::Entity<room::RoomView>& teacher);
// A sync text that tells of a failed save.
bool tells_save_failure(std::string_view sync_text);
// Leaving asks about the one unsaved text; the discard removes it for good and leaving no
// longer asks.
std::expected<void, std::string> leave_asks_then_discard(gui::App& app, gui::AnyWindowHandle window,
                                                         const gui::Entity<room::RoomView>& teacher,
                                                         const scene::Id& refused);
// No item of `items` has the id.
bool lacks_text(std::span<const BoardTextItem> items, const scene::Id& id);

}  // namespace room_checks::text_check
