#pragma once
// What the board keeps of its embedded media: the page window of each web object and
// courseware page, the operation of an ordinary page, the video players with the files they play,
// and the web content the shared board view resolved. The board brings them in step with its
// objects at every change and polls them every 33 ms.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

#include "core/scene/document.hpp"
#include "core/scene/types.hpp"
#include "core/scene/web_address.hpp"
#include "desktop/gui/gui.hpp"
#include "desktop/native/web_page.hpp"
#include "desktop/scene/video/player.hpp"
#include "desktop/scene/web/page_protocol.hpp"

namespace scene::embedded {

inline constexpr std::uint32_t kPagePixelWidth = 1024;
inline constexpr std::uint32_t kDefaultPageHeight = 768;

// The board's record of one open page window.
struct WebPageHost {
  native::WebStatus status;
  std::string address;
  WebSource entry;
  std::optional<native::WebPage> page;
  std::uint32_t design_height = kDefaultPageHeight;
  gui::Image snapshot;
  std::uint64_t occluder_hash = 0;
  std::uint64_t turn_pages = 0;
  bool muted = false;
  std::uint8_t volume = 100;
  bool loading = true;
  bool visible = false;
  bool hidden_announced = false;

  bool courseware() const { return !std::holds_alternative<PlainAddress>(entry); }
  void* handle() const { return page ? page->handle() : nullptr; }
};

// A video object's player.
struct VideoPlayer {
  std::optional<video::NativePlayer> player;
  video::VideoStatus state;
  gui::Image image;
  std::uint64_t frames_read = 0;
};

// A shared web object's content as the shared board view resolved it.
struct SharedWebSource {
  std::string address;
  WebSource entry;
};

struct Media {
  // Per web object.
  std::unordered_map<Id, WebPageHost, IdHash> page_hosts;
  std::unordered_map<Id, bool, IdHash> interaction_grants;
  bool operating = false;  // an ordinary page takes the pointer
  Id operated_page;
  // By shared source key, for the objects placed now and later.
  std::unordered_map<Id, SharedWebSource, IdHash> web_sources;
  web_address::CoursewareHosts courseware_hosts = web_address::configured_hosts();
  std::optional<gui::TimePoint> last_page_redraw;
  std::uint64_t courseware_pointer_polls = 0;
  std::uint64_t courseware_pointer_reports = 0;  // "pointer" messages of courseware pages
  std::uint64_t web_sync_passes = 0;             // finished page-window updates of a frame

  // Per video object; the files by media key.
  std::unordered_map<Id, VideoPlayer, IdHash> videos;
  std::unordered_map<Id, std::string, IdHash> local_videos;
  std::unordered_map<Id, std::shared_ptr<const std::string>, IdHash> shared_videos;
  std::optional<gui::TimePoint> last_video_change;
  std::vector<std::uint8_t> frame_buffer;  // reused for every frame read

  gui::Task<void> native_poll;

  // Drops the players' frames and the pages' snapshots from the window's image store.
  void release_images(gui::App& app);
};

}  // namespace scene::embedded
