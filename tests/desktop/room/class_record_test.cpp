// The class record the room hands the classroom window, as tables over room states: the status
// line with its timer, rights and recording parts, the notice line, stars, the present
// participants and the button states.
#include <gtest/gtest.h>

#include <functional>

#include "core/base/rfc3339.hpp"
#include "desktop/room/class_record.hpp"

namespace room {
namespace {

using control::room::RoomState;
using Clock = std::chrono::system_clock;

// A fixed present instant makes the timer texts exact. The same 1'800'000'000 is written out again
// in ago(), in the row with the fraction and in the decades test, so a change here has to be made
// there too.
const Clock::time_point kNow = Clock::time_point(std::chrono::seconds(1'800'000'000));

// The RFC 3339 text of an instant that many seconds before kNow. format_utc takes milliseconds,
// hence the factor of 1000. A negative argument lands after kNow: ago(-90) is a minute and a half
// in the future.
std::string ago(std::int64_t seconds) {
  return base::rfc3339::format_utc((1'800'000'000 - seconds) * 1000);
}

// A joined, live class for up to eight, seen by p-1 in the given role. The own participant is kept
// in s.participant and is not added to the document's list, so a test that needs it among the
// participants has to put it there itself.
RoomState state(std::string role, std::function<void(Json& document, Json& me)> edit = {}) {
  RoomState s;
  s.joined = true;
  s.connectionId = "c";
  Json me{{"id", "p-1"}, {"role", role}};
  Json document{
      {"session", {{"id", "s"}, {"status", "live"}, {"policy", {{"maxParticipants", 8}}}}},
      {"participants", Json::array()}};
  // The edit has to come before the two copies below: the document is then shared as const, and a
  // later change to the local values would not reach the state.
  if (edit) edit(document, me);
  s.participant = me;
  s.document = std::make_shared<const Json>(document);
  return s;
}

ClassroomRoomState record(const RoomState& s, RecordInputs in = {}) {
  // A default time point counts as not set, so a test that passes its own now keeps it and the
  // others get kNow.
  if (in.now == Clock::time_point()) in.now = kNow;
  return class_record(s, in);
}

TEST(ClassRecord, TheStatusLine) {
  // A limit of one participant is what turns the class into a free board, with its own status line
  // and no timer or "上课中".
  const auto solo = [](Json& d, Json&) { d["session"]["policy"]["maxParticipants"] = 1; };
  const auto ended = [](Json& d, Json&) { d["session"]["status"] = "ended"; };
  const auto ending = [](Json& d, Json&) { d["session"]["status"] = "ending"; };
  const auto origin = [](std::string text) {
    // The text is captured by value, because the returned edit runs after origin() has returned
    // and its parameter is gone.
    return [text](Json& d, Json&) { d["session"]["clockOrigin"] = text; };
  };
  const auto rights = [](bool write, bool edit) {
    // Copies again, for the same reason as in origin. Both keys are written even when false, so
    // these rows test a refused right and not an absent one.
    return [=](Json&, Json& me) {
      me["canWriteBoard"] = write;
      me["canEditMaterials"] = edit;
    };
  };
  struct Case {
    std::string name;
    RoomState s;
    std::string line;
  };
  RoomState cut = state("teacher");
  // Only the joined flag changes. The document still says live, so the row shows that a lost
  // connection is reported ahead of the session's status.
  cut.joined = false;
  RoomState solo_student = state("student", solo);
  // Capturing by reference is enough here, since state() runs the edit before it returns. Calling
  // both edits on the same document and participant combines them.
  RoomState solo_granted = state("student", [&](Json& d, Json& me) {
    solo(d, me);
    rights(true, true)(d, me);
  });
  // The hours part appears from 3600 seconds on: 3599 gives 59:59, 3600 gives 1:00:00, and 3729 =
  // 3600 + 2 * 60 + 9 gives 1:02:09. An origin in the future is held at 00:00, and one that cannot
  // be parsed drops the timer. Half a second short of the hour, 3599.5 seconds, rounds down to
  // 59:59. The rights part is for students: the teacher's line stays bare even with both rights
  // set to false.
  const std::vector<Case> cases = {
      {"free board", state("teacher", solo), "只有你自己，不与他人同步"},
      {"free board student", solo_student, "只有你自己，不与他人同步 · 操作需老师授权"},
      {"free board granted", solo_granted, "只有你自己，不与他人同步 · 老师已授权操作"},
      {"ended", state("teacher", ended), "本节课已结束"},
      {"ended student", state("student", ended), "本节课已结束"},
      {"no timer", state("teacher"), "上课中"},
      {"07:05", state("teacher", origin(ago(425))), "上课中 07:05"},
      {"1:02:09", state("teacher", origin(ago(3729))), "上课中 1:02:09"},
      {"59:59", state("teacher", origin(ago(3599))), "上课中 59:59"},
      {"1:00:00", state("teacher", origin(ago(3600))), "上课中 1:00:00"},
      {"future", state("teacher", origin(ago(-90))), "上课中 00:00"},
      {"unparsable", state("teacher", origin("yesterday")), "上课中"},
      {"a fraction under the second",
       state("teacher", origin(base::rfc3339::format_utc((1'800'000'000LL - 3600) * 1000 + 500))),
       "上课中 59:59"},
      {"ending", state("teacher", ending), "正在下课…"},
      {"cut", cut, "连接中断 · 正在恢复"},
      {"both rights", state("student", rights(true, true)), "上课中 · 老师已授权操作"},
      {"write only", state("student", rights(true, false)), "上课中 · 可书写和打字"},
      {"materials only", state("student", rights(false, true)), "上课中 · 可操作课件"},
      {"none", state("student", rights(false, false)), "上课中 · 操作需老师授权"},
      {"a text true is no right",
       state("student", [](Json&, Json& me) { me["canWriteBoard"] = "true"; }),
       "上课中 · 操作需老师授权"},
      {"teacher with rights", state("teacher", rights(false, false)), "上课中"},
  };
  // EXPECT lets the remaining rows run after a mismatch, and the name tells which row it was.
  for (const auto& c : cases) EXPECT_EQ(record(c.s).status_line, c.line) << c.name;
}

// The board's writing tools follow the right to write alone, as "可书写和打字" promises; the
// operation grant needs the materials too.
TEST(ClassRecord, WritingNeedsTheBoardRightAndOperationBoth) {
  struct Case {
    const char* role;
    // Json and not bool, so that a row can hold the text "true" or a null, which stands for a key
    // left out.
    Json write, edit;
    bool can_write, operation;
  };
  // The third row is the one that separates the two grants: the right to the materials without the
  // board gives neither. The teacher gets both although the keys say false, so the role decides
  // before the rights are read.
  const Case cases[] = {
      {"student", true, true, true, true},     {"student", true, false, true, false},
      {"student", false, true, false, false},  {"student", false, false, false, false},
      {"student", "true", true, false, false}, {"student", nullptr, nullptr, false, false},
      {"teacher", false, false, true, true},
  };
  for (const Case& c : cases) {
    const auto r = record(state(c.role, [&](Json&, Json& me) {
      // A null leaves the key out altogether, so that row tests a participant without the field,
      // not one whose field is null.
      if (!c.write.is_null()) me["canWriteBoard"] = c.write;
      if (!c.edit.is_null()) me["canEditMaterials"] = c.edit;
    }));
    EXPECT_EQ(r.can_write_board, c.can_write) << c.role << " " << c.write << " " << c.edit;
    EXPECT_EQ(r.operation_allowed, c.operation) << c.role << " " << c.write << " " << c.edit;
  }
}

TEST(ClassRecord, TheDecadesTimerIsComputedNotCapped) {
  const auto s = state(
      "teacher", [](Json& d, Json&) { d["session"]["clockOrigin"] = "1990-01-01T00:00:00Z"; });
  // 631'152'000 is the Unix time of 1990-01-01T00:00:00Z. The difference is 1'168'848'000 seconds,
  // which is exactly 324680 hours, so the expected line is "上课中 324680:00:00".
  const std::int64_t seconds = 1'800'000'000 - 631'152'000;
  // Minutes and seconds are padded to two digits while the hours are written as they are, however
  // many digits they take.
  EXPECT_EQ(record(s).status_line,
            "上课中 " + std::to_string(seconds / 3600) + ":" + (seconds / 60 % 60 < 10 ? "0" : "") +
                std::to_string(seconds / 60 % 60) + ":" + (seconds % 60 < 10 ? "0" : "") +
                std::to_string(seconds % 60));
}

TEST(ClassRecord, TheRecordingSuffix) {
  const auto on = [](Json& d, Json&) { d["session"]["recording"] = true; };
  // Four recorder states, then an empty one. The cases hold pointers to them, so they have to stay
  // alive until the loop at the end is done.
  RecordingState running{.file = "a.mp4", .lines = 1080};
  RecordingState failed{.failed_at = std::chrono::steady_clock::now(),
                        .notice = "无法写入录像文件"};
  // With a total of zero the percentage has no divisor, and the line has to show 0% all the same.
  // The pair is the amount done, then the total, as 50 of 200 giving 25% shows.
  RecordingState empty_upload{.upload = std::pair<std::uint64_t, std::uint64_t>{0, 0}};
  RecordingState half_upload{.upload = std::pair<std::uint64_t, std::uint64_t>{50, 200}};
  RecordingState nothing;
  struct Case {
    std::string name;
    RoomState s;
    const RecordingState* rec;
    std::string line;
  };
  // The teacher's suffix follows the teacher's own recorder: with the session flag on but an empty
  // recorder state there is none. The student's suffix follows the session's flag, whatever the
  // recorder state. An ending class replaces the whole line, a running recording included.
  const std::vector<Case> cases = {
      {"running", state("teacher", on), &running, "上课中 · 录制中"},
      {"failed", state("teacher", on), &failed, "上课中 · 未能录制：无法写入录像文件"},
      {"0 of 0", state("teacher", on), &empty_upload, "上课中 · 录像上传中 0%"},
      {"50 of 200", state("teacher", on), &half_upload, "上课中 · 录像上传中 25%"},
      {"nothing", state("teacher", on), &nothing, "上课中"},
      {"student", state("student", on), &nothing, "上课中 · 操作需老师授权 · 本节课录制中"},
      {"ending",
       state("teacher",
             [&](Json& d, Json& me) {
               on(d, me);
               d["session"]["status"] = "ending";
             }),
       &running, "正在下课…"},
      {"default on",
       state("student", [](Json& d, Json&) { d["session"]["policy"]["recordingDefault"] = true; }),
       &nothing, "上课中 · 操作需老师授权 · 本节课录制中"},
      {"off over a default on",
       state("student",
             [](Json& d, Json&) {
               // Both keys are set to show which one wins: the policy's default counts when the
               // session has no recording value of its own, and an explicit false overrides it.
               d["session"]["recording"] = false;
               d["session"]["policy"]["recordingDefault"] = true;
             }),
       &nothing, "上课中 · 操作需老师授权"},
  };
  for (const auto& c : cases) {
    RecordInputs in;
    in.recording = c.rec;
    EXPECT_EQ(record(c.s, in).status_line, c.line) << c.name;
  }
}

TEST(ClassRecord, TheNoticeLineTakesTheCommandThenTheSyncThenTheCall) {
  RoomState s = state("teacher");
  RecordInputs in;
  // The three notices are added from the weakest to the strongest and none is cleared, so each
  // check proves that the new one covers those already set.
  in.notice = "正在连接音视频…";
  EXPECT_EQ(record(s, in).notice_line, "正在连接音视频…");
  s.sync_notice = "正在等待老师同步课堂";
  EXPECT_EQ(record(s, in).notice_line, "正在等待老师同步课堂");
  in.command_notice = "同步队列繁忙";
  EXPECT_EQ(record(s, in).notice_line, "同步队列繁忙");
}

TEST(ClassRecord, StarsAndThePresentParticipants) {
  const RoomState s = state("teacher", [](Json& d, Json&) {
    // p-2 has left and drops out of the record, but still has a line in the reward counts. The
    // last one has a number for an id, which the record turns into an empty string while the
    // reward counts keep the number.
    d["participants"] = Json::array({
        {{"id", "p-3"},
         {"role", "student"},
         {"status", "present"},
         {"canWriteBoard", true},
         {"canEditMaterials", true}},
        {{"id", "p-1"}, {"role", "teacher"}, {"status", "present"}, {"canPublishAudio", true}},
        {{"id", "p-2"}, {"role", "student"}, {"status", "left"}},
        {{"id", 4}, {"role", "student"}, {"status", "present"}},
    });
    // Counts are read from text: "+5" gives 5, while the bare number 3 counts as 0. Of the two
    // entries for p-3 the first one holds, so the later "9" neither replaces it nor adds to it.
    d["rewards"] = Json::array({{{"participantId", "p-3"}, {"count", "+5"}},
                                {{"participantId", "p-1"}, {"count", 3}},
                                {{"participantId", "p-3"}, {"count", "9"}}});
    // The entry with false comes first, so a lookup that stopped at the first match for p-3 would
    // miss the raised hand.
    d["hands"] = Json::array({{{"participantId", "p-3"}, {"raised", false}},
                              {{"participantId", "p-3"}, {"raised", true}}});
    // The binding of p-3 has no vendorUserId, which must come out as an empty string. That of p-1
    // has one.
    d["mediaPlan"] = {
        {"bindings", Json::array({{{"participantId", "p-3"}},
                                  {{"participantId", "p-1"}, {"vendorUserId", "u1"}}})}};
  });
  // One pair for each listed participant, in the document's order, with 0 for those without a
  // readable reward.
  EXPECT_EQ(reward_counts(s.document_value()), (std::vector<std::pair<Json, std::uint64_t>>{
                                                   {"p-3", 5}, {"p-1", 0}, {"p-2", 0}, {4, 0}}));
  const auto r = record(s);
  EXPECT_EQ(r.own_reward_count, 0u);
  // An assertion and not an expectation, because the lines below index into the list.
  ASSERT_EQ(r.participants.size(), 3u);
  const auto& student = r.participants[0];
  EXPECT_EQ(student.id, "p-3");
  EXPECT_EQ(student.label, "学生");
  EXPECT_EQ(student.vendor_user_id, "");
  EXPECT_EQ(student.reward_count, 5u);
  // Both rights were set for p-3 above; the board right alone would not be enough for this.
  EXPECT_TRUE(student.operation_allowed);
  EXPECT_TRUE(student.hand_raised);
  const auto& me = r.participants[1];
  // Recognised by its id, which equals that of the state's own participant. That is why the label
  // is "我" and not the one for a role.
  EXPECT_EQ(me.label, "我");
  EXPECT_EQ(me.vendor_user_id, "u1");
  EXPECT_TRUE(me.is_teacher);
  EXPECT_TRUE(me.can_publish_audio);
  EXPECT_EQ(r.participants[2].id, "");
  EXPECT_EQ(r.participants[2].label, "学生");
}

TEST(ClassRecord, QualityChoicesFollowTheBoardsDevicePixels) {
  struct Case {
    float w, h, scale;
    std::vector<bool> available;  // 720p, 1080p, 2K, 4K
  };
  // Width and height are multiplied by the scale first: 1280 x 720 at 1.5 is 1920 x 1080 pixels
  // and reaches 1080p, and 960 lines at 1.5 are the 1440 that 2K needs. The 1600 x 1500 board
  // shows that the width does not hold a choice back: 1500 lines are enough for 2K although 1600
  // is less than 2560.
  for (const auto& c : std::vector<Case>{{1920, 1080, 1, {true, true, false, false}},
                                         {2560, 1440, 1, {true, true, true, false}},
                                         {1280, 720, 1.5f, {true, true, false, false}},
                                         {1707, 960, 1.5f, {true, true, true, false}},
                                         {1600, 1500, 1, {true, true, true, false}},
                                         {3840, 2160, 1, {true, true, true, true}}}) {
    std::vector<bool> got;
    for (const auto& choice : recording_quality_choices(c.w, c.h, c.scale))
      got.push_back(choice.available);
    EXPECT_EQ(got, c.available) << c.w << "x" << c.h << "@" << c.scale;
  }
  // Even a board of one pixel lists the four choices, since what is out of reach is marked as not
  // available and not left out.
  const auto labels = recording_quality_choices(1, 1, 1);
  EXPECT_EQ(labels[2].label, "2K");
  EXPECT_EQ(labels[3].lines, 2160u);
}

TEST(ClassRecord, TheQualityChoicesShowOnlyWhileTheTeacherRecords) {
  RecordingState running{.file = "a.mp4", .lines = 720};
  RecordInputs in;
  // The inputs point to the recorder state without owning it, so running has to outlive the
  // record() calls below.
  in.recording = &running;
  in.board_width = 1920;
  in.board_height = 1080;
  EXPECT_TRUE(record(state("teacher"), in).recording_qualities);
  EXPECT_EQ(record(state("teacher"), in).recording_lines, 720u);
  // The same running recorder, but a student's record does not offer the choices.
  EXPECT_FALSE(record(state("student"), in).recording_qualities);
  RecordingState idle;
  in.recording = &idle;
  EXPECT_FALSE(record(state("teacher"), in).recording_qualities);
}

TEST(ClassRecord, ButtonStates) {
  const auto raised = [](Json& d, Json&) {
    // p-1 is the own participant that state() sets up, so this is the user's own hand.
    d["hands"] = Json::array({{{"participantId", "p-1"}, {"raised", true}}});
  };
  // The recording switch is read from this session flag: the row that uses it passes no recorder
  // state at all.
  const auto recording_on = [](Json& d, Json&) { d["session"]["recording"] = true; };
  RoomState pending = state("student");
  pending.pending = true;
  RoomState cut = state("student");
  cut.joined = false;
  struct Case {
    std::string name;
    RoomState s;
    RecordInputs in;
    std::uint8_t hand, media, recording;
    bool end;
  };
  RecordInputs joining;
  joining.media_join_wanted = true;
  RecordInputs in_call;
  in_call.own_call_running = true;
  // A pending command or a lost connection changes both hand and media for a student, to 2 and 0.
  // A wanted join and a running call change only media, to 1 and 0. Ending the class is open to
  // the teacher of a live class with more than one place, so both the ending class and the free
  // board refuse it, and both put the recording switch at 2 as well.
  const std::vector<Case> cases = {
      {"student", state("student"), {}, 0, 2, 2, false},
      {"student raised", state("student", raised), {}, 1, 2, 2, false},
      {"student pending", pending, {}, 2, 0, 2, false},
      {"student cut", cut, {}, 2, 0, 2, false},
      {"student joining", state("student"), joining, 0, 1, 2, false},
      {"student in call", state("student"), in_call, 0, 0, 2, false},
      {"teacher", state("teacher"), {}, 2, 2, 0, true},
      {"teacher recording", state("teacher", recording_on), {}, 2, 2, 1, true},
      {"teacher ending",
       state("teacher", [](Json& d, Json&) { d["session"]["status"] = "ending"; }),
       {},
       2,
       2,
       2,
       false},
      {"teacher free board",
       state("teacher", [](Json& d, Json&) { d["session"]["policy"]["maxParticipants"] = 1; }),
       {},
       2,
       0,
       2,
       false},
  };
  for (const auto& c : cases) {
    const auto r = record(c.s, c.in);
    EXPECT_EQ(r.hand_state, c.hand) << c.name;
    EXPECT_EQ(r.media_action, c.media) << c.name;
    EXPECT_EQ(r.recording_switch, c.recording) << c.name;
    EXPECT_EQ(r.can_end_class, c.end) << c.name;
  }
}

}  // namespace
}  // namespace room

namespace room {
namespace {

// Others' messages after the one last read count as unread while the chat is closed; one's own
// never do, and a last-read message no longer listed leaves every other one unread.
TEST(ClassRecord, UnreadMessagesAreOthersSinceTheLastRead) {
  // Listed from oldest to newest. m2 is the user's own message, so at most three can be unread.
  const Json messages = Json::array({{{"id", "m1"}, {"senderParticipantId", "p-2"}},
                                     {{"id", "m2"}, {"senderParticipantId", "p-1"}},
                                     {{"id", "m3"}, {"senderParticipantId", "p-2"}},
                                     {{"id", "m4"}, {"senderParticipantId", "p-2"}}});
  struct Case {
    const char* name;
    // No value means that nothing has been read yet, which is different from an id that the list
    // does not contain.
    std::optional<std::string> last_read;
    bool chat_open;
    std::uint32_t unread;
  };
  // After m2 there remain m3 and m4, hence 2. An id that is not found gives the same 3 as having
  // read nothing, and an open chat gives 0 whatever was read last.
  const Case cases[] = {
      {"nothing read yet", std::nullopt, false, 3}, {"read up to my own", "m2", false, 2},
      {"read the newest", "m4", false, 0},          {"read one no longer listed", "gone", false, 3},
      {"the chat is open", std::nullopt, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RoomState s = state("teacher");
    // The messages are a part of the state of their own, beside the document, and are shared as
    // const in the same way.
    s.messages = std::make_shared<const Json>(messages);
    RecordInputs in;
    in.messages_panel = c.chat_open;
    in.last_read_message = c.last_read;
    EXPECT_EQ(record(s, in).unread_messages, c.unread);
  }
  EXPECT_EQ(newest_message_id(messages), "m4");
  EXPECT_EQ(newest_message_id(Json::array()), std::nullopt);
  // A message without an id cannot be remembered as read, so the result is empty, as it is for an
  // empty list.
  EXPECT_EQ(newest_message_id(Json::array({{{"text", "无编号"}}})), std::nullopt);
}

}  // namespace
}  // namespace room
