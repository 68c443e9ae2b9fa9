#pragma once
// The clipboard as the paste reads it: one kind of content, in a fixed order of formats.
#include <cstdint>
#include <string>
#include <vector>

namespace native {

enum class ClipboardKind : std::uint32_t { None = 0, Files = 1, Picture = 2, Text = 3, Bitmap = 4 };

struct ClipboardContent {
  ClipboardKind kind = ClipboardKind::None;
  // Files: the paths joined by "\n"; Picture: a PNG or JPEG file; Text: UTF-8; Bitmap: a
  // device-independent bitmap (information header, masks, pixels; no file header).
  std::string bytes;
};

ClipboardContent clipboard_read();
// Puts the files on the clipboard as a file list (text/uri-list). A path holding a NUL byte is
// refused, and nothing is written.
bool clipboard_write_files(const std::vector<std::string>& paths);

}  // namespace native
