/*
 * Builds the replay button for one recording from its JSON record, labelled with its number and
 * local start and end times. Members that are missing or malformed shorten the label but do not
 * stop the button from being made.
 */
#include "desktop/product/recording_part_button.hpp"

#include <fmt/format.h>

#include "core/base/rfc3339.hpp"
#include "desktop/product/widgets.hpp"
#include "desktop/workspace/ui/local_time.hpp"
#include "desktop/workspace/ui/ui.hpp"

namespace product {

std::string json_local_time_text(const Json& object, const char* key) {
  if (!object.is_object()) return "";
  const auto it = object.find(key);
  if (it == object.end() || !it->is_string()) return "";
  const auto ms = base::rfc3339::parse_ms(it->get_ref<const std::string&>());
  return ms ? workspace::ui::format_local_time(*ms, "%H:%M") : "";
}

gui::Div recording_part_button(ProductRoot& root, const Json& recording, std::size_t n,
                               const std::string& lesson_id, ProductRoot::Cx& cx) {
  namespace ui = workspace::ui;
  // `n` counts from zero: n = 0 reads "第 1 段", while the element id below keeps the 0. An
  // unreadable end time leaves its side of the dash blank, as in "09:00–".
  const std::string label =
      fmt::format("第 {} 段 · {}–{}", n + 1, json_local_time_text(recording, "startedAt"),
                  json_local_time_text(recording, "endedAt"));
  return busy_aware_button(root.busy, fmt::format("replay-{}-{}", lesson_id, n), cx,
                           [recording](ProductRoot& r, gui::Window&, ProductRoot::Cx& c) {
                             r.open_listed_recording(recording, c);
                           })
      .text_color(ui::color(ui::palette::kAccent))
      .child(ui::text_string(label, 12, ui::palette::kAccent));
}

}  // namespace product
