/*
 * Chooses what the main window shows from the start flags and builds it. The flags give a content
 * kind, and the starter stored for that kind makes the view. With no starter, or one that returns
 * nothing, a plain placeholder carrying the kind's id fills the window. Starters sit in one
 * process-wide map, so they must be set before the window is built.
 */
#include "desktop/app/root_view.hpp"

#include <cstdio>
#include <cstdlib>
#include <map>

#include "core/media_diagnostics/recorder.hpp"
#include "desktop/app/board_fonts.hpp"
#include "desktop/native/window_handle.hpp"

namespace app {

// The first match wins: with both `text` and `studio` set, the text check is shown. `smoke`, `rtc`
// and `embed` are not looked at, so alone they give the product.
RootContent select_root_content(const StartFlags& flags) {
  if (flags.courseware_check) return RootContent::CoursewareCheck;
  if (flags.text) return RootContent::TextCheck;
  if (flags.video_object) return RootContent::VideoObjectCheck;
  if (flags.scene) return RootContent::SceneImportChecks;
  if (flags.scene_rtc) return RootContent::SceneRtcCheck;
  if (flags.classroom_ui) return RootContent::ClassroomCheck;
  if (flags.studio) return RootContent::Studio;
  return RootContent::Product;
}

std::string_view content_id(RootContent content) {
  switch (content) {
    case RootContent::CoursewareCheck:
    case RootContent::TextCheck:
    case RootContent::VideoObjectCheck:
    case RootContent::SceneImportChecks:
    case RootContent::SceneRtcCheck:
      return "board-root";
    case RootContent::ClassroomCheck:
      return "classroom-check-root";
    case RootContent::Studio:
      return "studio-root";
    case RootContent::Product:
      break;
  }
  return "product-root";
}

std::vector<std::string> product_checks(const Arguments& arguments) {
  std::vector<std::string> checks;
  // The result follows this list's order, and an option given twice appears once.
  for (const char* option :
       {"--login-ui-smoke", "--product-ui-smoke", "--family-ui-smoke", "--classroom-media-smoke"})
    if (has_argument(arguments, option)) checks.emplace_back(option);
  return checks;
}

namespace {
std::map<RootContent, ContentStarter>& content_starters() {
  // Made at first use, so a starter can be set even while other static objects are still being
  // constructed.
  static std::map<RootContent, ContentStarter> starters;
  return starters;
}
}  // namespace

void set_content_starter(RootContent kind, ContentStarter starter) {
  content_starters()[kind] = std::move(starter);
}

gui::AnyElement PlaceholderView::render(gui::Window&, gui::Context<PlaceholderView>&) {
  return gui::into_element(gui::div().id(id).size_full().bg(gui::rgb(0xF4F7FB)));
}

gui::AnyElement WindowRoot::render(gui::Window&, gui::Context<WindowRoot>&) {
  return gui::into_element(
      gui::div().id("window-root").size_full().child(std::make_unique<gui::ViewElement>(content)));
}

gui::Entity<WindowRoot> build_root_view(const StartFlags& flags, const Arguments& arguments,
                                        gui::Window& window, gui::App& app) {
  native::window_colour_hook(native::window_native_handle(window), 0x24282D);
  const auto probed = probe_board_fonts(app.text_system(), media_diagnostics::record);
  // The joined error text is a temporary that lives until the end of this statement, long enough
  // for fputs.
  std::fputs(probed ? probed->c_str() : (probed.error() + "\n").c_str(), stderr);
  std::fflush(stderr);
  if (!probed) std::abort();
  const RootContent kind = select_root_content(flags);
  const auto found = content_starters().find(kind);
  // An empty function can be stored, and calling it would throw.
  if (found != content_starters().end() && found->second) {
    if (auto view = found->second(arguments, window, app))
      return app.new_entity(WindowRoot{*view, kind});
  }
  auto content = app.new_entity(PlaceholderView{std::string(content_id(kind))});
  return app.new_entity(WindowRoot{gui::AnyView(content), kind});
}

}  // namespace app
