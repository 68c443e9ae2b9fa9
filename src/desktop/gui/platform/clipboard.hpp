#pragma once
// The system clipboard: plain text, a PNG image and a file list (text/uri-list); read, write,
// and save and restore around a temporary use.
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QMimeData;

namespace gui::inline platform {

struct ClipboardItem {
  std::optional<std::string> text;
  std::optional<std::string> png;  // the encoded image
  std::vector<std::string> paths;  // local files
  bool empty() const { return !text && !png && paths.empty(); }
};

void write_to_clipboard(const ClipboardItem& item);
// None when the clipboard holds nothing we read.
std::optional<ClipboardItem> read_from_clipboard();

// Everything the clipboard held, in every format.
class SavedClipboard {
 public:
  SavedClipboard();
  ~SavedClipboard();
  SavedClipboard(SavedClipboard&&) noexcept;
  SavedClipboard& operator=(SavedClipboard&&) noexcept;
  std::unique_ptr<QMimeData> data;
};
SavedClipboard save_clipboard();
void restore_clipboard(const SavedClipboard& saved);

}  // namespace gui::inline platform
