// Two live room views, teacher and student, in one class of the local classroom service: both
// join the call after their first frames, a star and the end of the class go through the
// teacher's classroom document, and the end leaves both calls; a recorded class's file reaches
// the service.
#include <stdlib.h>

#include <algorithm>
#include <filesystem>

#include "core/control/recordings/store.hpp"
#include "desktop/native/media_file.hpp"
#include "recorded_class.hpp"
#include "room_class.hpp"

namespace room::testing {
namespace {

TEST_F(RoomClass, BothJoinTheCallThenTheTeachersEndLeavesBoth) {
  ASSERT_TRUE(until([&] { return in_call(teacher) && in_call(student); }))
      << v(teacher).call.notice << " / " << v(student).call.notice;
  // Each under its own media user id, the one its binding names.
  ASSERT_EQ(teacher.joined.size(), 1u);
  ASSERT_EQ(student.joined.size(), 1u);
  EXPECT_NE(teacher.joined[0], student.joined[0]);
  EXPECT_EQ(v(teacher).call.notice, "");
  EXPECT_TRUE(v(teacher).call.expires_at);
  // The teacher's board reads the class's stage from the service; the student's never asks.
  const auto board = [&](Side& side) -> const cloud_scene::CloudScene& {
    return app.read(v(side).live_document);
  };
  ASSERT_TRUE(until([&] {
    return board(teacher).lesson.stage_since.has_value() ||
           !board(teacher).lesson.stage_error.empty();
  }));
  EXPECT_EQ(board(teacher).lesson.stage_error, "");
  EXPECT_FALSE(board(student).lesson.stage_tracking);

  // A star from the teacher reaches the student's document.
  const std::string student_id = v(student).state.participant["id"];
  ASSERT_TRUE(until([&] {
    return v(teacher)
               .state.document_value()
               .value("participants", Json())
               .dump()
               .find(student_id) != std::string::npos;
  }));
  teacher.view.update(app, [&](RoomView& r, RoomView::Cx& cx) { r.give_reward(student_id, cx); });
  ASSERT_TRUE(until([&] {
    const Json& rewards = v(student).state.document_value().value("rewards", Json());
    return rewards.dump().find(student_id) != std::string::npos;
  })) << v(teacher).state.sync_notice;

  // A student cannot end the class; the teacher's document refuses it.
  student.view.update(app, [](RoomView& r, RoomView::Cx& cx) { r.end_class(cx); });
  ASSERT_TRUE(until([&] { return !v(student).state.pending; }));
  EXPECT_FALSE(v(teacher).state.is_ended());

  teacher.view.update(app, [](RoomView& r, RoomView::Cx& cx) { r.end_class(cx); });
  ASSERT_TRUE(until([&] {
    return v(teacher).state.is_ended() && v(student).state.is_ended() &&
           app.read(teacher.media).phase() == 3 && app.read(student.media).phase() == 3;
  })) << v(teacher).state.session().dump()
      << v(teacher).state.end_unconfirmed << " " << v(student).state.session().dump()
      << v(student).state.end_unconfirmed << " " << app.read(teacher.media).phase()
      << app.read(student.media).phase() << v(teacher).state.sync_notice;
  EXPECT_EQ(teacher.joined.size(), 1u) << "no rejoin after the end";
  app.advance_clock(kKeepAwakePeriod);
  app.run_until_idle();
  for (Side* side : {&teacher, &student}) {
    std::lock_guard lock(side->awake->mutex);
    ASSERT_FALSE(side->awake->calls.empty());
    EXPECT_FALSE(side->awake->calls.back());
  }
}

// The service drops the student's connection mid-class: the client joins again under a new
// connection, the call stays up, and the class goes on.
TEST_F(RoomClass, AForcedDisconnectKeepsTheCallAndTheClassGoesOn) {
  ASSERT_TRUE(until([&] { return in_call(teacher) && in_call(student); }));
  Json body = checks::cut_request(v(student).room.state());
  body["deviceId"] = student.device;
  std::expected<Json, std::string> answer = std::unexpected(std::string("no answer"));
  std::atomic<bool> answered{false};
  std::thread cutter([&] {
    answer = teacher.client->request<Json>("POST", "v1/_test/disconnect", body);
    answered = true;
  });
  const std::string before = v(student).state.connectionId;
  const bool back = until([&] {
    return answered.load() && v(student).state.joined && v(student).state.connectionId != before;
  });
  cutter.join();
  ASSERT_TRUE(answer) << answer.error();
  ASSERT_TRUE(back) << v(student).state.connectionId;
  EXPECT_TRUE(in_call(student));
  EXPECT_EQ(student.joined.size(), 1u) << "the call was not left";
  // The class goes on: a star still reaches the student.
  const std::string student_id = v(student).state.participant["id"];
  ASSERT_TRUE(until([&] {
    return v(teacher)
                   .state.document_value()
                   .value("participants", Json())
                   .dump()
                   .find(student_id) != std::string::npos &&
           !v(teacher).state.pending;
  }));
  teacher.view.update(app, [&](RoomView& r, RoomView::Cx& cx) { r.give_reward(student_id, cx); });
  ASSERT_TRUE(until([&] {
    return v(student).state.document_value().value("rewards", Json()).dump().find(student_id) !=
           std::string::npos;
  })) << v(teacher).state.sync_notice;
}

// The page flow of a lesson, by presses in both windows.
TEST_F(RoomClass, RightsHandChatStarsAndTheEndThroughThePage) {
  ASSERT_TRUE(until([&] { return in_call(teacher) && in_call(student); }));
  const std::string student_id = v(student).state.participant["id"];
  ASSERT_TRUE(until([&] {
    return v(teacher)
               .state.document_value()
               .value("participants", Json())
               .dump()
               .find(student_id) != std::string::npos;
  }));
  const std::uint64_t row = student_row();

  // The teacher grants operation from the members panel.
  click(teacher, "members");
  ASSERT_EQ(v(teacher).panel, SidePanel::Members);
  // The panel's row comes with the teacher's next refresh of the class's members.
  const gui::ElementId operation("student-operation-" + std::to_string(row));
  ASSERT_TRUE(until([&] { return teacher.driver->bounds(operation).has_value(); }))
      << dump(teacher);
  shoot(teacher, "teacher-members");
  click(teacher, operation);
  ASSERT_TRUE(until([&] {
    const Json& me = v(student).state.participant;
    return me.value("canWriteBoard", false) && me.value("canEditMaterials", false) &&
           shows_text(student, "老师已授权你操作，可以写字、点课件了");
  })) << v(teacher).state.sync_notice;
  shoot(student, "student-permit");

  // The student raises the hand; the teacher's row says so.
  click(student, "hand");
  ASSERT_TRUE(until([&] { return shows_text(teacher, "正在举手"); }));
  shoot(teacher, "teacher-hand");

  // Chat both ways.
  click(student, "messages");
  app.update(v(student).chat_input,
             [](workspace::input::TextInput& t, workspace::input::TextInput::Cx& cx) {
               t.set_text("老师好", cx);
             });
  // The raised hand is confirmed to the student first: one command at a time.
  ASSERT_TRUE(until([&] { return !v(student).state.pending; }));
  click(student, "send");
  click(teacher, "messages");
  ASSERT_TRUE(until([&] {
    return shows_text(teacher, "老师好") && app.read(v(student).chat_input).text().empty();
  })) << (v(teacher).state.messages ? v(teacher).state.messages->dump() : "none")
      << " / " << (v(student).state.messages ? v(student).state.messages->dump() : "none") << " / "
      << v(student).state.sync_notice << " / " << v(student).command_notice << " / "
      << app.read(v(student).chat_input).text();
  app.update(v(teacher).chat_input,
             [](workspace::input::TextInput& t, workspace::input::TextInput::Cx& cx) {
               t.set_text("同学好", cx);
             });
  ASSERT_TRUE(until([&] { return !v(teacher).state.pending; }));
  click(teacher, "send");
  ASSERT_TRUE(until([&] { return shows_text(student, "同学好") && !v(teacher).state.pending; }));

  // A star shows the student's toast.
  click(teacher, "members");
  ASSERT_TRUE(until([&] {
    return teacher.driver->bounds(gui::ElementId(gui::SharedString(std::string("reward")), row))
        .has_value();
  }));
  click(teacher, gui::ElementId(gui::SharedString(std::string("reward")), row));
  ASSERT_TRUE(until([&] { return app.read(v(student).classroom).star_shown_at.has_value(); }));

  // The teacher ends the class; both see the summary with the student's star.
  click(teacher, "end-session");
  click(teacher, "confirm-end");
  ASSERT_TRUE(until([&] {
    return shows_text(teacher, "本节课已结束 · 学生获得 1 颗小星星") &&
           shows_text(student, "本节课已结束 · 你本节课获得 1 颗小星星");
  }));
  shoot(teacher, "teacher-ended");
  shoot(student, "student-ended");
}

TEST_F(RoomClass, TheStudentsBoardFollowsTheTeachersPan) {
  auto board_of = [&](const Side& s) { return app.read(v(s).classroom).board; };
  // The teacher's first view goes out as the class's viewport; the student follows it.
  auto teacher_view = [&] {
    const auto& m = app.read(board_of(teacher)).model;
    return scene::Viewport{-m.pan.x / m.zoom, -m.pan.y / m.zoom, m.viewport.x / m.zoom,
                           m.viewport.y / m.zoom};
  };
  auto student_follows = [&] { return app.read(board_of(student)).model.followed; };
  ASSERT_TRUE(until([&] { return student_follows() == teacher_view(); }))
      << "student follows " << (student_follows() ? student_follows()->x : -1);

  board_of(teacher).update(app, [](scene::Board& b, scene::Board::Cx& cx) {
    b.model.pan_by(-240, -60);
    cx.notify();
  });
  const scene::Viewport panned = teacher_view();
  ASSERT_GT(panned.x, 0);
  ASSERT_TRUE(until([&] { return student_follows() == panned; }));
  const auto& m = app.read(board_of(student)).model;
  EXPECT_EQ(m.viewport_transform(panned), (scene::PanZoom{m.pan.x, m.pan.y, m.zoom}))
      << "the student's board shows the teacher's rectangle";
}

// The board takes its editable switch from each room state, and the teacher's "授权操作" switch
// says what the student may do from the first frame: a student joins without the board (the
// switch off, no tools), the switch grants writing with the materials and takes both back. PDF
// paging stays the teacher's: a student's board follows the class's reading, granted or not.
TEST_F(RoomClass, AStudentsBoardIsEditableOnlyWhileGrantedAndNeverPagesPdfs) {
  const auto board = [&](const Side& s) -> const scene::Board& {
    return app.read(app.read(v(s).classroom).board);
  };
  ASSERT_TRUE(until([&] {
    return v(teacher).state.document_value().value("participants", Json()).size() >= 2 &&
           v(student).state.participant.is_object() && shows_text(student, "操作需老师授权");
  }));
  EXPECT_FALSE(v(student).state.participant.value("canWriteBoard", true));
  EXPECT_FALSE(v(student).state.participant.value("canEditMaterials", true));
  EXPECT_FALSE(board(student).editable());
  EXPECT_FALSE(student.driver->bounds(gui::ElementId("tool-column")).has_value());
  EXPECT_FALSE(board(student).locks().pdf_paging);
  EXPECT_TRUE(board(teacher).editable());
  EXPECT_TRUE(board(teacher).locks().pdf_paging);

  const std::uint64_t row = student_row();
  click(teacher, "members");
  const gui::ElementId grant("student-operation-" + std::to_string(row));
  // What the switch offers to do, read from its hover hint as the teacher sees it.
  const auto offered = [&]() -> std::string {
    const auto at = teacher.driver->bounds(grant);
    if (!at) return "no switch";
    teacher.driver->mouse_move(
        {at->origin.x + at->size.width / 2, at->origin.y + at->size.height / 2});
    teacher.driver->advance(std::chrono::seconds(2));
    const std::string shown = dump(teacher);
    teacher.driver->mouse_move({1, 1});
    teacher.driver->advance(std::chrono::seconds(2));
    for (const char* hint : {"允许授权操作", "禁止授权操作"})
      if (shown.find(hint) != std::string::npos) return hint;
    return "no hint";
  };
  EXPECT_EQ(offered(), "允许授权操作") << "the switch reads on while the student may not operate";

  click(teacher, grant);
  ASSERT_TRUE(until([&] {
    return v(student).state.participant.value("canWriteBoard", false) &&
           v(student).state.participant.value("canEditMaterials", false) &&
           board(student).editable() && shows_text(student, "老师已授权操作");
  }));
  EXPECT_FALSE(board(student).locks().pdf_paging);
  ASSERT_TRUE(until([&] { return !v(teacher).state.pending; }));
  EXPECT_EQ(offered(), "禁止授权操作");
  click(teacher, grant);
  ASSERT_TRUE(until([&] { return !board(student).editable(); }));
  EXPECT_TRUE(shows_text(student, "操作需老师授权"));
  EXPECT_FALSE(v(student).state.participant.value("canWriteBoard", true));
  EXPECT_FALSE(student.driver->bounds(gui::ElementId("tool-column")).has_value());
  EXPECT_TRUE(board(teacher).editable());
  ASSERT_TRUE(until([&] { return !v(teacher).state.pending; }));
  EXPECT_EQ(offered(), "允许授权操作");
}

}  // namespace
}  // namespace room::testing

