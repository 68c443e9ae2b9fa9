#pragma once
// The main window's content, chosen by the start flags, inside its root view. A content that
// the program hands no starter for (the studio, the classroom check) is a placeholder with its
// element id until its own view exists.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "desktop/app/arguments.hpp"
#include "desktop/gui/gui.hpp"

namespace app {

enum class RootContent {
  CoursewareCheck,  // a board with the courseware entry check
  TextCheck,        // a board with one of the board checks
  VideoObjectCheck,
  SceneImportChecks,
  SceneRtcCheck,
  ClassroomCheck,
  Studio,
  Product,
};

RootContent select_root_content(const StartFlags& flags);
// The element id of the content's root element ("product-root", "studio-root", …).
std::string_view content_id(RootContent content);
// The product window's own checks that the arguments ask for, in start order.
std::vector<std::string> product_checks(const Arguments& arguments);

// A content view that is not built yet: one element with its id.
struct PlaceholderView {
  std::string id;
  gui::AnyElement render(gui::Window& window, gui::Context<PlaceholderView>& cx);
};

struct WindowRoot {
  gui::AnyView content;
  RootContent kind = RootContent::Product;
  gui::AnyElement render(gui::Window& window, gui::Context<WindowRoot>& cx);
};

// The product window and the board checks live above the shell: the program hands in, per kind
// of content, what builds it (and starts its checks). A kind without one, or whose starter gives
// none, shows its placeholder.
using ContentStarter =
    std::function<std::optional<gui::AnyView>(const Arguments&, gui::Window&, gui::App&)>;
void set_content_starter(RootContent kind, ContentStarter starter);

// Builds the content while the window opens: the window's handle goes to the platform hook
// first, the board-font probe prints its line (a failed probe ends the process), then the
// content is chosen and the checks that the flags ask for are started.
gui::Entity<WindowRoot> build_root_view(const StartFlags& flags, const Arguments& arguments,
                                        gui::Window& window, gui::App& app);

}  // namespace app
