// Material windows over real files made at test time: a PDF through the PDF renderer and a
// video through its player, turned, played and seeked from their windows' controls.
#include <gtest/gtest.h>

#include <QTest>
#include <cmath>
#include <fstream>

#include "classroom_fixture.hpp"
#include "core/control/temp_folder.hpp"
#include "desktop/media/fixture_video.hpp"
#include "support/pdf_fixture.hpp"

namespace classroom::testing {
namespace {

// Runs PDF and video windows over real files, with the classroom's board doing the loading and the
// window's own controls doing the steering. Rendering and playback finish in their own time, so a
// case inserts a file, clicks, and then waits in poll_until, which advances the app, the board's
// media and the drawing together. Labels are read after such a wait or a fresh draw. The fixture
// keeps the files in its temporary folder and suspends the media before that folder goes.
struct MediaClassroom : ClassroomFixture {
  // This body runs before the temporary folder and the base fixture are destroyed, so the players
  // are suspended while their files and the app still exist.
  ~MediaClassroom() {
    app.update(v().board,
               [](scene::Board& b, scene::Board::Cx& cx) { b.media().suspend_media(cx); });
  }
  // Polls the board's players and draws until `done` holds; false when the bound ends a hung case.
  bool poll_until(const std::function<bool()>& done) {
    // Each try works off pending tasks, polls the players and draws before it asks `done`, so the
    // condition sees the state and the elements of the same moment. Qt's events are handled
    // between tries, for up to 30 seconds.
    return QTest::qWaitFor(
        [&] {
          app.run_until_idle();
          app.update(v().board,
                     [](scene::Board& b, scene::Board::Cx& cx) { b.media().poll(b, cx); });
          d().draw();
          return done();
        },
        30000);
  }
  const scene::video::VideoStatus& video(const scene::Id& id) {
    // The entry must exist, as at() throws for an unknown id. Cases fetch it anew in each
    // condition instead of keeping the reference.
    return board().embedded().videos.at(id).state;
  }
  TempFolder temp;
};

TEST(RealMaterials, APdfTurnsItsRenderedPagesFromItsWindow) {
  MediaClassroom f;
  const auto path = f.temp.path() / "讲义.pdf";
  const auto bytes = test_pdf::make(3, 400, 300);
  // The unnamed stream closes at the end of this statement, so the whole file is on disk before
  // the board opens it.
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
  f.app.update(f.v().board, [&](scene::Board& b, scene::Board::Cx& cx) {
    b.pictures().insert_pdf(b, path, scene::Vec2{80, 80}, cx);
  });
  // The label alone does not prove a rendered page, so the wait also asks for a page image.
  ASSERT_TRUE(f.poll_until([&] {
    return f.shows("pdf-label[0]") && !f.board().pictures().cache().page_images.empty();
  }));
  EXPECT_EQ(f.text_of("pdf-label[0]"), "1 / 3");
  ASSERT_TRUE(f.d().click(gui::ElementId("pdf-next", 0)));
  ASSERT_TRUE(f.d().click(gui::ElementId("pdf-next", 0)));
  ASSERT_TRUE(f.d().click(gui::ElementId("pdf-next", 0)));  // stays on the last page
  // Page keys count from 0 while the label counts from 1: the last of three pages is key 2 and
  // reads "3 / 3".
  ASSERT_TRUE(f.poll_until([&] {
    const scene::Board& b = f.board();
    return std::ranges::any_of(b.pictures().cache().page_images,
                               [](const auto& e) { return e.first.page == 2; });
  }));
  EXPECT_EQ(f.text_of("pdf-label[0]"), "3 / 3");
  ASSERT_TRUE(f.d().click(gui::ElementId("pdf-prev", 0)));
  f.d().draw();
  EXPECT_EQ(f.text_of("pdf-label[0]"), "2 / 3");
}

TEST(RealMaterials, AVideoPlaysAndSeeksFromItsWindow) {
  MediaClassroom f;
  const auto path = f.temp.path() / "clip.mp4";
  ASSERT_TRUE(fixture_video::h264_aac(path, 320, 240, 3.0));
  f.app.update(f.v().board,
               [&](scene::Board& b, scene::Board::Cx& cx) { b.media().insert_video(b, path, cx); });
  ASSERT_EQ(f.board().embedded().videos.size(), 1u);
  // The id is given out on insertion, so it is read back from the map's single entry.
  const scene::Id id = f.board().embedded().videos.begin()->first;
  ASSERT_TRUE(f.poll_until([&] { return f.video(id).ready && f.shows("video-play[0]"); }));
  EXPECT_EQ(f.text_of("video-time[0]"), "00:00 / 00:03");
  ASSERT_TRUE(f.d().click(gui::ElementId("video-play", 0)));
  // The flag alone could be set without a picture; three frames read show that decoding really
  // moves.
  ASSERT_TRUE(f.poll_until(
      [&] { return f.video(id).playing && f.board().embedded().videos.at(id).frames_read >= 3; }));
  ASSERT_TRUE(f.d().click(gui::ElementId("video-play", 0)));  // now the pause button
  ASSERT_TRUE(f.poll_until([&] { return !f.video(id).playing; }));
  // "+5s" stops at the end, "−5s" at the start.
  ASSERT_TRUE(f.d().click(gui::ElementId("video-forward", 0)));
  // The clip lasts 3 seconds, so a step of 5 has to stop at its duration. Waiting for `seeking` to
  // clear keeps the position from being judged in mid-seek.
  ASSERT_TRUE(f.poll_until([&] {
    return !f.video(id).seeking && std::fabs(f.video(id).position - f.video(id).duration) < 0.1;
  }));
  EXPECT_EQ(f.text_of("video-time[0]"), "00:03 / 00:03");
  ASSERT_TRUE(f.d().click(gui::ElementId("video-back", 0)));
  // From 3 seconds, 5 back would be −2, so the position has to stop at 0.
  ASSERT_TRUE(f.poll_until([&] { return !f.video(id).seeking && f.video(id).position < 0.05; }));
  // Playback was paused before the two seeks, and seeking must not start it again.
  EXPECT_FALSE(f.video(id).playing);
}

}  // namespace
}  // namespace classroom::testing
