#pragma once
// The board's embedded-media part: the page windows of web objects and courseware pages, the
// video players and the shared sources they show. It keeps their state and runs their
// operations; what it needs of the board it reads through the board's public face, and what the
// board's callers need to hear it emits as the board's events (`EmbeddedViewsChanged`,
// `VideoPlaybackChanged`, `CoursewarePageEvent`, `CoursewarePointer`).
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/scene/document.hpp"
#include "desktop/gui/gui.hpp"
#include "desktop/scene/board_media.hpp"
#include "desktop/scene/embedded/embedded.hpp"
#include "desktop/scene/visible_layout.hpp"

namespace scene {

class Board;
class BoardPainter;

// A courseware page's pages: the current one from 1, the count its page reports and whether
// this participant may turn them (its operation grant).
struct CoursewarePages {
  std::uint64_t page = 1, count = 0;
  bool operable = false;
};

class EmbeddedMedia {
 public:
  using Cx = gui::Context<Board>;

  // The page windows, video players and shared web content (read-only; the operations below
  // change them).
  const embedded::Media& state() const { return state_; }
  void release_images(gui::App& app) { state_.release_images(app); }

  // --- web pages and courseware (board_web.cpp, board_courseware.cpp)
  // A plain page minimized keeps no page window.
  static bool left_unhosted(const SceneObject& web, const std::vector<Id>& minimized);
  // The document's web objects that want a page window, bottom first.
  static std::vector<const SceneObject*> wanted_pages(const Board& board);
  // Page windows go to this frame's places, cut round what lies above them.
  void place_pages(Board& board, BoardPainter& painter, gui::Window& window, Cx& cx);
  // Closes the page windows whose objects no longer want one.
  void sync_pages(const Board& board, Cx& cx);
  void activate_web_page(Board& board, const Id& id, std::uint32_t action, Cx& cx);
  void reload_courseware_page(const Id& id, Cx& cx);
  // Opens the package path in the web object's live page; nothing for a path the package rule
  // refuses or an object without a page.
  void navigate_web_page(const Id& id, const std::string& entry, Cx& cx);
  // Sends a courseware page to another entry of its courseware: inside the unpacked package, or
  // resolved against a hosted courseware's address. Nothing for an ordinary page, an unknown
  // object or a refused path; the page connects again once loaded.
  void open_courseware_path(const Id& id, std::string_view path, Cx& cx);
  // No page is operated any longer; the select tool is in hand.
  void end_page_operation(Board& board, Cx& cx);
  // A press on the board itself takes the pointer back from an operated page.
  void stop_page_operation() { state_.operating = false; }
  void set_page_volume(const Id& id, bool muted, std::uint8_t percent, Cx& cx);
  void set_interaction_grants(std::unordered_map<Id, bool, IdHash> grants, Cx& cx);
  bool post_courseware_message(const Id& id, const web::Json& message);
  void retain_web_sources(const Board& board, const IdSet& keys, Cx& cx);
  // A shared web material's content, for its objects now and for those placed later.
  void set_web_page(Board& board, const Id& key, SharedWebSource page, Cx& cx);
  // The page windows' areas over the visible objects: (slot, window rectangle).
  std::vector<std::pair<std::size_t, gui::Bounds>> page_areas(
      const Board& board, const std::vector<VisibleObject>& visible) const;
  // The 33 ms poll of page windows and video players; a courseware page the pointer went to is
  // picked.
  void poll(Board& board, Cx& cx);
  // Starts that poll; held here, so it ends with the board.
  void start_poll(Cx& cx);

  // --- a courseware page's pages (board_deck.cpp)
  std::optional<CoursewarePages> courseware_page_info(const Id& id) const;
  void turn_courseware_page(const Id& id, std::int64_t direction);
  // The page the courseware page last said it shows; none forgets it.
  void set_courseware_page(const Id& id, std::optional<std::uint64_t> page, Cx& cx);

  // --- video objects (board_video.cpp)
  void insert_video(Board& board, const std::filesystem::path& path, Cx& cx);
  // Opens a player for each video object whose file is known, closes those of gone objects.
  void sync_videos(const Board& board, Cx& cx);
  void control_video(Board& board, const Id& id, video::VideoCommand command, double value, Cx& cx);
  void follow_video_playback(const Id& id, double position, bool playing, Cx& cx);
  void set_video_sound(const Id& id, bool muted, std::uint8_t percent, Cx& cx);
  void suspend_media(Cx& cx);
  void set_minimized(Board& board, std::vector<Id> ids, Cx& cx);
  void attach_shared_video(Board& board, const Id& key, std::shared_ptr<const std::string> file,
                           Cx& cx);
  void retain_shared_videos(const Board& board, const IdSet& keys, Cx& cx);

 private:
  friend struct BoardProbe;  // tests set the part's state directly
  embedded::Media state_;
  std::unordered_map<Id, std::uint64_t, IdHash> courseware_pages_;  // by object

  void on_courseware_message(const Id& id, WebPageHost& host, bool& changed,
                             std::optional<Id>& pointer_target, bool& pointer_seen,
                             std::vector<CoursewarePageEvent>& events);
  void poll_videos(SceneModel& model, Cx& cx);
};

}  // namespace scene
