/*
 * Turns the system clipboard into one kind of content with its bytes, and puts lists of file paths
 * on it. Reading tries local files, then encoded pictures, then a bitmap, then text, and the first
 * that yields bytes wins. The C entries wrap this for callers that take plain pointers: the read
 * keeps its bytes in a buffer shared by all reads, and the write takes the paths as one
 * newline-separated text.
 */
#include "desktop/native/clipboard.hpp"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QUrl>
#include <cstring>

#include "core/base/utf8.hpp"
#include "desktop/gui/platform/clipboard.hpp"
#include "desktop/native/wexa.h"

namespace native {

namespace {

std::string bytes_of(const QByteArray& data) {
  return std::string(data.constData(), static_cast<std::size_t>(data.size()));
}

// A BMP file less its 14-byte file header is the device-independent bitmap.
std::string bitmap_of(const QImage& image) {
  QByteArray bmp;
  QBuffer buffer(&bmp);
  buffer.open(QIODevice::WriteOnly);
  // A null image fails to save and gives an empty string, which the reader takes as no bitmap and
  // goes on to text.
  if (!image.save(&buffer, "BMP") || bmp.size() <= 14) return {};
  return bytes_of(bmp.mid(14));
}

}  // namespace

ClipboardContent clipboard_read() {
  ClipboardContent content;
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  if (!data) return content;
  if (data->hasUrls()) {
    std::string paths;
    for (const QUrl& url : data->urls()) {
      // Web links are passed over; if no local file is left, the other formats still get their
      // turn.
      if (!url.isLocalFile()) continue;
      if (!paths.empty()) paths += '\n';
      paths += url.toLocalFile().toStdString();
    }
    if (!paths.empty()) return {ClipboardKind::Files, std::move(paths)};
  }
  const bool has_text = data->hasText();
  // Rich text from a document editor carries a picture of the same content: the text is wanted.
  const bool rich =
      data->hasHtml() || data->hasFormat("text/rtf") || data->hasFormat("application/rtf");
  // Text with HTML and a PNG gives the text; HTML and a PNG without text gives the picture.
  if (!(has_text && rich)) {
    for (const char* format : {"image/png", "image/jpeg"}) {
      const QByteArray picture = data->data(format);
      if (!picture.isEmpty()) return {ClipboardKind::Picture, bytes_of(picture)};
    }
    if (data->hasImage()) {
      std::string bitmap = bitmap_of(qvariant_cast<QImage>(data->imageData()));
      if (!bitmap.empty()) return {ClipboardKind::Bitmap, std::move(bitmap)};
    }
  }
  if (has_text) {
    std::string text = data->text().toStdString();
    if (!text.empty()) return {ClipboardKind::Text, std::move(text)};
  }
  return content;
}

bool clipboard_write_files(const std::vector<std::string>& paths) {
  std::string joined;
  for (const auto& path : paths) {
    // A NUL would end the joined text early and drop the paths after it. The check runs before
    // anything is handed over, so one bad path leaves the clipboard as it was.
    if (path.find('\0') != std::string::npos) return false;
    if (!joined.empty()) joined += '\n';
    joined += path;
  }
  wexa_clipboard_write_files(joined.c_str());
  return true;
}

}  // namespace native

namespace {
std::string clipboard_buffer;  // the last read's bytes; valid until the next read
}

extern "C" std::uint32_t wexa_clipboard_read(const unsigned char** data, std::uint32_t* length) {
  if (data) *data = nullptr;
  if (length) *length = 0;
  auto content = native::clipboard_read();
  // This replaces the earlier bytes even when the new read finds nothing, so a pointer from the
  // last read must not be used after this call. The buffer stays owned here; callers do not free
  // it.
  clipboard_buffer = std::move(content.bytes);
  if (clipboard_buffer.empty()) return 0;
  if (data) *data = reinterpret_cast<const unsigned char*>(clipboard_buffer.data());
  if (length) *length = static_cast<std::uint32_t>(clipboard_buffer.size());
  return static_cast<std::uint32_t>(content.kind);
}

extern "C" void wexa_clipboard_write_files(const char* paths) {
  if (!paths) return;
  gui::ClipboardItem item;
  std::string_view rest(paths);
  while (!rest.empty()) {
    const auto end = rest.find('\n');
    // With no newline left, `end` is npos and the piece is the whole rest. "/a", an empty line and
    // "/b" give two paths.
    const std::string_view piece = rest.substr(0, end);
    // Empty lines add nothing; a piece that is not UTF-8 cannot name a path we could write.
    if (!piece.empty() && base::utf8::is_valid(piece)) item.paths.emplace_back(piece);
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  // When no piece qualifies, the present clipboard content is kept.
  if (!item.paths.empty()) gui::write_to_clipboard(item);
}
