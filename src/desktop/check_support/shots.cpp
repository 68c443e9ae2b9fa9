/*
 * Saves window captures as PNG files for the checks. save_shot asks shot_folder whether shots are
 * wanted, captures the window, hands the image to save_png and prints the outcome, so a failure
 * ends in a line and not in an exception of its own.
 */
#include "desktop/check_support/shots.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <QBuffer>
#include <QByteArray>
#include <cstdlib>

#include "core/base/utf8.hpp"
#include "desktop/check_support/lines.hpp"
#include "desktop/native/capture.hpp"

namespace check_support {

std::optional<std::string> shot_folder() {
  const char* dir = std::getenv("WEXA_UI_SHOT_DIR");
  if (!dir) return std::nullopt;
  std::string folder(dir);
  if (folder.empty() || !base::utf8::is_valid(folder)) return std::nullopt;
  return folder;
}

bool save_png(const QImage& image, const std::string& path) {
  if (image.isNull()) return false;
  QByteArray bytes;
  QBuffer buffer(&bytes);
  // Encoded in memory before the file is opened, so a failed encoding leaves an existing file
  // untouched.
  if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG")) return false;
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  const char* at = bytes.constData();
  qsizetype left = bytes.size();
  bool ok = true;
  while (left > 0) {
    const ssize_t n = ::write(fd, at, static_cast<std::size_t>(left));
    if (n <= 0) {
      ok = false;
      break;
    }
    at += n;
    left -= n;
  }
  // close comes first in the condition so that the descriptor is released after a failed write
  // too.
  return ::close(fd) == 0 && ok;
}

std::optional<std::string> save_shot(gui::Window& window, std::string_view name) {
  const auto folder = shot_folder();
  if (!folder) return std::nullopt;
  const std::string path = *folder + "/" + std::string(name) + ".png";
  const auto capture = native::capture_window_image(window);
  const bool ok = capture && save_png(capture->image, path);
  write_line(std::string("UI_SHOT ") + (ok ? "ok " : "failed ") + path);
  // Returned even when the shot failed; only the printed line tells the two apart.
  return path;
}

}  // namespace check_support
