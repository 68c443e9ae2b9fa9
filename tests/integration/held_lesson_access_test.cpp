// A held lesson's records, and the signed recording links they carry, are its course's own: the
// course's teacher and its enrolled students read them (its recordings list, its board as the
// class left it, the class in a study record); a student outside the course is refused
// with the usual forbidden answer, and a caller who is not signed in is asked to sign in.
#include <gtest/gtest.h>

#include <httplib.h>

#include <optional>
#include <string>

#include "core/base/base64.hpp"
#include "core/control/control_client.hpp"
#include "core/control/dev_login.hpp"
#include "core/control/held_board.hpp"
#include "local_service.hpp"

namespace {

using testing_support::Json;
using testing_support::LocalService;

class HeldLessonAccess : public ::testing::Test {
 protected:
  void SetUp() override {
    service.reset();
    service.set_classroom();
    tokens["teacher"] = service.dev_token("teacher");
    tokens["student"] = service.dev_token("student");
    teacher_id = user_of("teacher");
    student_id = user_of("student");
    // A course of this case's own, so that its ended lesson is nobody else's.
    const Json course = *call("teacher", "POST", studio() + "courses",
                              Json{{"title", "闭门课"}, {"teacherIds", Json::array({teacher_id})}});
    course_id = course["id"];
    const Json lesson = *call("teacher", "POST", studio() + "lessons",
                              Json{{"courseId", course_id},
                                   {"title", "闭门课 第一课"},
                                   {"startsAt", "2026-12-30T02:00:00Z"},
                                   {"endsAt", "2026-12-30T02:45:00Z"},
                                   {"timeZone", "Asia/Shanghai"}});
    lesson_id = lesson["id"];
    const Json page = *call("teacher", "GET", studio() + "courses/" + course_id + "/enrollments");
    teacher_member = page["items"][0];
    enrol_student("active");

    // The class: opened by the teacher, joined by the student, ended by the teacher's checkpoint.
    const Json session = *call("teacher", "POST", studio() + "sessions",
                               Json{{"lessonId", lesson_id}, {"policy", Json::object()}});
    session_id = session["id"];
    ASSERT_TRUE(call("student", "POST", session_path() + "/realtime/join",
                     Json{{"deviceId", "device-s"}, {"takeOver", false}}));
    // The board as the class left it: a stroke and a picture.
    ended = Json{{"session", {{"status", "ended"}}},
                 {"sequence", 7},
                 {"scene",
                  {{"ink", Json::array({Json{{"id", "ink-held"}}})},
                   {"materials", Json::array({Json{{"id", "picture-held"}}})}}}};
    // Only the teacher's own live connection stores the class's document.
    const auto teacher_join = call("teacher", "POST", session_path() + "/realtime/join",
                                   Json{{"deviceId", "device-t"}, {"takeOver", false}});
    ASSERT_TRUE(teacher_join);
    const auto proof =
        base::decode_base64((*teacher_join)["identity"]["payload"].get<std::string>());
    ASSERT_TRUE(proof);
    const Json connection = Json::parse(proof->begin(), proof->end())["connection"];
    const Json lease{{"connectionId", connection["id"]}, {"leaseTerm", connection["leaseTerm"]}};
    Json inner = lease;
    inner["checkpoint"] = ended;
    Json body = lease;
    body["checkpoint"] = inner;
    ASSERT_TRUE(call("teacher", "PUT", session_path() + "/realtime/checkpoint", body));
    listed_recording = Json{{"recordingId", "r-held"},
                            {"startedAt", "2026-12-30T02:00:00Z"},
                            {"endedAt", "2026-12-30T02:45:00Z"},
                            {"url", service.origin() + "/store/recordings/r-held/file?signed"}};
    service.set_recording_switches({{"lessonRecordings", {{lesson_id, {listed_recording}}}}});
  }
  void TearDown() override { service.reset(); }

  std::string studio() const { return "/v1/tenants/" + service.tenant() + "/"; }
  std::string session_path() const { return studio() + "sessions/" + session_id; }

  // The course's members: its teacher, and the student with this enrolment status.
  void enrol_student(const std::string& status) {
    Json student = teacher_member;
    student["enrollment"]["userId"] = student_id;
    student["enrollment"]["role"] = "student";
    student["enrollment"]["status"] = status;
    student["displayName"] = "本地学生";
    service.set_enrollments(course_id, Json::array({teacher_member, student}));
  }

