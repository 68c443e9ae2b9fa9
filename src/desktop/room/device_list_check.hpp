#pragma once
// The self-checks' fixed device set: on machines without cameras, microphones or speakers the
// device check is shown and photographed over these lists, written into the media session's
// status in the keys real lists use. Nothing on the product's own paths calls this.
#include <string_view>

#include "core/base/json.hpp"
#include "desktop/call_session/media_session.hpp"
#include "desktop/gui/gui.hpp"

namespace room {
class RoomView;
}

namespace room::device_list_check {

// {"id": id, "name": name}, in that order.
base::json::Json device_entry(std::string_view id, std::string_view name);

// On: the six list and selection keys of the sample set, replacing what they held. Off: the six
// removed from a status that is an object (anything else is left alone). Observers repaint.
void set_sample_devices(const gui::Entity<call_session::MediaSession>& media, bool on,
                        gui::App& app);

// The self-check's four steps, in the order it runs them; each an update of the view inside its
// window, a failure of the check when that window is gone.
void open_check_with_devices(gui::AnyWindowHandle window, const gui::Entity<RoomView>& view,
                             gui::App& app);
void close_check(gui::AnyWindowHandle window, const gui::Entity<RoomView>& view, gui::App& app);
void open_microphone_list(gui::AnyWindowHandle window, const gui::Entity<RoomView>& view,
                          gui::App& app);
void close_device_list(gui::AnyWindowHandle window, const gui::Entity<RoomView>& view,
                       gui::App& app);

}  // namespace room::device_list_check
