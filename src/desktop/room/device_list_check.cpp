/*
 * Writes a fixed list of two devices per kind into the media session's status, or removes it, and
 * opens and closes the device check and its picker over those lists. Each exported step makes its
 * changes within one update of the view, reached through the window. The steps share one helper
 * that sets the lists and the picker together, so opening a picker brings the sample devices in
 * and closing it takes them out again.
 */
#include "desktop/room/device_list_check.hpp"

#include <array>
#include <utility>

#include "desktop/check_support/failure.hpp"
#include "desktop/gui/app/context_impl.hpp"
#include "desktop/room/room_view.hpp"

namespace room::device_list_check {

namespace {

using base::json::Json;
using call_session::DeviceKind;
using call_session::MediaSession;

// `list` and `selected` are keys in the session's status. `chosen` must equal the id of one of
// `devices`, or the selection would name a device that is not listed.
struct SampleKind {
  const char* list;
  const char* selected;
  std::array<std::pair<const char*, const char*>, 2> devices;
  const char* chosen;
};

constexpr std::array<SampleKind, 3> kSamples = {{
    {"cameraDevices",
     "cameraSelectedId",
     {{{"facetime", "FaceTime 高清摄像头（内建）"}, {"ugreen", "UGREEN Camera 2K"}}},
     "facetime"},
    {"micDevices",
     "micSelectedId",
     {{{"built-in", "MacBook Pro 麦克风"}, {"headset", "USB 耳机麦克风"}}},
     "built-in"},
    {"speakerDevices",
     "speakerSelectedId",
     {{{"built-in", "MacBook Pro 扬声器"}, {"headset", "USB 耳机"}}},
     "built-in"},
}};

// One step: the body inside an update of the view in its window; a gone window fails the check.
template <class F>
void step(gui::AnyWindowHandle window, const gui::Entity<RoomView>& view, gui::App& app, F body) {
  auto outcome = app.update_window(window, [&](gui::Window&, gui::App& a) {
    (void)view.update(a, [&](RoomView& v, RoomView::Cx& cx) { body(v, cx); });
  });
  if (!outcome)
    check_support::fail(std::string(check_support::kErrUnwrapped) + ": " + outcome.error());
}

// One argument decides both parts: a kind writes all three sample lists and opens that kind's
// picker, while none removes the lists and closes the picker.
void show_list(RoomView& v, RoomView::Cx& cx, std::optional<DeviceKind> list) {
  set_sample_devices(v.media, list.has_value(), cx.app());
  v.device_picker = list;
  cx.notify();
}

}  // namespace

Json device_entry(std::string_view id, std::string_view name) {
  Json entry = Json::object();
  entry["id"] = std::string(id);
  entry["name"] = std::string(name);
  return entry;
}

void set_sample_devices(const gui::Entity<MediaSession>& media, bool on, gui::App& app) {
  media.update(app, [on](MediaSession& m, MediaSession::Cx& cx) {
    if (on) {
      // A status of another type is replaced by an empty object, because the lists are stored as
      // its members. An existing object keeps its other keys.
      if (!m.status.is_object()) m.status = Json::object();
      for (const SampleKind& kind : kSamples) {
        Json list = Json::array();
        for (const auto& [id, name] : kind.devices) list.push_back(device_entry(id, name));
        m.status[kind.list] = std::move(list);
        m.status[kind.selected] = kind.chosen;
      }
    } else if (m.status.is_object()) {
      for (const SampleKind& kind : kSamples) {
        m.status.erase(kind.list);
        m.status.erase(kind.selected);
      }
    }
    cx.notify();
  });
}

void open_check_with_devices(gui::AnyWindowHandle window, const gui::Entity<RoomView>& view,
                             gui::App& app) {
  step(window, view, app, [](RoomView& v, RoomView::Cx& cx) {
    v.device_check_pending = true;
    cx.notify();
    show_list(v, cx, DeviceKind::Microphone);
  });
}

void close_check(gui::AnyWindowHandle window, const gui::Entity<RoomView>& view, gui::App& app) {
  step(window, view, app, [](RoomView& v, RoomView::Cx& cx) {
    // Takes the sample devices out along with the check, so none stay in the status once it is
    // closed.
    show_list(v, cx, std::nullopt);
    v.device_check_pending = false;
    cx.notify();
  });
}

void open_microphone_list(gui::AnyWindowHandle window, const gui::Entity<RoomView>& view,
                          gui::App& app) {
  step(window, view, app,
       [](RoomView& v, RoomView::Cx& cx) { show_list(v, cx, DeviceKind::Microphone); });
}

void close_device_list(gui::AnyWindowHandle window, const gui::Entity<RoomView>& view,
                       gui::App& app) {
  step(window, view, app, [](RoomView& v, RoomView::Cx& cx) { show_list(v, cx, std::nullopt); });
}

}  // namespace room::device_list_check