namespace room::testing {
namespace {

// The teacher records the class with the native recorder into a folder of the test (no sound
// server: the picture alone); the class end stops it with "endedAt" and the pending pass hands
// it to the service whole.
TEST_F(RecordedClass, TheTeachersRecordingEndsWithTheClassAndReachesTheService) {
  teacher.view.update(app, [](RoomView& r, RoomView::Cx& cx) {
    r.send_room_command("recording.set", Json{{"recording", true}}, cx);
  });
  ASSERT_TRUE(until([&] { return v(teacher).recording.file.has_value(); }))
      << v(teacher).recording.notice << " " << v(teacher).state.sync_notice;
  EXPECT_FALSE(v(student).recording.file) << "a student never records";
  const std::filesystem::path mp4 = *v(teacher).recording.file;
  EXPECT_EQ(mp4.parent_path(), folder / v(teacher).state.session()["id"].get<std::string>());
  // Some pictures of the class reach the file while it runs.
  ASSERT_TRUE(until([&] { return native::recording_status().value("frames", 0) >= 10; }))
      << native::recording_status().dump();

  teacher.view.update(app, [](RoomView& r, RoomView::Cx& cx) { r.end_class(cx); });
  ASSERT_TRUE(until([&] { return !v(teacher).recording.file; }));
  const auto record =
      control::recordings::read_record(std::filesystem::path(mp4).replace_extension("json"));
  ASSERT_TRUE(record);
  EXPECT_TRUE(record->contains("endedAt")) << record->dump();
  EXPECT_EQ((*record)["classSessionId"], v(teacher).state.session()["id"]);
  const Json probe = native::media_probe(mp4.string());
  EXPECT_GT(probe.value("videoFrames", 0), 0) << probe.dump();
  // The pass after the stop uploads it; the service holds it complete.
  ASSERT_TRUE(until([&] {
    const Json held = service.recordings();
    if (!held.contains("recordings") || !held["recordings"].is_object()) return false;
    const Json& all = held["recordings"];
    return std::any_of(all.begin(), all.end(),
                       [](const Json& r) { return r.value("complete", false); });
  })) << service.recordings().dump();
}

}  // namespace
}  // namespace room::testing
