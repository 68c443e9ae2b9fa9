// The end of a recorded class as each user's own product window shows it, with no reload asked
// for: the teacher's course page reads the lesson held and plays the teacher's copy; the
// student's course page closes the lesson, lists the class held, and its "回放" plays the
// teacher's upload through the store's signed link, as the lesson's list does.
#include <algorithm>

#include "core/control/recordings/store.hpp"
#include "course_pages.hpp"
#include "desktop/room_checks/recording_download.hpp"

namespace room::testing {
namespace {

class CoursePagesAfterTheEnd : public CoursePages {
 protected:
  // The service lists the recording under its lesson once the teacher's upload is whole.
  void recording_listed() {
    ASSERT_TRUE(until([&] {
      auto list = control::recordings::list_lesson_recordings(*teacher.client, lesson.tenant,
                                                              lesson.lesson_id);
      return list && list->size() == 1;
    })) << service.recordings().dump();
  }
  // The one thing the window handed on: the store's link, serving the teacher's file whole.
  void played_from_link(ProductSide& side, const std::filesystem::path& mp4) {
    ASSERT_TRUE(until([&] { return !side.handed.empty(); })) << r(side).status;
    ASSERT_EQ(side.handed.size(), 1u) << side.handed.back();
    ASSERT_EQ(side.handed[0].rfind("address ", 0), 0u)
        << "not the store's link: " << side.handed[0];
    const std::string link = side.handed[0].substr(8);
    EXPECT_NE(link.find("/store/recordings/"), std::string::npos) << link;
    const auto fetched = room_checks::recording_check::compare_with_link(link, mp4);
    ASSERT_TRUE(fetched) << link;
    EXPECT_TRUE(fetched->same) << fetched->downloaded << " bytes fetched of " << fetched->local;
    side.handed.clear();
  }
};

TEST_F(CoursePagesAfterTheEnd, BothCoursePagesFollowTheEndAndPlayTheRecording) {
  ASSERT_NO_FATAL_FAILURE(student_in_step());
  ASSERT_NO_FATAL_FAILURE(open_course_page(teacher_pages, "teacher"));
  ASSERT_NO_FATAL_FAILURE(open_course_page(student_pages, "student"));
  const std::string teachers_entry = "enter-" + lesson.lesson_id;
  ASSERT_TRUE(until([&] {
    return window_has(teacher_pages, teachers_entry) &&
           window_has(student_pages, "family-course-enter");
  })) << window_dump(teacher_pages)
      << window_dump(student_pages);
  EXPECT_TRUE(window_shows(student_pages, "这门课还没有上过。"));

  const std::filesystem::path mp4 = record_then_end();
  ASSERT_FALSE(HasFailure());
  ASSERT_NO_FATAL_FAILURE(recording_listed());
  // Each window's own refresh closes the lesson; the student's brings the class held.
  const std::string held =
      "family-held-replay-" + v(teacher).state.session()["id"].get<std::string>();
  ASSERT_TRUE(until([&] {
    return !window_has(teacher_pages, teachers_entry) &&
           window_shows(teacher_pages, "\u3000已下课") &&
           !window_has(student_pages, "family-course-enter") &&
           window_shows(student_pages, "这门课暂时没有排课。") && window_has(student_pages, held);
  })) << window_dump(teacher_pages)
      << window_dump(student_pages);
  EXPECT_FALSE(window_shows(student_pages, "这门课还没有上过。"));
  shoot_window(teacher_pages, "teacher-course-page");
  shoot_window(student_pages, "student-course-page");

  // The student plays the upload, from the held class and from the lesson's list alike.
  ASSERT_TRUE(student_pages.driver->click(gui::ElementId(held)));
  ASSERT_NO_FATAL_FAILURE(played_from_link(student_pages, mp4));
  student_pages.root.update(app, [&](ProductRoot& root, ProductRoot::Cx& cx) {
    root.open_lesson_recordings(lesson.lesson_id, cx);
  });
  ASSERT_NO_FATAL_FAILURE(played_from_link(student_pages, mp4));
  EXPECT_FALSE(r(student_pages).status_is_error) << r(student_pages).status;

  // The teacher's "回放" plays the teacher's own copy, from the folder the class recorded into.
  ::setenv("WEXA_RECORDING_DIR", folder.c_str(), 1);
  const bool clicked = teacher_pages.driver->click(gui::ElementId("replay-" + lesson.lesson_id));
  const bool handed = until([&] { return !teacher_pages.handed.empty(); });
  ::unsetenv("WEXA_RECORDING_DIR");
  ASSERT_TRUE(clicked && handed) << r(teacher_pages).status;
  EXPECT_EQ(teacher_pages.handed,
            std::vector<std::string>{"file " + std::filesystem::canonical(mp4).string()});
  EXPECT_FALSE(window_shows(teacher_pages, "这节课还没有录像")) << window_dump(teacher_pages);
}

}  // namespace
}  // namespace room::testing
