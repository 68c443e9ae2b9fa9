// What the permission, screen share and live video scenarios of the two-process media check make
// of what they read: when a permission step has settled (on the manual clock), a student's
// attempt past a withdrawn right, the screen picker's choice, a share step's convergence, and
// the call pictures' layout texts, frame images and slot.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QImage>

#include "desktop/check_support/failure.hpp"
#include "desktop/room_checks/live_video_check.hpp"
#include "desktop/room_checks/media_permission_check.hpp"
#include "desktop/room_checks/screen_share_check.hpp"

namespace room_checks {
namespace {

using namespace std::chrono_literals;
using base::json::Json;
namespace permission = media_permission_check;
namespace share = screen_share_check;
namespace live = live_video_check;

// Runs the callable and turns its outcome into text: the sentence of a thrown CheckFailure, or
// empty text after a normal return. The tables below therefore use an empty failure for a case
// that must pass. Other exception types are not caught here and fail the test through the test
// framework.
template <class F>
std::string failure_of(F&& f) {
  try {
    f();
  } catch (const check_support::CheckFailure& failure) {
    return failure.sentence;
  }
  return {};
}

// Starting document for the settle tests, which change only the copy held in their reading. The
// student who left stands before the present one, so code that takes the first student whatever
// the status would land on index 1 instead of 2.
const Json kDocument = Json::parse(R"({
  "mediaPlan": {"mediaEpoch": "1"},
  "participants": [
    {"id": "t", "role": "teacher", "status": "present"},
    {"id": "s0", "role": "student", "status": "left", "canWriteBoard": false},
    {"id": "s1", "role": "student", "status": "present", "canWriteBoard": true,
     "canEditMaterials": true}
  ]})");

// Builds the status of a call that is up with the peer present. A null mic leaves the key out
// altogether, while remoteVideo is always written. The camera is always on, so a test that needs
// it off sets it afterwards.
Json call_status(std::uint64_t audio, Json mic = false, Json remote_video = true) {
  Json s{{"phase", 2}, {"remotePresent", true}, {"camera", true}, {"decodedAudioFrames", audio}};
  if (!mic.is_null()) s["mic"] = mic;
  s["remoteVideo"] = remote_video;
  return s;
}

// Time reaches the judge only through the reading's time point, so no clock has to run. The
// closing "1" is the expected epoch and equals mediaEpoch in kDocument, so the epoch never holds
// these readings back.
permission::SettleReading reading_at(std::chrono::milliseconds at, std::uint64_t audio,
                                     std::uint64_t frames, Json remote_video = true) {
  return permission::SettleReading{
      "", false, kDocument, call_status(audio, false, remote_video), frames, gui::TimePoint{at},
      "1"};
}

// Returns a reference into the step table, so that table has to outlive the call. The checked at()
// rejects a step number past its end.
const permission::PermissionStep& row(std::uint32_t step) {
  return permission::permission_steps().at(step);
}

// The teacher's settle polls of one step, each with the time since the step's start, the
// student's decoded audio and frames, and the answer.
TEST(PermissionSettle, TheTeacherCountsRealSoundAndPicturesOverTheQuietWindow) {
  // Audio and frames are running totals, as the call counts them, not the growth since the last
  // poll.
  struct Poll {
    int ms;
    std::uint64_t audio, frames;
    bool settled;
  };
  // The step is held by value, so that rows of the real table and a step built by hand can stand
  // side by side.
  struct Case {
    const char* what;
    permission::PermissionStep step;
    std::vector<Poll> polls;
  };
  // The limits are strict. Quiet must last more than 900 ms: from 5000, the poll at 5900 is too
  // early and 5901 settles. Pictures need more than five new frames: from 100, 105 is too few and
  // 106 is enough. In the restart case audio goes from 40 to 41 at 800 ms, so 1600 is only 800 ms
  // into the new window, while 1701 is 901 ms into it.
  const Case cases[] = {
      {"the first sample only sets the baseline, however long the step ran",
       row(0),
       {{5000, 40, 400, false}, {5100, 40, 406, false}}},
      {"nothing expected: quiet for 0.9 s from the first sample",
       row(1),
       {{5000, 40, 0, false}, {5900, 40, 0, false}, {5901, 40, 0, true}}},
      {"silent sound and moving pictures settle once 0.9 s are past",
       row(0),
       {{0, 40, 100, false}, {900, 40, 106, false}, {901, 40, 106, true}}},
      {"one more decoded audio frame restarts the quiet window",
       row(0),
       {{0, 40, 100, false}, {800, 41, 110, false}, {1600, 41, 120, false}, {1701, 41, 126, true}}},
      {"pictures that stop keep a step expecting video open",
       row(0),
       {{0, 40, 100, false}, {1000, 40, 105, false}, {3000, 40, 105, false}}},
      {"given-back sound needs more than ten frames past the baseline",
       row(2),
       {{0, 100, 7, false}, {1000, 110, 7, false}, {1100, 111, 7, true}}},
      {"given-back sound is not enough before 0.9 s",
       row(2),
       {{0, 100, 7, false}, {500, 200, 7, false}, {901, 201, 7, true}}},
      {"sound with pictures expected needs both to grow",
       permission::PermissionStep{"audio", 7, true, true, true},
       {{0, 100, 50, false}, {1000, 300, 55, false}, {1000, 300, 56, true}}},
  };
  for (const Case& c : cases) {
    const permission::PermissionStep& step = c.step;
    // One baseline lives through all polls of a case, because settled_on keeps there what it
    // compares later polls with. A new one for each case stops counts from leaking between cases.
    permission::Baseline baseline;
    for (const Poll& p : c.polls) {
      // The reported remote video follows what the step expects, so that only the counts and the
      // elapsed time decide the answer.
      const bool video = step.expect_camera;
      EXPECT_EQ(permission::settled_on(
                    reading_at(std::chrono::milliseconds(p.ms), p.audio, p.frames, video), step,
                    true, baseline),
                p.settled)
          << c.what << " at " << p.ms << " ms";
    }
  }
}

// The student cases start from a reading that the end of this test shows to settle, and each then
// disturbs one condition. A refusal can therefore be put down to that change.
TEST(PermissionSettle, RoomStatesThatNeverSettleOrEndTheCheck) {
  struct Case {
    // An expected failure means that settled_on throws and ends the check. Empty text means that
    // it answers false, so the caller may poll again.
    const char* what;
    std::function<void(permission::SettleReading&)> change;
    bool teacher;
    std::string failure;  // empty: only not settled
  };
  const Case cases[] = {
      {"the epoch as the number 1", [](auto& r) { r.document["mediaPlan"]["mediaEpoch"] = 1; },
       false, ""},
      {"another epoch", [](auto& r) { r.document["mediaPlan"]["mediaEpoch"] = "2"; }, false, ""},
      {"no epoch", [](auto& r) { r.document.erase("mediaPlan"); }, false, ""},
      {"no epoch at the start either",
       [](auto& r) {
         // With the epoch gone from the document and the expected one cleared, both sides are
         // equally empty. That must not pass for a match.
         r.document.erase("mediaPlan");
         r.expected_epoch.clear();
       },
       false, ""},
      {"a room command in flight", [](auto& r) { r.command_in_flight = true; }, false, ""},
      {"the call not up", [](auto& r) { r.status["phase"] = 1; }, false, ""},
      {"no peer in the call", [](auto& r) { r.status["remotePresent"] = false; }, false, ""},
      {"a student's missing microphone state", [](auto& r) { r.status.erase("mic"); }, false, ""},
      {"a student's camera as text", [](auto& r) { r.status["camera"] = "true"; }, false, ""},
      {"a failed room command", [](auto& r) { r.room_error = "没有权限"; }, false,
       "permission command failed: 没有权限"},
      {"a teacher's status without a microphone", [](auto& r) { r.status.erase("mic"); }, true,
       "assertion `left == right` failed: reconnect reopened teacher's muted microphone (left: "
       "null, right: false)"},
      {"a teacher's microphone on", [](auto& r) { r.status["mic"] = true; }, true,
       "assertion `left == right` failed: reconnect reopened teacher's muted microphone (left: "
       "true, right: false)"},
  };
  for (const Case& c : cases) {
    // Step 1 at the student: microphone and camera off; at the teacher: no video expected.
    permission::SettleReading r{
        "", false, kDocument, call_status(0, false, false), 0, gui::TimePoint{}, "1"};
    // call_status reports the camera as on, but step 1 needs it off at the student. This comes
    // before the case's change, so that the camera-as-text case can still overwrite it.
    r.status["camera"] = false;
    c.change(r);
    permission::Baseline baseline;
    // Starts as true so that the later check for false can pass only if settled_on really returned
    // false.
    bool settled = true;
    EXPECT_EQ(failure_of([&] { settled = permission::settled_on(r, row(1), c.teacher, baseline); }),
              c.failure)
        << c.what;
    // After a throw, settled still holds its starting value and says nothing, so it is looked at
    // only when no failure was expected.
    if (c.failure.empty()) {
      EXPECT_FALSE(settled) << c.what;
    }
  }
  // The unchanged state settles at the student at once.
  permission::SettleReading r{
      "", false, kDocument, call_status(0, false, false), 0, gui::TimePoint{}, "1"};
  r.status["camera"] = false;
  permission::Baseline baseline;
  // One reading with an empty baseline is enough at the student. At the teacher the first reading
  // only sets the baseline.
  EXPECT_TRUE(permission::settled_on(r, row(1), false, baseline));
}

// Board and materials go together, read from the first present student on both sides.
TEST(PermissionSettle, TheOperationRightNeedsBoardAndMaterialsTogether) {
  // The rights are Json and not bool, so that a null and the text "false" can be tried as well.
  struct Case {
    Json board, materials;
    std::uint32_t step;  // 8 grants, 9 withdraws
    bool settled;
  };
  // Granting needs both rights true, and withdrawing needs both to be the boolean false. A null or
  // the text "false" does not count as withdrawn, so neither can settle step 9.
  const Case cases[] = {
      {true, true, 8, true},   {true, false, 8, false},   {false, false, 9, true},
      {false, true, 9, false}, {Json(), false, 9, false}, {"false", false, 9, false},
  };
  for (const Case& c : cases) {
    permission::SettleReading r{"", false, kDocument, call_status(0), 0, gui::TimePoint{}, "1"};
    // Index 2 is the present student s1. The student who left keeps canWriteBoard false at index
    // 1, so the granting case would not settle if that entry were read.
    r.document["participants"][2]["canWriteBoard"] = c.board;
    r.document["participants"][2]["canEditMaterials"] = c.materials;
    permission::Baseline baseline;
    EXPECT_EQ(permission::settled_on(r, row(c.step), false, baseline), c.settled)
        << c.board << " " << c.materials << " step " << c.step;
  }
  // Comparing addresses shows that the result points into the given document and is no copy, so it
  // is valid only while that document lives.
  EXPECT_EQ(permission::first_present_student(kDocument), &kDocument["participants"][2]);
  // Participants given as an object instead of a list yield null, not an exception.
  EXPECT_EQ(permission::first_present_student(Json::parse(R"({"participants":{}})")), nullptr);
}

TEST(PermissionSettle, AStudentPastAWithdrawnRightFails) {
  struct Case {
    Json mic, camera;
    std::uint32_t step;
    std::string failure;
  };
  // Step 0 tolerates a camera that is on and objects only to the microphone. Step 1 requires both
  // to be off. A null microphone at step 1 fails as well, so an unknown state is not taken for
  // silence.
  const Case cases[] = {
      {false, true, 0, ""},
      {false, false, 1, ""},
      {true, false, 0,
       "assertion `left == right` failed: student bypassed audio prohibition (left: true, right: "
       "false)"},
      {false, true, 1,
       "assertion `left == right` failed: student bypassed video prohibition (left: true, right: "
       "false)"},
      {Json(), false, 1,
       "assertion `left == right` failed: student bypassed audio prohibition (left: null, right: "
       "false)"},
  };
  for (const Case& c : cases) {
    const Json status{{"mic", c.mic}, {"camera", c.camera}};
    EXPECT_EQ(failure_of([&] { permission::require_bypass_refused(status, c.step); }), c.failure)
        << status.dump() << " step " << c.step;
  }
}

// The thumbnail stays null unless asked for. When asked for, it is a real 4 by 4 image, because
// the choice of a captured screen depends on having one.
call_session::ScreenSourceItem source(bool window, bool thumbnail) {
  call_session::ScreenSourceItem item{window ? "Notes" : "Screen 1", nullptr, window};
  if (thumbnail) {
    QImage picture(4, 4, QImage::Format_ARGB32);
    picture.fill(Qt::green);
    item.thumbnail = gui::ImageData::from_qimage(picture);
  }
  return item;
}

TEST(ScreenPicker, OnlyAScreenIsChosenAndOnlyFromWhatTheModeOffers) {
  // The index comes last and has a default, so the rows that expect a failure can leave it out.
  struct Case {
    const char* what;
    // No value stands for a closed picker and reaches pick_screen_source as a null pointer.
    std::optional<call_session::ScreenSourceList> list;
    bool capture;
    std::string failure;
    std::uint32_t index = 0;
  };
  using List = call_session::ScreenSourceList;
  // The flag that closes each list is the capture permission. The chosen index counts positions in
  // the whole list, windows included: with a window at 0 and a screen at 1, the answer is 1.
  // Without permission even a single screen with a thumbnail is refused when capture is asked for.
  const Case cases[] = {
      {"the generated screen", List{{source(false, false)}, true}, false, "", 0},
      {"a captured screen after windows", List{{source(true, true), source(false, true)}, true},
       true, "", 1},
      {"the picker closed", std::nullopt, false, "the picker opens for one allowed to share"},
      {"only windows", List{{source(true, true)}, true}, true, "a screen is offered"},
      {"no capture permission", List{{source(false, true)}, false}, true,
       "the generated screen is the only choice"},
      {"a captured screen without thumbnail", List{{source(false, false)}, true}, true,
       "a captured screen has a thumbnail"},
      {"more than the generated screen", List{{source(false, false), source(false, false)}, true},
       false, "the generated screen is the only choice"},
  };
  for (const Case& c : cases) {
    // No case expects 99, so a matching index proves that the picker's answer was stored.
    std::uint32_t index = 99;
    EXPECT_EQ(failure_of([&] {
                index = share::pick_screen_source(c.list ? &*c.list : nullptr, c.capture);
              }),
              c.failure)
        << c.what;
    if (c.failure.empty()) {
      EXPECT_EQ(index, c.index) << c.what;
    }
  }
}

TEST(ScreenShareProbe, EachSideSeesWhoSharesAndTheStudentsRight) {
  // The row picks an entry of share_rows, and the role says from which side it is seen. Permission
  // and frames are that side's own readings.
  struct Case {
    const char* what;
    std::size_t row;
    const char* role;
    const char* status;
    bool permission;
    std::uint64_t frames;
    bool converged;
  };
  // A viewer needs the sharer's id in remoteScreen and more than two frames: 3 converge in row 0,
  // while 2 do not. In row 1 a remaining remoteScreen blocks convergence however many frames came.
  // A missing sharing flag reads as no share, but the text "true" does not read as a share.
  const Case cases[] = {
      {"teacher shares", 0, "teacher", R"({"phase":2,"sharing":true})", true, 0, true},
      {"teacher shares, seen by the student", 0, "student",
       R"({"phase":2,"sharing":false,"remoteScreen":"t"})", false, 3, true},
      {"two frames are not yet the screen", 0, "student", R"({"phase":2,"remoteScreen":"t"})",
       false, 2, false},
      {"a student's right not yet withdrawn", 0, "student", R"({"phase":2,"remoteScreen":"t"})",
       true, 5, false},
      {"nobody shares: a missing sharing flag is no share", 1, "teacher", R"({"phase":2})", false,
       0, true},
      {"a remote screen left over", 1, "student", R"({"phase":2,"remoteScreen":"t"})", false, 9,
       false},
      {"the teacher blocked while the student shares", 3, "teacher",
       R"({"phase":2,"sharing":false,"remoteScreen":"s"})", false, 4, true},
      {"the student shares", 2, "student", R"({"phase":2,"sharing":true})", true, 0, true},
      {"a share that is not a boolean", 2, "student", R"({"phase":2,"sharing":"true"})", true, 0,
       false},
      {"revoked and stopped", 4, "student", R"({"phase":2,"sharing":false})", false, 0, true},
      {"revoked but still sharing", 4, "student", R"({"phase":2,"sharing":true})", false, 0, false},
  };
  for (const Case& c : cases) {
    const share::ShareReading r{Json::parse(c.status), c.permission, c.frames};
    // The teacher flag is derived from the role, so the two arguments cannot contradict each
    // other.
    const share::ProbeAnswer a =
        share::probe_on(r, share::share_rows()[c.row], c.role, std::string(c.role) == "teacher");
    EXPECT_EQ(a.converged, c.converged) << c.what;
    // The side's own permission is reported as read, also when the step has not converged.
    EXPECT_EQ(a.own_permission, c.permission) << c.what;
  }
  // A call that is no longer up throws instead of answering "not converged", so a share that took
  // the call down is not mistaken for a slow one.
  EXPECT_EQ(failure_of([] {
              share::probe_on({Json::parse(R"({"phase":0})"), false, 0}, share::share_rows()[1],
                              "teacher", true);
            }),
            "assertion `left == right` failed: sharing stopped RTC (left: 0, right: 2)");
  // The sharing flag counts only while the call is up: the same flag at phase 1 is no share.
  EXPECT_TRUE(share::own_sharing(Json::parse(R"({"phase":2,"sharing":true})")));
  EXPECT_FALSE(share::own_sharing(Json::parse(R"({"phase":1,"sharing":true})")));
}

// Builds one listing entry at y 120, 400 wide and by default 300 high. With x at 100 this is the
// exact placement that holds_moved_picture looks for.
live::ListedObject listed(std::uint8_t id, bool live_picture, float x, float height = 300) {
  std::array<std::uint8_t, 16> bytes{};
  bytes[15] = id;
  live::ListedObject o;
  o.id = base::Uuid::from_bytes(bytes);
  // The same bytes are reused for the source id, so the object id has to be taken first. The
  // changed first byte keeps every source id made here apart from every object id.
  bytes[0] = 0xAB;
  o.source_id = base::Uuid::from_bytes(bytes);
  o.live = live_picture;
  o.placement.x = x;
  o.placement.y = 120;
  o.placement.width = 400;
  o.placement.height = height;
  o.title = "通话画面";
  return o;
}

TEST(LiveVideoLayout, EqualListingsGiveEqualTextsAndAnyChangeAnother) {
  const std::vector<live::ListedObject> base = {listed(1, true, 100), listed(2, true, 0.1f)};
  const std::string text = live::layout_text(base);
  // The listing is passed as a copy, so equal texts must come from equal values and not from the
  // same objects.
  EXPECT_EQ(live::layout_text(std::vector<live::ListedObject>(base)), text);
  // Written as a float, 0.1f is "0.1". Widened to double first, it would show as
  // 0.10000000149011612, and this search would fail.
  EXPECT_NE(text.find("x: 0.1,"), std::string::npos) << "shortest round-trip floats: " << text;
  // Each change works on its own copy of the base, so each text differs from the base listing by
  // that one change.
  const auto changed = [&](auto change) {
    std::vector<live::ListedObject> copy = base;
    change(copy);
    return live::layout_text(copy);
  };
  // The smallest differences must show too: a trailing space in the title, and an x raised by
  // 1e-7. Neighbouring floats near 0.1 lie about 7.5e-9 apart, so that sum is a different float
  // and needs a different shortest text.
  const std::vector<std::string> others = {
      changed([](auto& l) { l.pop_back(); }),
      changed([](auto& l) { std::swap(l[0], l[1]); }),
      changed([](auto& l) { l[0].live = false; }),
      changed([](auto& l) { l[0].source_id = l[1].id; }),
      changed([](auto& l) { l[1].placement.x = 0.1f + 1e-7f; }),
      changed([](auto& l) { l[1].placement.z_index = 1; }),
      changed([](auto& l) { l[1].title = "通话画面 "; }),
  };
  for (const std::string& other : others) EXPECT_NE(other, text);
}

TEST(LiveVideoLayout, TheMovedPictureIsFoundOnlyAtItsExactPlacement) {
  // The match may stand anywhere in the list, here second. The comparison has no tolerance: half a
  // unit of height or 0.01 in x is already another placement.
  EXPECT_TRUE(live::holds_moved_picture(std::vector{listed(1, true, 0), listed(2, true, 100)}));
  EXPECT_FALSE(live::holds_moved_picture(std::vector{listed(1, true, 100, 300.5f)}));
  EXPECT_FALSE(live::holds_moved_picture(std::vector{listed(1, true, 100.01f)}));

  EXPECT_FALSE(live::arranged(std::nullopt));
  // Too few and too many both count as not arranged: of the pairs tried, only two and two pass.
  EXPECT_FALSE(live::arranged(std::pair<std::size_t, std::size_t>{1, 1}));
  EXPECT_FALSE(live::arranged(std::pair<std::size_t, std::size_t>{3, 2}));
  EXPECT_TRUE(live::arranged(std::pair<std::size_t, std::size_t>{2, 2}));
  EXPECT_EQ(live::arrangement_text(std::pair<std::size_t, std::size_t>{1, 1}), "Some((1, 1))");
  EXPECT_EQ(live::arrangement_text(std::nullopt), "None");

  // From a base of 3, steps 0 to 3 expect two more, steps 4 and 5 one more, and step 6 the base
  // again.
  const std::size_t counts[] = {5, 5, 5, 5, 4, 4, 3};
  // The loop indexes counts up to kSteps - 1, so a larger kSteps needs more entries there.
  for (std::uint32_t step = 0; step < live::kSteps; ++step)
    EXPECT_EQ(live::expected_count(3, step), counts[step]) << step;
}

TEST(LiveVideoLayout, ViewsOfOneParticipantShareOneFrameImage) {
  QImage picture(2, 2, QImage::Format_ARGB32);
  picture.fill(Qt::red);
  const gui::Image one = gui::ImageData::from_qimage(picture);
  const gui::Image copy = gui::ImageData::from_qimage(picture);  // equal pixels, another object
  const call_session::FrameKey student{"room", "s"}, teacher{"room", "t"};
  using Views = std::vector<live::FramedView>;
  // Only views with the same key must share an image object, so the teacher may hold another one.
  // In the last row the student's two views differ although their pixels are equal, and the
  // teacher's view stands between them, so comparing neighbours alone would miss it.
  const std::pair<Views, bool> cases[] = {
      {Views{{student, one}, {student, one}, {teacher, copy}}, true},
      {Views{{student, one}, {teacher, copy}}, true},
      {Views{{student, one}, {teacher, one}, {student, copy}}, false},
  };
  for (const auto& [views, shared] : cases)
    EXPECT_EQ(failure_of([&] { live::require_shared_frames(views); }),
              shared ? "" : "duplicate views copied the texture")
        << views.size();
}

TEST(LiveVideoLayout, TheTeachersPictureSitsInTheFirstSlot) {
  const scene::Rect slot{{700, 12}, {240, 135}};
  struct Case {
    scene::Rect frame;
    bool in_slot;
  };
  // Position and width may be off by less than half a unit. An x of 700.4 against 700 and a width
  // of 240.49 against 240 pass, while a difference of exactly 0.5 fails in x, y or width.
  const Case cases[] = {
      {{{700.4f, 11.6f}, {240.49f, 500}}, true},  // the height is not compared
      {{{700.5f, 12}, {240, 135}}, false},
      {{{700, 12.5f}, {240, 135}}, false},
      {{{700, 12}, {239.5f, 135}}, false},
  };
  for (const Case& c : cases) {
    const std::string failure = failure_of([&] { live::require_in_slot(c.frame, slot); });
    EXPECT_EQ(failure.empty(), c.in_slot) << failure;
  }
  // The sentence names the actual frame first and the slot second, and whole numbers are written
  // without decimals.
  EXPECT_EQ(failure_of([&] {
              live::require_in_slot({{0, 0}, {1, 2}}, slot);
            }),
            "the teacher's picture is not first on the right: Frame { position: (0, 0), size: (1, "
            "2) } vs Frame { position: (700, 12), size: (240, 135) }");
}

TEST(LiveVideoLayout, AStudentsAttemptMustLeaveEveryWindowAsItWas) {
  std::array<std::uint8_t, 16> bytes{};
  bytes[0] = 1;
  const scene::SceneWindow a{Json{{"roomKey", "r"}, {"userId", "s"}},
                             base::Uuid::from_bytes(bytes),
                             {{100, 120}, {400, 300}}};
  // The array is reused for the second id, which is possible because the first window has already
  // built its own from it.
  bytes[0] = 2;
  const scene::SceneWindow b{Json{{"roomKey", "r"}, {"userId", "t"}},
                             base::Uuid::from_bytes(bytes),
                             {{10, 10}, {240, 135}}};
  // Keeps the id and user of the first window and shifts only x, from 100 to 200, so the frame
  // alone must give the change away.
  scene::SceneWindow moved = a;
  moved.frame.position.x += 100;
  using Windows = std::vector<scene::SceneWindow>;
  // The order counts as well: the same two windows swapped are a change, just like a moved or a
  // missing one.
  const std::pair<Windows, bool> cases[] = {
      {Windows{a, b}, true},
      {Windows{moved, b}, false},
      {Windows{b}, false},
      {Windows{b, a}, false},
  };
  for (const auto& [now, same] : cases) {
    const std::string failure = failure_of([&] { live::require_same_windows(now, Windows{a, b}); });
    EXPECT_EQ(failure.empty(), same) << failure;
    if (!same) {
      // Only the start of the sentence is compared, up to where the first window's id is printed.
      // This fits all three failing rows, since each still lists at least one window.
      EXPECT_TRUE(
          failure.starts_with("assertion `left == right` failed: a student changed the "
                              "teacher's picture (left: [VideoWindow { id: "))
          << failure;
    }
  }
}

}  // namespace
}  // namespace room_checks
