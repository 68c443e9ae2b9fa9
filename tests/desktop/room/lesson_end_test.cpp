// The end of a recorded class reaches everyone through the local service: the lesson reads held
// in both users' lists, no one opens a second class of it, the recording is listed under the
// lesson and opens as the teacher's own file, and the student's record holds the class attended
// with a link that serves that file.
#include <algorithm>
#include <filesystem>

#include "core/control/recordings/store.hpp"
#include "core/control/study/study.hpp"
#include "desktop/native/media_file.hpp"
#include "desktop/product/lesson_row.hpp"
#include "desktop/product/recording_opener.hpp"
#include "desktop/room_checks/recording_download.hpp"
#include "ended_lesson.hpp"

namespace room::testing {
namespace {

TEST_F(EndedLesson, TheEndReachesBothSidesAndTheRecordingPlaysFromItsLesson) {
  ASSERT_NO_FATAL_FAILURE(student_in_step());
  for (Side* side : {&teacher, &student}) {
    const auto before = listed(*side);
    ASSERT_TRUE(before);
    EXPECT_EQ(before->status, "scheduled") << "held before the class ended";
  }
  const std::filesystem::path mp4 = record_then_end();
  ASSERT_FALSE(HasFailure());

  // Both users' lists read the lesson held, and its row offers replay and no way in.
  for (Side* side : {&teacher, &student}) {
    std::optional<control::Lesson> after;
    ASSERT_TRUE(until([&] {
      after = listed(*side);
      return after && after->status == "ended";
    })) << (after ? after->status : "not listed");
    EXPECT_STREQ(product::schedule::lesson_state_text(*after), "已下课");
    EXPECT_TRUE(product::schedule::lesson_started(*after, 0));
  }
  // Neither a student nor the teacher opens a second, empty class over it.
  const auto student_entry = enter_again(student, false);
  EXPECT_FALSE(student_entry) << "the student entered an ended lesson";
  const auto teacher_entry = enter_again(teacher, true);
  ASSERT_FALSE(teacher_entry) << "the teacher opened a new class of an ended lesson";
  EXPECT_NE(teacher_entry.error().find("这节课已经下课"), std::string::npos)
      << teacher_entry.error();

  // The recording, once uploaded whole, is listed under its lesson and opens as the class's file.
  const auto record =
      control::recordings::read_record(std::filesystem::path(mp4).replace_extension("json"));
  ASSERT_TRUE(record && (*record)["recordingId"].is_string());
  const std::string id = (*record)["recordingId"];
  std::vector<Json> listed_recordings;
  ASSERT_TRUE(until([&] {
    auto list = control::recordings::list_lesson_recordings(*teacher.client, lesson.tenant,
                                                            lesson.lesson_id);
    if (list) listed_recordings = std::move(*list);
    return listed_recordings.size() == 1;
  })) << service.recordings().dump();
  EXPECT_EQ(listed_recordings[0]["recordingId"], id);
  EXPECT_EQ(listed_recordings[0]["startedAt"], (*record)["startedAt"]);
  EXPECT_EQ(listed_recordings[0]["endedAt"], (*record)["endedAt"]);
  const auto playable = product::playable_local_recording(folder, id);
  ASSERT_TRUE(playable) << "the listed recording is not the teacher's file";
  EXPECT_EQ(*playable, std::filesystem::canonical(mp4));
  EXPECT_GT(native::media_probe(playable->string()).value("videoFrames", 0), 0);

  // The student's record holds the class, attended, with its one recording.
  const std::string student_id = v(student).state.participant["id"];
  auto profile = control::study::load_student(*teacher.client, lesson.tenant, student_id, 0);
  ASSERT_TRUE(profile) << profile.error();
  const auto held =
      std::ranges::find(profile->lessons, lesson.lesson_id, &model::service::HeldClass::lesson_id);
  ASSERT_NE(held, profile->lessons.end()) << "the class is not among the student's lessons";
  EXPECT_TRUE(held->attended);
  EXPECT_EQ(held->course_id, lesson.course_id);
  EXPECT_EQ(held->session_id, v(teacher).state.session()["id"]);
  ASSERT_TRUE(held->ended_at);
  EXPECT_LE(held->started_at, *held->ended_at);
  ASSERT_EQ(held->recordings.size(), 1u);
  EXPECT_EQ(held->recordings[0].recording_id, id);
  // Its link is the store's, signed for anyone who holds it: it serves the teacher's file whole.
  ASSERT_TRUE(held->recordings[0].url) << "the record offers nothing to play";
  const std::string link = *held->recordings[0].url;
  ASSERT_TRUE(room_checks::recording_check::fetchable_link(teacher.client->base_address(), link))
      << link;
  const auto fetched = room_checks::recording_check::compare_with_link(link, mp4);
  ASSERT_TRUE(fetched) << link;
  EXPECT_TRUE(fetched->same) << fetched->downloaded << " bytes fetched of " << fetched->local;
}

}  // namespace
}  // namespace room::testing
