// How the recording check judges a recording: the probe's size, length, pictures and sound, the
// loudness windows of the call, the muted teacher and the page, the sampled pictures' colours,
// the sizes the room offers and the stretch after a size change.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "desktop/check_support/failure.hpp"
#include "desktop/room_checks/recording_rules.hpp"

namespace room_checks::recording_check {
namespace {

template <class F>
std::string failure_of(F&& f) {
  try {
    f();
  } catch (const check_support::CheckFailure& failure) {
    return failure.sentence;
  }
  return {};
}

Json probe_of(std::int64_t duration, std::int64_t frames, std::int64_t audio) {
  return Json{{"durationMs", duration}, {"width", 1920},    {"height", 1080},
              {"videoFrames", frames},  {"audioMs", audio}, {"loudness", Json::array()}};
}

TEST(RecordingRules, TheFirstStretchIsJudgedAtItsEdges) {
  struct Case {
    const char* name;
    Json probe;
    std::int64_t measured;
    std::string failure;  // its start; empty: passes
  };
  Json floats = probe_of(60000, 60, 54000);
  floats["width"] = 1920.0;
  floats["height"] = 1080.0;
  Json no_width = probe_of(60000, 60, 54000);
  no_width.erase("width");
  Json small = probe_of(60000, 60, 54000);
  small["height"] = 1079;
  Json fractional = probe_of(60000, 60, 54000);
  fractional["durationMs"] = 60000.5;  // reads as 0: any length within 2999 ms of nothing
  const std::vector<Case> cases = {
      {"floats", floats, 62999, ""},
      {"just within", probe_of(60000, 60, 54000), 62999, ""},
      {"one ms over", probe_of(60000, 60, 54000), 63000, "recorded 60000 ms of 63000 ms"},
      {"short of the measure", probe_of(60000, 60, 54000), 57001, ""},
      {"too short", probe_of(60000, 60, 54000), 57000, "recorded 60000 ms of 57000 ms"},
      {"no width", no_width, 60000, "assertion `left == right` failed: picture size: {"},
      {"a line short", small, 60000, "assertion `left == right` failed: picture size: {"},
      {"59 pictures", probe_of(60000, 59, 54000), 60000, "fewer than a picture a second: {"},
      {"sound a ms short", probe_of(60000, 60, 53999), 60000, "sound shorter than the picture: {"},
      {"fractional duration", fractional, 2999, ""},
  };
  for (const Case& c : cases) {
    const std::string failure = failure_of([&] { check_first_stretch(c.probe, c.measured); });
    if (c.failure.empty())
      EXPECT_EQ(failure, "") << c.name;
    else
      EXPECT_TRUE(failure.starts_with(c.failure)) << c.name << ": " << failure;
  }
}

TEST(RecordingRules, ProbeReadingsTakeWholeNumbersAndNumericSeconds) {
  const Json probe{{"durationMs", -5},
                   {"videoFrames", 12.5},
                   {"width", "1920"},
                   {"loudness", Json::array({-20, "x", -30.5, nullptr})}};
  EXPECT_EQ(whole_number(probe, "durationMs"), -5);
  EXPECT_EQ(whole_number(probe, "videoFrames"), 0);
  EXPECT_EQ(whole_number(probe, "audioMs"), 0);
  EXPECT_EQ(size_reading(probe, "width"), std::nullopt);
  EXPECT_EQ(loudness_list(probe), (std::vector<double>{-20, -30.5}));
  EXPECT_EQ(failure_of([] {
              loudness_list(Json{{"loudness", -20}});
            }),
            std::string(check_support::kNoneUnwrapped));
}

TEST(RecordingRules, TheCallMustMostlyBeHeardOutsideTheMutedWindow) {
  // Seconds 0 and 1 are left out, and so are the muted window [5, 8) with the seconds of its
  // marks (4 and 8): 2, 3 and 9 to 14 are the call's eight seconds, six of which must be heard.
  const SecondRange muted{5, 8};
  std::vector<double> loudness(15, -20.0);
  loudness[0] = loudness[1] = -90;                // never judged
  loudness[4] = loudness[5] = loudness[8] = -90;  // around and in the muted window
  EXPECT_EQ(check_call_sound(loudness, muted), 0u);

  std::vector<double> two_quiet = loudness;
  two_quiet[2] = two_quiet[9] = -60.0;  // exactly -60 is quiet
  EXPECT_EQ(check_call_sound(two_quiet, muted), 2u);
  std::vector<double> three_quiet = two_quiet;
  three_quiet[10] = -75;
  EXPECT_TRUE(failure_of([&] {
                check_call_sound(three_quiet, muted);
              }).starts_with("the call is silent in the recording: [-90.0, -90.0, -60.0"));
  // No call seconds at all: nothing to be heard.
  EXPECT_EQ(check_call_sound({-90, -90, -90}, SecondRange{1, 3}), 0u);
}

TEST(RecordingRules, LoudnessWindowsFollowTheMarks) {
  // Marks C at 4.2 s and D at 8.9 s: the muted window is seconds 5 to 8.
  const SecondRange muted = muted_window(4200, 8900, 20);
  EXPECT_EQ(muted.from, 5u);
  EXPECT_EQ(muted.to, 8u);
  // An empty loudness list always fails: the window starts at 1 at least.
  EXPECT_EQ(failure_of([] { muted_window(0, 0, 0); }), "slice index starts at 1 but ends at 0");
  EXPECT_EQ(failure_of([] { muted_window(4200, 8900, 7); }),
            "range end index 8 out of range for slice of length 7");
  // The page window runs to the second after mark F, cut at the list's end.
  const SecondRange page = page_window(12100, 15500, 20);
  EXPECT_EQ(page.from, 12u);
  EXPECT_EQ(page.to, 16u);
  EXPECT_EQ(page_window(12100, 15500, 14).to, 14u);
  EXPECT_FALSE(failure_of([] { page_window(15000, 16000, 14); }).empty());
}

TEST(RecordingRules, ThePageAndTheMutedTeacherAreHeardAboveTheirThresholds) {
  const std::vector<double> all = {-30, -20};
  EXPECT_EQ(failure_of([&] { check_page_sound({-40, -24.9}, all); }), "");
  EXPECT_EQ(failure_of([&] {
              check_page_sound({-40, -25}, all);
            }),
            "the courseware page's sound is missing: [-40.0, -25.0] of [-30.0, -20.0]");
  EXPECT_FALSE(failure_of([&] { check_page_sound({}, all); }).empty());
  EXPECT_EQ(failure_of([&] { check_students_sound({-59.9, -30}, all); }), "");
  EXPECT_EQ(failure_of([&] {
              check_students_sound({-30, -60}, all);
            }),
            "the student's sound, as played here, is missing: [-30.0, -60.0] of [-30.0, -20.0]");
  EXPECT_FALSE(failure_of([&] { check_students_sound({}, all); }).empty());
}

TEST(RecordingRules, PicturesAreJudgedByTheirMeanColours) {
  // Two pixels (blue, green, red, alpha): the alpha byte never counts.
  const std::vector<std::uint8_t> pixels = {10, 20, 30, 255, 30, 40, 50, 0};
  EXPECT_EQ(mean_colour(pixels), (Colour{20, 30, 40}));
  EXPECT_EQ(mean_colour({}), (Colour{0, 0, 0}));
  EXPECT_EQ(failure_of([] { check_share_differs({110, 110, 111}, {100, 100, 100}); }), "");
  EXPECT_EQ(failure_of([] {
              check_share_differs({110, 110, 110}, {100, 100, 100});
            }),
            "the share does not show in the recording: share [110.0, 110.0, 110.0] classroom "
            "[100.0, 100.0, 100.0]");
  EXPECT_EQ(failure_of([] { check_classroom_bright({40, 40, 40.5}); }), "");
  EXPECT_EQ(failure_of([] {
              check_classroom_bright({40, 40, 40});
            }),
            "the classroom picture is dark: [40.0, 40.0, 40.0]");
  EXPECT_EQ(share_picture_ms(4000, 9001), 6500);
  EXPECT_EQ(classroom_picture_ms(1500), 0);
  EXPECT_EQ(classroom_picture_ms(20000), 18500);
}

std::vector<SizeEntry> offers(bool two_k, bool four_k) {
  return {{"720p", 720, true}, {"1080p", 1080, true}, {"2K", 1440, two_k}, {"4K", 2160, four_k}};
}

TEST(RecordingRules, SizesAboveFullHdAreOfferedOnlyWhenTheBoardFillsThem) {
  struct Case {
    SizeBounds bounds;
    float scale;
    bool two_k, four_k;
  };
  const std::vector<Case> cases = {
      {{0, 0, 1800, 1000}, 2.0f, true, false},    // 2000 high < 2160, 3600 wide < 3840
      {{0, 0, 1800, 1000}, 2.2f, true, true},     // 2200 high fills 4K
      {{0, 0, 1800, 1000}, 1.5f, true, false},    // wider than 16:9: 2700 wide fills 2K only
      {{0, 0, 1000, 1000}, 2.0f, true, false},    // taller than 16:9: by its height
      {{10, 20, 1000, 500}, 1.0f, false, false},  // fills neither
  };
  for (const Case& c : cases) {
    EXPECT_EQ(should_offer(1440, c.bounds, c.scale), c.two_k) << c.bounds.width << " " << c.scale;
    EXPECT_EQ(should_offer(2160, c.bounds, c.scale), c.four_k) << c.bounds.width << " " << c.scale;
    EXPECT_EQ(failure_of([&] { check_size_offers(offers(c.two_k, c.four_k), c.bounds, c.scale); }),
              "");
  }
  EXPECT_EQ(failure_of([] {
              check_size_offers(offers(true, true), {0, 0, 1800, 1000}, 2.0f);
            }),
            "4K offered wrongly for Bounds { origin: (0, 0), size: (1800, 1000) } at 2");
  // Sizes of 1080 lines or fewer are never judged.
  std::vector<SizeEntry> hidden = offers(false, false);
  hidden[1].offered = false;
  EXPECT_EQ(failure_of([&] { check_size_offers(hidden, {10, 20, 1000, 500}, 1.0f); }), "");
}

TEST(RecordingRules, TheNextSizeIsTheLargestOfferedOtherOne) {
  EXPECT_EQ(next_lines(offers(true, false), 1080), 1440u);
  EXPECT_EQ(next_lines(offers(true, true), 2160), 1440u);
  EXPECT_EQ(next_lines(offers(false, false), 1080), 720u);
  EXPECT_EQ(next_lines({{"1080p", 1080, true}}, 1080), 720u);
  EXPECT_EQ(next_lines({}, 1080), 720u);
  EXPECT_EQ(sizes_text(offers(true, false)), "720p/1080p/2K/4K(no)");
}

TEST(RecordingRules, TheNewStretchHasTheChosenSize) {
  const std::vector<std::pair<std::uint32_t, Json>> fits = {
      {720, Json{{"width", 1280}, {"height", 720}}},
      {1440, Json{{"width", 2560.0}, {"height", 1440}}},
      {2160, Json{{"width", 3840}, {"height", 2160}}},
  };
  for (const auto& [lines, probe] : fits)
    EXPECT_EQ(failure_of([&] { check_new_stretch_size(probe, lines); }), "") << lines;
  EXPECT_TRUE(failure_of([] {
                check_new_stretch_size(Json{{"width", 1920}, {"height", 1080}}, 1440);
              }).starts_with("assertion `left == right` failed: the new stretch's size: "));
  EXPECT_FALSE(failure_of([] { check_new_stretch_size(Json{{"height", 720}}, 720); }).empty());
}

TEST(RecordingRules, TheTeachersLineCarriesWhatWasMeasured) {
  TeacherFacts facts;
  facts.probe = probe_of(21000, 630, 20950);
  facts.quiet_seconds = 1;
  facts.muted = {-31.5, -30};
  facts.page = {-12};
  facts.uploaded_bytes = 4096;
  facts.sizes = offers(true, false);
  facts.switched_to = 1440;
  EXPECT_EQ(teacher_line(facts),
            "CLASSROOM_RECORDING_OK duration_ms=21000 frames=630 audio_ms=20950 quiet_seconds=1 "
            "played_while_muted_db=[-31.5, -30.0] page_sound_db=[-12.0] share_differs=true "
            "uploaded_bytes=4096 sizes=720p/1080p/2K/4K(no) switched_to=1440 capture=false");
}

}  // namespace
}  // namespace room_checks::recording_check
