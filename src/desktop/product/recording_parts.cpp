/*
 * Turns a lesson's recordings into replay buttons for the student's record and lays them out in a
 * row under the unfolded lesson. A click hands the recording's id and address to the root, which
 * picks how to play it.
 */
#include "desktop/product/recording_parts.hpp"

#include <fmt/format.h>

#include "desktop/product/product_root.hpp"
#include "desktop/product/widgets.hpp"
#include "desktop/workspace/ui/ui.hpp"

namespace product {

std::vector<gui::AnyElement> recording_part_rows(
    const std::vector<model::service::Recording>& recordings, bool busy,
    gui::Context<ProductRoot>& cx) {
  namespace ui = workspace::ui;
  std::vector<gui::AnyElement> out;
  // Raised only once a part is known to have an address: of three parts with the middle one
  // lacking it, the other two are numbered 1 and 2.
  std::size_t n = 0;
  for (const auto& part : recordings) {
    if (!part.url) continue;
    const std::string label =
        fmt::format("第 {} 段 · {}–{}", ++n, ui::format_local_time(part.started_at, "%H:%M"),
                    ui::format_local_time(part.ended_at, "%H:%M"));
    // The element id comes from the recording, not its number, so it stays the same when the
    // numbering shifts. The handler owns copies of id and address, as the list may be gone by the
    // time of a click.
    gui::Div button =
        busy_aware_button(busy, "student-part-" + part.recording_id, cx,
                          [id = part.recording_id, url = part.url](ProductRoot& r, gui::Window&,
                                                                   gui::Context<ProductRoot>& c) {
                            r.open_recording(id, url, c);
                          })
            .text_color(ui::color(ui::palette::kAccent))
            .child(ui::text_string(label, 12, ui::palette::kAccent));
    out.push_back(gui::into_element(std::move(button)));
  }
  return out;
}

namespace student {

std::optional<gui::Div> lesson_recordings_panel(const ProductRoot& root,
                                                const model::service::HeldClass& held,
                                                gui::Context<ProductRoot>& cx) {
  // Only one lesson can be unfolded at a time, as the root holds a single selected id. An unfolded
  // lesson without playable parts still gets a row, an empty one.
  if (!root.selected_lesson || *root.selected_lesson != held.session_id) return std::nullopt;
  gui::Div parts = workspace::ui::row().flex_wrap().gap(gui::rems(0.5f));
  for (gui::AnyElement& part : recording_part_rows(held.recordings, root.busy, cx))
    parts.child(std::move(part));
  return parts;
}

}  // namespace student
}  // namespace product