  struct Answer {
    int status = 0;
    Json body;
  };
  // A request as `who` ("teacher", "student", or "" signed out).
  Answer send(const std::string& who, const std::string& method, const std::string& path,
              const Json& body = nullptr) {
    httplib::Client http("127.0.0.1", service.port());
    httplib::Headers headers;
    if (!who.empty()) headers.emplace("Authorization", "Bearer " + tokens[who]);
    const std::string text = body.is_null() ? "" : body.dump();
    httplib::Result result = method == "GET"   ? http.Get(path, headers)
                             : method == "PUT" ? http.Put(path, headers, text, "application/json")
                                               : http.Post(path, headers, text, "application/json");
    if (!result) return {};
    return {result->status, Json::parse(result->body, nullptr, false)};
  }
  std::optional<Json> call(const std::string& who, const std::string& method,
                           const std::string& path, const Json& body = nullptr) {
    const Answer answer = send(who, method, path, body);
    EXPECT_TRUE(answer.status >= 200 && answer.status < 300)
        << method << " " << path << ": " << answer.status << " " << answer.body.dump();
    if (answer.status < 200 || answer.status >= 300) return std::nullopt;
    return answer.body;
  }
  std::string user_of(const std::string& role) {
    httplib::Client http("127.0.0.1", service.port());
    auto login = http.Post("/dev/login", Json{{"role", role}}.dump(), "application/json");
    return Json::parse(login->body)["userId"];
  }

  LocalService& service = LocalService::get();
  std::map<std::string, std::string> tokens;
  std::string teacher_id, student_id, course_id, lesson_id, session_id;
  Json teacher_member, listed_recording, ended;
};

TEST_F(HeldLessonAccess, OnlyTheCoursesMembersReadItsHeldLessonAndRecordingLinks) {
  struct Case {
    const char* name;
    std::string who;
    std::string enrolment;  // the student's, while this case asks
    int status;             // of the recordings list and of the held board
    bool shown;             // the held lesson and its links are in the answers
  };
  const Case cases[] = {
      {"the course's teacher", "teacher", "active", 200, true},
      {"an enrolled student", "student", "active", 200, true},
      {"a student removed from the course", "student", "removed", 403, false},
      {"signed out", "", "active", 401, false},
  };
  const std::string record_path = studio() + "study/students/" + student_id + "?since=0";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    enrol_student(c.enrolment);
    const Answer list = send(c.who, "GET", studio() + "lessons/" + lesson_id + "/recordings");
    EXPECT_EQ(list.status, c.status) << list.body.dump();
    EXPECT_EQ(list.body.dump().find("r-held") != std::string::npos, c.shown);
    if (c.status == 403) {
      EXPECT_EQ(list.body.value("message", ""), "没有此操作权限");
    }
    if (c.status == 200) {
      EXPECT_EQ(list.body["recordings"], Json::array({listed_recording}));
    }

    const Answer board = send(c.who, "GET", studio() + "lessons/" + lesson_id + "/held-board");
    EXPECT_EQ(board.status, c.status) << board.body.dump();
    EXPECT_EQ(board.body.dump().find("ink-held") != std::string::npos, c.shown);
    if (c.status == 200) {
      EXPECT_EQ(board.body.value("sessionId", ""), session_id);
      EXPECT_EQ(board.body.value("document", Json()), ended);
    }

    // The student's own study record: what is held of the lesson goes only to its members.
    const Answer record = send(c.who, "GET", record_path);
    EXPECT_EQ(record.status, c.who.empty() ? 401 : 200) << record.body.dump();
    bool held = false;
    const Json lessons =
        record.body.is_object() ? record.body.value("lessons", Json::array()) : Json::array();
    for (const Json& entry : lessons) held |= entry.value("lessonId", "") == lesson_id;
    EXPECT_EQ(held, c.shown);
  }
}

TEST_F(HeldLessonAccess, ALessonNotYetHeldHasNoBoardToShow) {
  const Json next = *call("teacher", "POST", studio() + "lessons",
                          Json{{"courseId", course_id},
                               {"title", "闭门课 第二课"},
                               {"startsAt", "2026-12-31T02:00:00Z"},
                               {"endsAt", "2026-12-31T02:45:00Z"},
                               {"timeZone", "Asia/Shanghai"}});
  const std::string path = studio() + "lessons/" + next["id"].get<std::string>() + "/held-board";
  for (const char* who : {"teacher", "student"}) {
    const Answer board = send(who, "GET", path);
    EXPECT_EQ(board.status, 404) << who;
    EXPECT_EQ(board.body.value("message", ""), "这节课还没有上过") << who;
  }
}

TEST_F(HeldLessonAccess, TheClientReadsTheBoardAsSavedOrSaysWhyNot) {
  auto client = *control::ControlClient::create(service.address());
  ASSERT_TRUE(control::dev_login(client, "student"));
  auto board = control::fetch_held_board(client, service.tenant(), lesson_id);
  ASSERT_TRUE(board) << board.error();
  EXPECT_EQ(board->session_id, session_id);
  EXPECT_EQ(board->document, ended);

  enrol_student("removed");
  EXPECT_EQ(control::fetch_held_board(client, service.tenant(), lesson_id).error(),
            "没有此操作权限");
  EXPECT_EQ(control::fetch_held_board(client, service.tenant(), "../recordings").error(),
            "请求路径无效");
}

}  // namespace
