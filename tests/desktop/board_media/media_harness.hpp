#pragma once
// Boards with real page windows and players: the browser engine is prepared before the one
// application object, events of the board are recorded, and waits run the event loop until the
// board's own state says so (never on a clock).
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

#include "desktop/scene/board_fixture.hpp"
#include "desktop/scene/web_engine_environment.hpp"

namespace scene::testing {

struct MediaHeard {
  std::vector<CoursewarePageEvent> pages;
  int pointers = 0;
  int embedded = 0;
  std::vector<VideoPlaybackChanged> playback;
  std::vector<gui::Subscription> subscriptions;
};

struct MediaBoard : BoardFixture {
  MediaBoard() {
    heard_media = app.new_entity<MediaHeard>([&](gui::Context<MediaHeard>& cx) {
      MediaHeard h;
      h.subscriptions.push_back(cx.subscribe<CoursewarePageEvent>(
          board, [](MediaHeard& s, const CoursewarePageEvent& e, gui::Context<MediaHeard>&) {
            s.pages.push_back(e);
          }));
      h.subscriptions.push_back(
          cx.subscribe<CoursewarePointer>(board, [](MediaHeard& s, const CoursewarePointer&,
                                                    gui::Context<MediaHeard>&) { ++s.pointers; }));
      h.subscriptions.push_back(cx.subscribe<EmbeddedViewsChanged>(
          board, [](MediaHeard& s, const EmbeddedViewsChanged&, gui::Context<MediaHeard>&) {
            ++s.embedded;
          }));
      h.subscriptions.push_back(cx.subscribe<VideoPlaybackChanged>(
          board, [](MediaHeard& s, const VideoPlaybackChanged& e, gui::Context<MediaHeard>&) {
            s.playback.push_back(e);
          }));
      return h;
    });
  }
  ~MediaBoard() {
    with([](Board& b, Board::Cx& cx) { b.media().suspend_media(cx); });
  }
  const MediaHeard& m() const { return app.read(heard_media); }
  void poll() {
    with([](Board& b, Board::Cx& cx) { b.media().poll(b, cx); });
  }
  // Polls and draws until `done` holds; false when the bound ends a hung case.
  bool poll_until(const std::function<bool()>& done, int ms = 30000) {
    return QTest::qWaitFor(
        [&] {
          poll();
          driver->draw();
          return done();
        },
        ms);
  }
  gui::Entity<MediaHeard> heard_media;
};

}  // namespace scene::testing
