#pragma once
// The quick-class scenario's reach into the product window: probes that read, waits that say
// when a step has landed, actions, and assertions with their English failure texts. Each runs
// as one update of the window ("window not found" once it is gone).
#include <cstddef>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "core/control/control_client.hpp"
#include "desktop/gui/gui.hpp"
#include "desktop/product/product_root.hpp"

namespace product::quick_check {

using Handle = gui::Entity<ProductRoot>;
template <class R>
using Result = std::expected<R, std::string>;

// What the open class shows of who is in it.
struct Presence {
  std::optional<std::string> class_link;
  std::size_t present = 0;  // "participants" entries whose "status" is "present"
  bool ended = false;
  std::string role;  // the local participant's
};

inline constexpr const char* kSampleGuestName = "小明";

// --- probes
Result<std::optional<std::string>> clipboard_text(gui::App& app, gui::AnyWindowHandle window,
                                                  const Handle& root);
Result<std::optional<Presence>> room_presence(gui::App& app, gui::AnyWindowHandle window,
                                              const Handle& root);
Result<std::pair<control::ControlClient, std::string>> service_client(gui::App& app,
                                                                      gui::AnyWindowHandle window,
                                                                      const Handle& root);
Result<bool> join_form_open(gui::App& app, gui::AnyWindowHandle window, const Handle& root);

// --- waits: a frame is drawn first; a failed task fails them ("quick class: {}"); a running
// one keeps them waiting, whatever the status line still says.
Result<bool> room_settled(gui::App& app, gui::AnyWindowHandle window, const Handle& root);
Result<bool> room_closed(gui::App& app, gui::AnyWindowHandle window, const Handle& root);
Result<bool> link_read(gui::App& app, gui::AnyWindowHandle window, const Handle& root);
Result<bool> room_ended(gui::App& app, gui::AnyWindowHandle window, const Handle& root);

// --- actions
Result<bool> capture_window(gui::App& app, gui::AnyWindowHandle window, const Handle& root,
                            const std::filesystem::path& folder, const std::string& name);
Result<void> open_link(gui::App& app, gui::AnyWindowHandle window, const Handle& root,
                       std::string code);
Result<void> type_guest_name(gui::App& app, gui::AnyWindowHandle window, const Handle& root);
Result<void> submit_form(gui::App& app, gui::AnyWindowHandle window, const Handle& root);
Result<void> close_form(gui::App& app, gui::AnyWindowHandle window, const Handle& root);
using RoomAction = std::function<void(room::RoomView&, room::RoomView::Cx&)>;
Result<void> act_on_room(gui::App& app, gui::AnyWindowHandle window, const Handle& root,
                         const RoomAction& action);

// --- assertions
Result<void> expect_open_link(gui::App& app, gui::AnyWindowHandle window, const Handle& root);
Result<void> expect_ended_link(gui::App& app, gui::AnyWindowHandle window, const Handle& root);

}  // namespace product::quick_check
