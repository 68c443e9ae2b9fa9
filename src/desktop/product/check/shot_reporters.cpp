/*
 * Takes a picture of a check window, writes it as a PNG and prints one result line for it. Both
 * savers build the path first and give report() an expected bool: false means the picture failed
 * and the check goes on, an error stops the check.
 */
#include "desktop/product/check/shot_reporters.hpp"

#include "desktop/check_support/failure.hpp"
#include "desktop/check_support/lines.hpp"
#include "desktop/check_support/shots.hpp"
#include "desktop/native/capture.hpp"
#include "desktop/product/check/in_window.hpp"
#include "desktop/product/check/live_probes.hpp"

namespace product::check {

namespace {

void report(std::expected<bool, std::string> saved, const std::string& path) {
  // fail() must not return, since the next line reads the bool that is absent on this path.
  if (!saved) check_support::fail(std::string(check_support::kErrUnwrapped) + ": " + saved.error());
  check_support::write_line(ui_shot_line(*saved, path), check_support::Stream::standard_output);
}

}  // namespace

// The folder is not normalised: "shots/" and "room" give "shots//room.png".
std::string shot_path(std::string_view dir, std::string_view name) {
  return std::string(dir) + "/" + std::string(name) + ".png";
}

std::string ui_shot_line(bool ok, std::string_view path) {
  return std::string("UI_SHOT ") + (ok ? "ok " : "failed ") + std::string(path);
}

void save_ui_shot(std::string_view dir, std::string_view name, gui::AnyWindowHandle window,
                  gui::App& app) {
  const std::string path = shot_path(dir, name);
  report(in_update<bool>(app, window,
                         [&](gui::Window& w, gui::App&) {
                           // File calls that take C strings stop at a NUL and would use a shorter
                           // name, so such a path counts as a failed picture before anything is
                           // captured.
                           if (path.find('\0') != std::string::npos) return false;
                           const auto capture = native::capture_window_image(w);
                           return capture && check_support::save_png(capture->image, path);
                         }),
         path);
}

void save_window_shot(std::string_view dir, std::string_view name, gui::AnyWindowHandle window,
                      gui::App& app) {
  const std::string path = shot_path(dir, name);
  report(screencapture_window_file(app, window, path), path);
}

}  // namespace product::check
