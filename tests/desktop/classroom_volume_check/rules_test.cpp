// The volume stage's rules: a player's (muted, level) pair, the levels a drag to 30 % may leave,
// the knob's place for a level, what a page must report of its sound, and what the stage hears
// of the pages' events.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "desktop/classroom_volume_check/page_watch.hpp"
#include "desktop/classroom_volume_check/rules.hpp"

namespace classroom_volume_check {
namespace {

using base::json::Json;

scene::video::VideoStatus status(bool muted, double volume) {
  scene::video::VideoStatus s;
  s.ready = true;
  s.muted = muted;
  s.volume = volume;
  return s;
}

TEST(VolumeRules, PlayerStateAsAPair) {
  const struct {
    scene::video::VideoStatus status;
    SoundState pair;
  } cases[] = {
      {status(false, 1.0), {false, 100}},
      // A mute keeps the level.
      {status(true, 1.0), {true, 100}},
      {status(false, 0.305), {false, 31}},
      {status(false, 1.7), {false, 100}},
      {status(false, -0.2), {false, 0}},
      {status(false, std::numeric_limits<double>::quiet_NaN()), {false, 0}},
  };
  for (const auto& c : cases) EXPECT_EQ(video_sound(c.status), c.pair) << c.status.volume;
}

TEST(VolumeRules, ADragTo30LeavesTheLevelWithinTwo) {
  const struct {
    SoundState state;
    const char* failure;  // none: passes
  } cases[] = {
      {{false, 28}, nullptr},
      {{false, 32}, nullptr},
      {{false, 27}, "the drag left the video's player at 30%: (false, 27)"},
      {{false, 33}, "the drag left the video's player at 30%: (false, 33)"},
      {{true, 30}, "the drag left the video's player at 30%: (true, 30)"},
  };
  for (const auto& c : cases) {
    const auto wrong = dragged_to_30(c.state, kVideoDraggedTo30);
    if (!c.failure)
      EXPECT_FALSE(wrong) << *wrong;
    else
      EXPECT_EQ(wrong, std::optional<std::string>(c.failure));
  }
}

TEST(VolumeRules, KnobStandsWhereTheLevelPutsIt) {
  // A full-volume track from 300 to 400: level 30 puts the knob at 330.
  EXPECT_TRUE(knob_at_level(330, 30, 300, 400));
  EXPECT_TRUE(knob_at_level(332, 30, 300, 400));
  EXPECT_FALSE(knob_at_level(332.5f, 30, 300, 400));
  EXPECT_FALSE(knob_at_level(327.5f, 30, 300, 400));
  EXPECT_TRUE(knob_at_level(300, 0, 300, 400));
}

TEST(VolumeRules, PageSoundAtThisSidesLevel) {
  const struct {
    Json state;
    bool silent, playing;
  } cases[] = {
      {{{"sound", "playing"}, {"volume", 0}}, true, true},
      {{{"sound", "playing"}, {"volume", 0.0}}, true, true},
      {{{"sound", "playing"}, {"volume", 0.3}}, false, true},
      // A page that leaves "volume" out reads as null.
      {{{"sound", "playing"}}, false, true},
      {{{"sound", "stopped"}, {"volume", "0"}}, false, false},
      {Json(), false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.state.dump());
    EXPECT_EQ(page_silent(c.state), c.silent);
    EXPECT_EQ(page_playing(c.state), c.playing);
  }
}

TEST(VolumeRules, PageEventsCountConnectsAndKeepTheNewestState) {
  PageHeard heard;
  const scene::Id page = scene::Id::new_v4();
  hear(heard, {page, scene::CoursewareConnect{}});
  hear(heard, {page, scene::web::PageState{1, std::nullopt, Json{{"sound", "stopped"}}}});
  hear(heard, {page, scene::web::PageState{2, std::nullopt, Json{{"sound", "playing"}}}});
  hear(heard, {page, scene::web::Commit{std::nullopt, Json{{"step", 1}}}});
  hear(heard, {page, scene::CoursewareConnect{}});
  EXPECT_EQ(heard.connects, 2);
  EXPECT_EQ(heard.take_state(), std::optional<Json>(Json{{"sound", "playing"}}));
  EXPECT_FALSE(heard.take_state());
  // A state without data is kept as null, so that it is still a state heard.
  hear(heard, {page, scene::web::PageState{3, std::nullopt, std::nullopt}});
  EXPECT_EQ(heard.take_state(), std::optional<Json>(Json()));
}

}  // namespace
}  // namespace classroom_volume_check
