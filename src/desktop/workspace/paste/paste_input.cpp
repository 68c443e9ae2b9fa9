/*
 * Works out what a paste means from plain values: whether a key starts it, what the clipboard's
 * text or file list becomes, and where it lands. The only shared state is the pointer override,
 * which is read and written under one mutex; the other functions depend on their arguments alone.
 * paste_point consults the override before it looks at the real pointer.
 */
#include "desktop/workspace/paste/paste_input.hpp"

#include <QString>
#include <mutex>

namespace workspace::paste {

namespace {

std::mutex override_guard;
PastePointOverride override_value;

// Only ASCII white space counts; empty text is blank too, since nothing is found in it.
bool is_blank(std::string_view text) {
  return text.find_first_not_of(" \t\n\v\f\r") == std::string_view::npos;
}

}  // namespace

bool is_paste_key(const gui::Keystroke& key) {
  return key.key == "v" && key.modifiers.control && !key.modifiers.alt;
}

std::vector<std::filesystem::path> pasted_paths(std::string_view bytes) {
  // The round trip through QString replaces invalid sequences. `utf8` owns the bytes that `rest`
  // and `line` view, so it must outlive the loop.
  const QByteArray utf8 =
      QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size())).toUtf8();
  std::vector<std::filesystem::path> out;
  std::string_view rest(utf8.constData(), static_cast<std::size_t>(utf8.size()));
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
    // Without a line feed after it, a carriage return stays in the name: "a\r\nb\r" gives "a" and
    // "b\r".
    if (end != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
    if (!line.empty()) out.emplace_back(std::u8string(line.begin(), line.end()));
  }
  return out;
}

std::expected<std::string, std::string_view> pasted_text(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\r') {
      text += '\n';
      // Skips the LF of a CR LF pair, so "a\r\nb\rc" becomes "a\nb\nc".
      if (i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
    } else {
      text += bytes[i];
    }
  }
  if (is_blank(text)) return std::unexpected(kEmptyText);
  // Measured in bytes after the line ends are normalised; exactly 16,384 still passes.
  if (text.size() > kMaxPastedText) return std::unexpected(kTextTooLong);
  return text;
}

// 210 and 157.5 are half the box's sides, scaled by the zoom. Width 1000, height 800, inset 200
// and zoom 1 give (390, 242.5).
gui::Point default_paste_point(float width, float height, float left_inset, float zoom) {
  return {left_inset + (width - left_inset) * 0.5f - 210.0f * zoom, height * 0.5f - 157.5f * zoom};
}

gui::Point to_board_point(gui::Point view, gui::Point pan, float zoom) {
  return {(view.x - pan.x) / zoom, (view.y - pan.y) / zoom};
}

void set_paste_point(PastePointOverride value) {
  std::lock_guard lock(override_guard);
  override_value = value;
}

PastePointOverride paste_point_override() {
  // Copied whole under the lock, so a reader never sees half of a new value.
  std::lock_guard lock(override_guard);
  return override_value;
}

std::optional<gui::Point> paste_point(std::optional<gui::Point> pointer, gui::Bounds board) {
  // Read once, so the mode and the point belong to the same setting.
  const PastePointOverride fixed = paste_point_override();
  std::optional<gui::Point> candidate = pointer;
  if (fixed.mode == PastePointOverride::Mode::At) candidate = fixed.at;
  if (fixed.mode == PastePointOverride::Mode::Nowhere) candidate.reset();
  if (!candidate) return std::nullopt;
  if (!board.contains(*candidate)) return std::nullopt;
  return *candidate - board.origin;
}

}  // namespace workspace::paste
