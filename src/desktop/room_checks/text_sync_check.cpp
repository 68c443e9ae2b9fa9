/*
 * Runs a series of text edits on the teacher's board and checks after each one that the board's
 * own model already holds the result. An edit happens in one update and is read back in a later
 * one, where operation_shown judges it. The TextSlot carries state between calls: operation 0
 * fills the id, operation 3 the moved text that operation 5 compares against, so the operations
 * must run in order from 0 to 6. A second scenario inserts a text that stays unsaved, and follows
 * it through the leave prompt and the discard. Failed checks reach the caller as the error of the
 * returned expected.
 */
#include "desktop/room_checks/text_sync_check.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>

#include "desktop/cloud_scene/cloud_scene.hpp"
#include "desktop/room_checks/room_step.hpp"

namespace room_checks::text_check {

namespace {

using check_support::fail;

// The answer of a step that has nothing to return: window_step keeps its answer in a
// std::optional, which cannot hold void.
struct Done {};

// Follows the handles from view to classroom to board. The result refers to the board that the app
// holds, so use it at once and don't keep it across an update.
const scene::Board& board_of(const room::RoomView& view, const gui::App& app) {
  return app.read(app.read(view.classroom).board);
}

// Returns a copy, so the result stays valid after the list behind `items` is gone; nullopt when no
// item has the id.
std::optional<BoardTextItem> item_with(std::span<const BoardTextItem> items, const scene::Id& id) {
  const auto found = std::ranges::find(items, id, &BoardTextItem::id);
  if (found == items.end()) return std::nullopt;
  return *found;
}

// A copy of the slot's object with its text's fields changed by `edit` and its frame moved.
template <class Edit>
void replace_text(scene::SceneDocument& doc, const scene::Id& id, scene::Vec2 shift, Edit edit) {
  // Works on a copy and hands it back through one replace_object, so text change and move reach
  // the document together. The unwrap fails the check if the object is gone. A shift of {0, 0}
  // leaves the frame where it was.
  scene::SceneObject copy = *check_support::unwrap(doc.get(id));
  if (auto* text = copy.as<scene::TextContent>()) edit(*text);
  copy.frame.position = {copy.frame.position.x + shift.x, copy.frame.position.y + shift.y};
  doc.replace_object(copy);
}

// Each case edits the document directly and relies on what the earlier ones left there. Nothing is
// verified here; that happens in the later step of apply_text_operation.
void apply_to(scene::Board& board, std::uint32_t op, TextSlot& slot) {
  scene::SceneDocument& doc = board.model.doc;
  // Looked up only when called, so operations 0, 5 and 6 run without an id, while 1 to 4 fail the
  // check if operation 0 has not filled the slot.
  const auto slot_id = [&] { return check_support::unwrap(slot.id); };
  switch (op) {
    case 0:
      slot.id = doc.insert_object(
          scene::TextContent{std::string(kSampleText), 24, kTextColor, true, scene::TextFont::Sans},
          "文字", scene::make_rect(90, 120, 360, 80), std::nullopt);
      return;
    case 1:
      replace_text(doc, slot_id(), {0, 0}, [](scene::TextContent& t) {
        t.text = kEditedText;
        t.bold = false;
        t.font = scene::TextFont::Kai;
      });
      return;
    case 2: {
      const scene::Id id = slot_id();
      board.model.picked = id;
      doc.scale_object(id, 1.5f);
      return;
    }
    case 3:
      replace_text(doc, slot_id(), {120, 60},
                   [](scene::TextContent& t) { t.font = scene::TextFont::Song; });
      return;
    case 4:
      doc.remove_object(slot_id());
      return;
    case 5:
      // Takes back the latest history step, which in the fixed order is the delete of operation 4.
      // An edit recorded in between would be undone in its place.
      doc.undo();
      return;
    case 6:
      doc.redo();
      return;
    default:
      fail(fmt::format("no text operation {}", op));
  }
}

}  // namespace

// The operations that end without a text are settled first; after that a missing item is a
// failure, so the dereference below has a value. An unknown `op` counts as not shown.
bool operation_shown(std::uint32_t op, const std::optional<BoardTextItem>& item,
                     const std::optional<BoardTextItem>& moved) {
  if (op == 4 || op == 6) return !item;
  if (!item) return false;
  const BoardTextItem& t = *item;
  switch (op) {
    case 0:
      return t.text == kSampleText && t.x == 90 && t.y == 120 && t.width == 360 &&
             t.font_size == 24 && t.color == kTextColor && t.bold &&
             t.font == scene::TextFont::Sans;
    case 1:
      return t.text == kEditedText && !t.bold && t.font == scene::TextFont::Kai;
    case 2:
      // The text was created at 24 and the edit kept that size, so scaling by 1.5 must give 36.
      return t.font_size == 36;
    case 3:
      // Created at (90, 120) and shifted by (120, 60), which gives (210, 180). This holds only if
      // the scaling before it left the frame's position alone.
      return t.x == 210 && t.y == 180 && t.font == scene::TextFont::Song;
    case 5:
      return moved && t == *moved;
    default:
      return false;
  }
}

std::vector<BoardTextItem> room_text_items(const room::RoomView& view, const gui::App& app) {
  return board_text_items(board_of(view, app).model.doc.objects.items());
}

std::expected<void, std::string> apply_text_operation(gui::App& app, gui::AnyWindowHandle window,
                                                      const gui::Entity<room::RoomView>& teacher,
                                                      std::uint32_t op, TextSlot& slot) {
  auto done = room_step<Done>(
      app, window, teacher, [&](room::RoomView& view, gui::Window&, room::RoomView::Cx& cx) {
        const auto board = cx.read(view.classroom).board;
        // A failure in apply_to is carried out of the nested board update as a value and thrown
        // again out here, inside the room step.
        check_support::thrown_again(cx.update(board, [&](scene::Board& b, scene::Board::Cx& bcx) {
          return check_support::caught([&] {
            apply_to(b, op, slot);
            b.finish_gesture(bcx);
          });
        }));
        return Done{};
      });
  if (!done) return std::unexpected(done.error());
  // The board's effects have run once the window's update ended: what it shows now is local.
  auto shown = window_step<Done>(app, window, [&](gui::Window&, gui::App& a) {
    const auto items = room_text_items(a.read(teacher), a);
    // Without an id the item stays empty, which operation_shown accepts only for operations 4 and
    // 6.
    const auto item = slot.id ? item_with(items, *slot.id) : std::nullopt;
    check_support::require(operation_shown(op, item, slot.moved), kWaitedForNetwork);
    // Stored only after the check has passed, so the undo of the delete is later measured against
    // a text known to be right.
    if (op == 3) slot.moved = item;
    return Done{};
  });
  if (!shown) return std::unexpected(shown.error());
  return {};
}

// Only inserts and ends the gesture, without checking the outcome. The returned id is what
// leave_asks_then_discard expects as `refused`.
std::expected<scene::Id, std::string> insert_oversized_text(
    gui::App& app, gui::AnyWindowHandle window, const gui::Entity<room::RoomView>& teacher) {
  return room_step<scene::Id>(
      app, window, teacher, [&](room::RoomView& view, gui::Window&, room::RoomView::Cx& cx) {
        const auto board = cx.read(view.classroom).board;
        return cx.update(board, [&](scene::Board& b, scene::Board::Cx& bcx) {
          const scene::Id id = b.model.doc.insert_object(
              scene::TextContent{std::string(kOversizedText), kOversizedFont, kTextColor, false,
                                 scene::TextFont::Sans},
              "文字", scene::make_rect(90, 300, 900, 300), std::nullopt);
          b.finish_gesture(bcx);
          return id;
        });
      });
}

// Only the beginning is compared, so any detail after the prefix still counts as a failed save.
bool tells_save_failure(std::string_view sync_text) {
  return sync_text.starts_with("保存失败");
}

std::expected<void, std::string> leave_asks_then_discard(gui::App& app, gui::AnyWindowHandle window,
                                                         const gui::Entity<room::RoomView>& teacher,
                                                         const scene::Id& refused) {
  // Read afresh from the live document at each call, so both steps below see the state of their
  // own moment.
  auto kinds = [](room::RoomView& view, room::RoomView::Cx& cx) {
    return cloud_scene::unsaved_work_labels(cx.read(view.live_document));
  };
  auto asked = room_step<Done>(
      app, window, teacher, [&](room::RoomView& view, gui::Window&, room::RoomView::Cx& cx) {
        // Comparing the whole list, not just looking for the label, also catches a second unsaved
        // piece of work left over from earlier operations.
        check_support::require_equal(fmt::format("{}", kinds(view, cx)),
                                     fmt::format("{}", std::vector<std::string>{"文字"}));
        view.request_leave(cx);
        const auto& prompt = view.leave_blocked_prompt;
        check_support::require(prompt && !prompt->ending && prompt->kinds == "文字",
                               "leaving did not ask about the unsaved text");
        // Closes the question by hand, so the prompt raised by this request is not still open when
        // leaving is tried again below.
        view.leave_blocked_prompt.reset();
        cx.update(view.live_document,
                  [](cloud_scene::CloudScene& s, cloud_scene::CloudScene::Cx& scx) {
                    s.discard_unsaved_texts(scx);
                  });
        return Done{};
      });
  if (!asked) return std::unexpected(asked.error());
  // The discard's effects flushed with the update above.
  auto discarded = room_step<Done>(
      app, window, teacher, [&](room::RoomView& view, gui::Window&, room::RoomView::Cx& cx) {
        check_support::require(kinds(view, cx).empty(), "discarding left unsaved text");
        check_support::require(!board_of(view, cx.app()).model.doc.get(refused),
                               "the discarded text stayed on the board");
        // Asks the blocking rule directly instead of calling request_leave, so a passing check
        // does not make the teacher leave the room.
        check_support::require(!view.block_leave_for_unsaved(false, cx),
                               "leaving still asks after the discard");
        return Done{};
      });
  if (!discarded) return std::unexpected(discarded.error());
  return {};
}

// An empty list lacks every id, so this is true for a board without texts.
bool lacks_text(std::span<const BoardTextItem> items, const scene::Id& id) {
  return std::ranges::none_of(items, [&](const BoardTextItem& item) { return item.id == id; });
}

}  // namespace room_checks::text_check
