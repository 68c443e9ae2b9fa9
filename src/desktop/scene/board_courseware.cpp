// The board's 33 ms poll of its page windows: status, reload after a renderer failure, the
// volume a courseware page is told when ready, snapshots for the paint pass, the messages of
// courseware pages and the redraws that keep shown pages placed.
#include <algorithm>
#include <chrono>

#include "desktop/native/wexa.h"
#include "desktop/scene/board.hpp"
#include "desktop/scene/embedded_media.hpp"

namespace scene {

namespace {

// A repeating task runs one pass over the page hosts after each timer wait. For each host with a
// handle, poll works out what changed between the new status and the stored one, then stores the
// new one; courseware hosts also have their message queue drained. Outcomes are gathered in locals
// across the hosts, and only after the loop does poll emit events, move the pick and ask for a
// redraw.
constexpr auto kRedrawInterval = std::chrono::milliseconds(250);

bool status_changed(const native::WebStatus& a, const native::WebStatus& b) {
  return a.frames != b.frames || a.ready != b.ready || a.interactive != b.interactive ||
         a.shown != b.shown || a.crashes != b.crashes || a.error != b.error;
}

// The volume a courseware page is told when it becomes ready or connects; none when it plays
// at the default and is shown.
void announce_volume(const WebPageHost& host) {
  // Muting comes first: a muted page at volume 40 is sent true and 40. Unmuted, volume 40 sends
  // false and 40, or true and 40 once hidden_announced is set.
  if (host.muted) {
    web::post_message(host.handle(), web::volume_message(true, host.volume));
  } else if (!(host.volume == 100 && !host.hidden_announced)) {
    web::post_message(host.handle(), web::volume_message(host.hidden_announced, host.volume));
  }
}

}  // namespace

void EmbeddedMedia::on_courseware_message(const Id& id, WebPageHost& host, bool& changed,
                                          std::optional<Id>& pointer_target, bool& pointer_seen,
                                          std::vector<CoursewarePageEvent>& events) {
  const web::PageOrigin origin{web_address::source_kind(host.entry), host.address,
                               state_.courseware_hosts};
  // Drains the queue until a null text; a text that does not read as a message is skipped and the
  // rest are still handled.
  while (const char* text = wexa_web_next_message(host.handle())) {
    auto message = web::read_page_message(text, origin);
    if (!message) continue;
    std::visit(
        [&](auto& m) {
          using T = std::decay_t<decltype(m)>;
          if constexpr (std::is_same_v<T, web::Connect>) {
            announce_volume(host);
            host.turn_pages = m.turn_pages;
            // Read before the flag is cleared, because the event carries whether the page was
            // still loading.
            const bool was_loading = host.loading;
            host.loading = false;
            events.push_back(
                {id, CoursewareConnect{std::move(m.path), std::move(m.data), was_loading}});
            changed = true;
          } else if constexpr (std::is_same_v<T, web::Pointer>) {
            // Three reports in one poll add three here but one to courseware_pointer_polls, and
            // the last page to report becomes the target.
            ++state_.courseware_pointer_reports;
            pointer_seen = true;
            pointer_target = id;
          } else {
            events.push_back({id, std::move(m)});
          }
        },
        *message);
  }
}

void EmbeddedMedia::poll(Board& board, Cx& cx) {
  SceneModel& model = board.model;
  bool changed = false;
  std::optional<Id> pointer_target;
  bool pointer_seen = false;
  std::vector<CoursewarePageEvent> events;
  gui::App& app = cx.app();
  for (auto& [id, host] : state_.page_hosts) {
    if (!host.handle()) continue;
    const char* text = wexa_web_status(host.handle());
    const native::WebStatus status =
        web::next_status(text ? std::string_view(text) : std::string_view(), host.status);
    if (status_changed(status, host.status)) changed = true;
    // Only a rising count is a new renderer failure.
    if (status.crashes > host.status.crashes) {
      host.loading = true;
      wexa_web_action(host.handle(), 1);
    }
    // Both flags compare with the stored status, so they have to be taken before it is
    // overwritten.
    const bool became_ready = status.ready && !host.status.ready;
    const bool new_frames = status.frames != host.status.frames;
    host.status = status;
    if (became_ready && host.courseware()) announce_volume(host);
    if (new_frames) {
      const std::size_t bytes = std::size_t{kPagePixelWidth} * host.design_height * 4;
      std::vector<std::uint8_t> buffer(bytes, 0);
      // When no snapshot is taken the old image stays, and since the frame count is already
      // stored, the next try waits for another change of it.
      if (wexa_web_take_snapshot(host.handle(), buffer.data(), static_cast<std::uint32_t>(bytes)) >=
          1) {
        gui::Image image =
            pdf::image_from_bgra(std::move(buffer), kPagePixelWidth, host.design_height);
        if (image) {
          if (host.snapshot) app.drop_image(host.snapshot->id());
          host.snapshot = std::move(image);
          changed = true;
        }
      }
    }
    if (host.courseware()) {
      on_courseware_message(id, host, changed, pointer_target, pointer_seen, events);
    }
  }

  // Pointer step, then the page events in order.
  if (pointer_seen) {
    ++state_.courseware_pointer_polls;
    cx.emit(CoursewarePointer{});
  }
  // A page that is already picked is left alone, so repeated reports from it do not keep finishing
  // the text and gesture in progress.
  if (pointer_target && model.tool == Tool::Select &&
      !(model.picked && *model.picked == *pointer_target)) {
    board.texts().finish(board, cx);
    model.finish_gesture();
    model.picked = *pointer_target;
    if (board.raise(*pointer_target)) cx.emit(ObjectsChanged{});
    changed = true;
  }
  for (CoursewarePageEvent& e : events) cx.emit(std::move(e));
  if (changed) {
    cx.emit(EmbeddedViewsChanged{});
    cx.notify();
  }

  const auto now = cx.foreground().now();
  const bool any_shown =
      std::ranges::any_of(state_.page_hosts, [](const auto& e) { return e.second.status.shown; });
  // While operating, every poll redraws. Otherwise shown pages redraw at once the first time and
  // then by interval: with polls exactly 33 ms apart, the seventh is at 231 ms and too early, the
  // eighth at 264 ms redraws.
  if (state_.operating || (any_shown && (!state_.last_page_redraw ||
                                         now - *state_.last_page_redraw >= kRedrawInterval))) {
    state_.last_page_redraw = now;
    cx.notify();
  }
  poll_videos(model, cx);
}

void EmbeddedMedia::start_poll(Cx& cx) {
  state_.native_poll = cx.spawn([](gui::WeakEntity<Board> weak, gui::App& app) -> gui::Task<void> {
    for (;;) {
      co_await app.foreground().timer(std::chrono::milliseconds(33));
      // The task holds the board only weakly between polls, and an empty result means the board is
      // gone, which ends the loop.
      auto alive = weak.update(app, [](Board& b, Cx& c) { b.media().poll(b, c); });
      if (!alive) co_return;
    }
  });
}

}  // namespace scene
