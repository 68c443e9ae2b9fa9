// The camera column's tiles in a real offscreen classroom window over the scripted call: what
// each tile shows for the call's status and the class's members, its hover bar and its buttons.
#include <gtest/gtest.h>

#include <QImage>

#include "desktop/classroom/camera_tiles.hpp"
#include "desktop/classroom/classroom_fixture.hpp"

namespace classroom::testing {
namespace {

using media_diagnostics::CameraHealth;
using workspace::room::LiveParticipant;

// Checks the camera column from its plain rules up to the drawn window. The first two tests call
// the quality and member lookup functions directly; the others push a class state, join a scripted
// call, draw, and read the tiles out of the text dump. Tile 0 is the own camera and tile 1 the
// other side's, and a tile's block is cut out of the dump first, because both tiles use the same
// inner ids. Hover tests move the mouse and draw again before looking for buttons, then read the
// emitted events from the fixture's listener.
std::string block_of(const std::string& dump, const std::string& id) {
  return gui::block_in_dump(dump, id);
}
bool has(const std::string& block, const std::string& id) {
  return dump_has_id(block, id);
}
bool has_text(const std::string& block, const std::string& text) {
  return dump_has_text(block, text);
}

// Both publishing rights start granted, so a test that needs a muted or pictureless member takes
// the right away explicitly.
LiveParticipant member(std::string vendor, std::string id, std::string label, bool teacher) {
  LiveParticipant p;
  p.vendor_user_id = std::move(vendor);
  p.id = std::move(id);
  p.label = std::move(label);
  p.is_teacher = teacher;
  p.can_publish_audio = true;
  p.can_publish_video = true;
  return p;
}

gui::Image picture() {
  QImage image(64, 36, QImage::Format_ARGB32);
  // A QImage built from a size holds uninitialised pixels, so it is filled with an opaque colour
  // before use.
  image.fill(0xFF3366AA);
  return gui::ImageData::from_qimage(std::move(image));
}

struct Call {
  base::json::Json status;
  CameraHealth health = CameraHealth::Live;
};

// Brings the window to a drawn call. The user id and room are set before the join so that "u-own"
// is known as the own side and frames stored under "room-1" can be found.
void start(ClassroomFixture& f, const Call& call, workspace::room::ClassroomRoomState state) {
  f.push(std::move(state));
  f.app.update(f.media, [](call_session::MediaSession& m, call_session::MediaSession::Cx&) {
    m.user_id = "u-own";
    m.room = "room-1";
  });
  f.join_call(call.status);
  f.app.update(f.media, [&](call_session::MediaSession& m, call_session::MediaSession::Cx& cx) {
    // Written after the join, so the requested health is what the draw sees. The field write
    // announces nothing by itself, hence the event that follows.
    m.camera.health = call.health;
    cx.emit(call_session::MediaStateChanged{});
  });
  f.d().draw();
}

base::json::Json in_call(base::json::Json extra) {
  base::json::Json s = {{"phase", 2},
                        {"mic", true},
                        {"camera", true},
                        {"remotePresent", true},
                        {"remoteUser", "u-other"},
                        {"remoteAudio", true},
                        {"remoteVideo", true}};
  // Keys in extra replace the defaults and the rest stay: {"remoteVideo", false} turns off one
  // picture while the microphone, camera and remote user remain as above.
  for (const auto& [k, v] : extra.items()) s[k] = v;
  return s;
}

// The rows sit on both sides of each limit. In phase 2, 149 and 4 still give 3, while 150 or a
// loss of 5 drops to 2; 400 or a loss of 15 drops to 1. The worse of the two figures decides, and
// a call in phase 1 scores 0 whatever its figures.
TEST(CameraTiles, CallQualityFromRoundTripAndLoss) {
  const struct {
    std::uint64_t phase, rtt, loss;
    std::uint8_t quality;
  } cases[] = {{2, 149, 4, 3}, {2, 150, 4, 2},  {2, 149, 5, 2}, {2, 399, 14, 2},
               {2, 400, 0, 1}, {2, 100, 15, 1}, {2, 0, 50, 0},  {1, 420, 18, 0}};
  for (const auto& c : cases)
    EXPECT_EQ(call_quality(c.phase, c.rtt, c.loss), c.quality) << c.rtt << " " << c.loss;
}

TEST(CameraTiles, MemberLookupNameAndMicrophone) {
  LiveParticipant muted = member("u-other", "p2", "学生", false);
  muted.can_publish_audio = false;
  // The first row has no vendor id. It is there for the last case, where an empty user must not
  // pick it up and come back as 老师.
  const LiveParticipant rows[] = {member("", "p0", "老师", true),
                                  member("u-own", "p1", "我", false), muted};
  const struct {
    const char* user;
    // The rows show which value counts for whom: the first and third give the own microphone and
    // speech, the second and fourth the other side's mute and speech. The third case sets the
    // second value for "u-own" and still expects an open microphone.
    CallVoice voice;
    const char* name;
    bool mic_off, speaking, known;
  } cases[] = {
      // A member without audio rights is muted whatever the call says.
      {"u-other", {true, false, false, true}, "学生", true, true, true},
      // The own microphone flag off with audio permitted.
      {"u-own", {false, false, true, false}, "我", true, true, true},
      {"u-own", {true, true, false, true}, "我", false, false, true},
      // Nobody listed: the fallbacks, with the call's microphone state.
      {"u-stranger", {true, true, false, false}, "对方", true, false, false},
      {"u-stranger", {true, false, false, false}, "对方", false, false, false},
      // A row without a media binding never matches an empty id.
      {"", {true, false, false, false}, "对方", false, false, false},
  };
  for (const auto& c : cases) {
    const TileFacts facts = participant_tile(rows, "u-own", c.user, c.voice);
    EXPECT_EQ(facts.name, c.name) << c.user;
    EXPECT_EQ(facts.mic_off, c.mic_off) << c.user;
    EXPECT_EQ(facts.speaking, c.speaking) << c.user;
    // The fallback name alone would not show whether a row was found, so the presence of the
    // member is checked separately.
    EXPECT_EQ(facts.member.has_value(), c.known) << c.user;
  }
}

TEST(CameraTiles, EachTileShowsWhatTheCallAndTheClassSay) {
  LiveParticipant teacher_row = member("u-own", "p-t", "我", true);
  teacher_row.operation_allowed = true;
  LiveParticipant student_row = member("u-other", "p-s", "学生", false);
  student_row.operation_allowed = true;
  student_row.hand_raised = true;
  student_row.reward_count = 12;
  // Copied from the full student row and then stripped, so the last case can require that the pen,
  // hand and star badges are gone along with the video right.
  LiveParticipant no_video = student_row;
  no_video.can_publish_video = false;
  no_video.operation_allowed = false;
  no_video.hand_raised = false;
  no_video.reward_count = 0;

  const struct {
    const char* name;
    Call call;
    std::vector<LiveParticipant> members;
    // Whether a picture is stored for both users. It is independent of the status, which lets the
    // last case keep stored pictures while the call says both videos are off.
    bool frames;
    // Tile 0 is the own tile, tile 1 the other's.
    std::string own_text, other_text;
    std::vector<std::string> own_ids, other_ids, own_absent, other_absent;
  } cases[] = {
      {"pending permission, no frames",
       {{{"phase", 2},
         {"cameraPermission", "pending"},
         {"remotePresent", true},
         {"remoteUser", "u-other"}},
        CameraHealth::PermissionPending},
       {},
       false,
       "等待摄像头授权…",
       "等待对方画面…",
       {"tile-status", "badge-camera-off-own", "mic-off"},
       {"tile-status", "mic-off"},
       {"tile-picture", "network-chip"},
       {"tile-picture", "badge-camera-off-own", "badge-camera-off", "network-chip"}},
      {"live without a frame is an empty dark tile",
       {in_call({}), CameraHealth::Live},
       {teacher_row, student_row},
       false,
       "",
       "等待对方画面…",
       {"tile-status", "mic"},
       {"badge-hand", "badge-pen", "star-badge", "mic"},
       {"badge-pen", "badge-camera-off-own", "star-badge"},
       {"network-poor"}},
      {"pictures while the call reports the video; poor network",
       {in_call({{"rtt", 420}, {"downLoss", 18}}), CameraHealth::Live},
       {teacher_row, student_row},
       true,
       "",
       "",
       {"tile-picture", "network-chip", "network-figures"},
       {"tile-picture", "network-chip", "network-poor"},
       {"tile-status", "network-poor"},
       {"tile-status"}},
      {"a frozen picture never shows once the video is gone",
       {in_call({{"camera", false}, {"remoteVideo", false}}), CameraHealth::Off},
       {teacher_row, no_video},
       true,
       "摄像头已关闭",
       "等待对方画面…",
       {"tile-status", "badge-camera-off-own"},
       {"tile-status", "badge-camera-off"},
       {"tile-picture"},
       {"tile-picture", "badge-pen", "badge-hand", "star-badge"}},
  };
  for (const auto& c : cases) {
    ClassroomFixture f;
    auto state = teacher();
    state.participants = c.members;
    // Frames are keyed by room and user, and these keys have to match the room and ids that
    // start() and the status use. They are stored before the first draw.
    if (c.frames) {
      f.app.update(f.media, [](call_session::MediaSession& m, call_session::MediaSession::Cx&) {
        m.frames[{"room-1", "u-own"}] = {1, picture()};
        m.frames[{"room-1", "u-other"}] = {1, picture()};
      });
    }
    start(f, c.call, state);
    const std::string dump = f.d().dump();
    // Without this split, an id present in one tile would satisfy a check meant for the other.
    const std::string own = block_of(dump, "camera[0]"), other = block_of(dump, "camera[1]");
    ASSERT_FALSE(own.empty()) << c.name << "\n" << dump;
    ASSERT_FALSE(other.empty()) << c.name;
    EXPECT_FALSE(has(dump, "camera-placeholder")) << c.name;
    for (const auto& id : c.own_ids)
      EXPECT_TRUE(has(own, id)) << c.name << " own " << id << "\n" << own;
    for (const auto& id : c.other_ids)
      EXPECT_TRUE(has(other, id)) << c.name << " other " << id << "\n" << other;
    for (const auto& id : c.own_absent) EXPECT_FALSE(has(own, id)) << c.name << " own " << id;
    for (const auto& id : c.other_absent) EXPECT_FALSE(has(other, id)) << c.name << " other " << id;
    // An empty text means that no wording is checked; the tile's ids still are.
    if (!c.own_text.empty()) {
      EXPECT_TRUE(has_text(own, c.own_text)) << c.name << "\n" << own;
    }
    if (!c.other_text.empty()) {
      EXPECT_TRUE(has_text(other, c.other_text)) << c.name;
    }
    // The figures are those of the poor network case: rtt 420 and downLoss 18 become "420ms 18%",
    // and by the quality rule they score 1.
    if (has(own, "network-figures")) {
      EXPECT_EQ(gui::testing::text_in_dump(own, "network-figures"), "420ms 18%");
      // One of three bars lit, in the poor colour.
      EXPECT_TRUE(has(own, "signal-bars"));
    }
    if (has(other, "star-badge")) {
      EXPECT_TRUE(has_text(other, "12")) << other;
    }
  }
}

TEST(CameraTiles, HoverBarActionsByRoleAndBoard) {
  const LiveParticipant teacher_row = member("u-own", "p-t", "我", true);
  LiveParticipant student_row = member("u-other", "p-s", "学生", false);
  student_row.operation_allowed = true;
  const struct {
    const char* name;
    bool teacher;
    base::json::Json extra;
    // Placing is separate from the student actions: during a remote share the teacher loses the
    // place button but keeps operation, audio and reward.
    bool place, student_actions;
  } cases[] = {
      {"teacher over a student", true, base::json::Json::object(), true, true},
      {"during a remote share", true, {{"remoteScreen", "屏幕"}}, false, true},
      {"a student sees no buttons", false, base::json::Json::object(), false, false},
  };
  for (const auto& c : cases) {
    ClassroomFixture f;
    auto state = c.teacher ? teacher() : student(true, true);
    state.participants = {teacher_row, student_row};
    if (!c.teacher) {
      state.participants[0].label = "老师";
      state.participants[1].label = "我";
    }
    start(f, {in_call(c.extra), CameraHealth::Live}, state);
    const auto tile = f.d().bounds(gui::ElementId(gui::SharedString("camera"), 1));
    ASSERT_TRUE(tile) << c.name;
    // The offset lands inside the tile, and the bar appears only with the draw that follows the
    // move.
    f.d().mouse_move({tile->origin.x + 50, tile->origin.y + 40});
    f.d().draw();
    const std::string other = block_of(f.d().dump(), "camera[1]");
    EXPECT_EQ(has(other, "action-place"), c.place) << c.name << "\n" << other;
    EXPECT_EQ(has(other, "action-operation"), c.student_actions) << c.name;
    EXPECT_EQ(has(other, "action-audio"), c.student_actions) << c.name;
    EXPECT_EQ(has(other, "action-reward"), c.student_actions) << c.name;
    if (!c.student_actions) continue;
    // The teacher's own tile offers no student buttons.
    const auto own = f.d().bounds(gui::ElementId(gui::SharedString("camera"), 0));
    ASSERT_TRUE(own);
    f.d().mouse_move({own->origin.x + 50, own->origin.y + 40});
    f.d().draw();
    EXPECT_FALSE(has(block_of(f.d().dump(), "camera[0]"), "action-operation")) << c.name;
    // Back on the student's tile: each button emits exactly its event.
    f.d().mouse_move({tile->origin.x + 50, tile->origin.y + 40});
    f.d().draw();
    ASSERT_TRUE(f.d().click(gui::ElementId("action-operation")));
    ASSERT_TRUE(f.d().click(gui::ElementId("action-audio")));
    ASSERT_TRUE(f.d().click(gui::ElementId("action-reward")));
    f.app.run_until_parked();
    // The events were delivered by the run above. Their order is the order of the clicks, which
    // the indices below rely on.
    const auto& events = f.app.read(f.heard).events;
    ASSERT_EQ(events.size(), 3u) << c.name;
    const auto* op = std::get_if<SetPermission>(&events[0]);
    ASSERT_TRUE(op);
    // The event carries the member's class id "p-s", not the "u-other" id by which the call knows
    // the same person.
    EXPECT_EQ(op->participant_id, "p-s");
    EXPECT_EQ(op->key, "operation");
    EXPECT_FALSE(op->allow);  // held: the press withdraws it
    const auto* audio = std::get_if<SetPermission>(&events[1]);
    ASSERT_TRUE(audio);
    EXPECT_EQ(audio->key, "audio");
    // The student row is built with the audio right, so this press withdraws it as well.
    EXPECT_FALSE(audio->allow);
    ASSERT_TRUE(std::get_if<GiveReward>(&events[2]));
  }
}

TEST(CameraTiles, LeavingATileKeepsAnotherTilesKey) {
  ClassroomFixture f;
  start(f, {in_call({}), CameraHealth::Live}, teacher());
  f.with([](ClassroomView& v, ClassroomView::Cx& cx) {
    // Sets the key as if the pointer had been on the own tile. Moving onto the other tile must
    // then leave the new key in place, and not have it cleared on behalf of the old one.
    v.hovered_key = "tile:u-own";
    cx.notify();
  });
  f.d().draw();
  const auto other = f.d().bounds(gui::ElementId(gui::SharedString("camera"), 1));
  ASSERT_TRUE(other);
  f.d().mouse_move({other->origin.x + 50, other->origin.y + 40});
  f.d().draw();
  EXPECT_EQ(f.v().hovered_key, "tile:u-other");
  // A stale key names no tile and shows no bar.
  f.with([](ClassroomView& v, ClassroomView::Cx& cx) {
    // The mouse has not moved since and still lies over the other tile, so this shows that the bar
    // follows the key and not the pointer's position.
    v.hovered_key = "tile:u-gone";
    cx.notify();
  });
  f.d().draw();
  EXPECT_FALSE(has(f.d().dump(), "action-place"));
}

}  // namespace
}  // namespace classroom::testing
