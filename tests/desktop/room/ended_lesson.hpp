#pragma once
// A recorded class of the room harness that the teacher ends.
#include <filesystem>

#include "core/control/account_data.hpp"
#include "desktop/native/media_file.hpp"
#include "recorded_class.hpp"

namespace room::testing {

class EndedLesson : public RecordedClass {
 protected:
  // The lesson as this side's account lists it.
  std::optional<control::Lesson> listed(const Side& side) {
    auto data = control::load_account_data(*side.client, lesson.tenant);
    if (!data) return std::nullopt;
    for (const auto& l : data->lessons)
      if (l.id == lesson.lesson_id) return l;
    return std::nullopt;
  }
  std::expected<control::room::RoomClient, std::string> enter_again(Side& side, bool opens) {
    return control::room::RoomClient::join(
        live.open, *side.client,
        {lesson.tenant, lesson.lesson_id, opens, base::Uuid::new_v4().to_string(), false, false});
  }

  // The teacher records until the recorder has pictures, then ends the class; both views ended.
  // The recording's file.
  std::filesystem::path record_then_end() {
    teacher.view.update(app, [](RoomView& r, RoomView::Cx& cx) {
      r.send_room_command("recording.set", Json{{"recording", true}}, cx);
    });
    EXPECT_TRUE(until([&] { return v(teacher).recording.file.has_value(); }))
        << v(teacher).recording.notice;
    if (!v(teacher).recording.file) return {};
    const std::filesystem::path mp4 = *v(teacher).recording.file;
    EXPECT_TRUE(until([&] { return native::recording_status().value("frames", 0) >= 10; }));
    teacher.view.update(app, [](RoomView& r, RoomView::Cx& cx) { r.end_class(cx); });
    EXPECT_TRUE(until([&] { return v(teacher).state.is_ended() && v(student).state.is_ended(); }));
    return mp4;
  }
};

}  // namespace room::testing
