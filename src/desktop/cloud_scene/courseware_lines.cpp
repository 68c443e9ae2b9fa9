/*
 * Builds the short status texts for a courseware page, resets a page for reloading, and checks the
 * page number a page reports. courseware_status reads the board through the app and answers only
 * when the object has both a courseware page host and a control record; it then joins the operator
 * text with the literacy upload text. reload_courseware clears the control record before it asks
 * the board to reload the page.
 */
#include "desktop/cloud_scene/courseware_lines.hpp"

#include <fmt/format.h>

#include "core/scene/web_address.hpp"

namespace cloud_scene {

namespace {

// A value that is not a string reads as empty, so roles and ids can be compared without a type
// check.
std::string text_of(const Json& value, const char* key) {
  const Json& v = member(value, key);
  return v.is_string() ? v.get<std::string>() : std::string();
}

// "老师", "你", "学生 {n}" (students counted in list order from 1) or "学生".
std::string grantee_name(const Json& participants, const std::string& id, const std::string& own) {
  // `students` is a running count, and `place` keeps its value at the first match: in the list
  // teacher, A, B, the id of B gives place 2.
  std::size_t students = 0, place = 0;
  bool teacher = false;
  if (participants.is_array()) {
    for (const Json& p : participants) {
      const bool is_student = text_of(p, "role") == "student";
      if (is_student) ++students;
      if (text_of(p, "id") != id) continue;
      if (text_of(p, "role") == "teacher") teacher = true;
      if (is_student && place == 0) place = students;
    }
  }
  // The teacher test comes before the own id, so a teacher is never named "你".
  if (teacher) return "老师";
  if (id == own) return "你";
  // An id that is not a listed student leaves place at 0 and gets the plain word, as does the only
  // student of a class.
  if (place != 0 && students > 1) return "学生 " + std::to_string(place);
  return "学生";
}

}  // namespace

std::optional<std::pair<std::string, std::string>> courseware_status(const CloudScene& scene,
                                                                     const gui::App& app,
                                                                     const Uuid& object) {
  const scene::Board& board = app.read(scene.board);
  const auto host = board.embedded().page_hosts.find(object);
  if (host == board.embedded().page_hosts.end() || !host->second.courseware()) return std::nullopt;
  const auto record = scene.courseware.controls.find(object);
  if (record == scene.courseware.controls.end()) return std::nullopt;
  const auto editor = scene::web_address::editing_student(scene.courseware.participants);
  const std::string& own = scene.courseware.own_participant;
  std::string control;
  if (editor) {
    control = *editor == own
                  ? std::string("老师已授权你操作")
                  : grantee_name(scene.courseware.participants, *editor, own) + "已授权操作";
  } else if (!scene.teacher) {
    control = "跟随老师";
  }
  std::string literacy;
  if (scene.marks.literacy_active && scene.marks.literacy_courseware == object) {
    // One text wins: a notice hides both counts, and strokes still waiting hide the number already
    // stored.
    if (!scene.marks.notice.empty()) {
      literacy = scene.marks.notice;
    } else if (scene.marks.pending > 0) {
      literacy = fmt::format("{} 条识字记录待上传", scene.marks.pending);
    } else if (scene.marks.uploaded > 0) {
      literacy = fmt::format("识字记录已存 {} 条", scene.marks.uploaded);
    }
  }
  if (!literacy.empty()) control = control.empty() ? literacy : control + " · " + literacy;
  return std::pair{std::move(control), record->second.status};
}

void reload_courseware(CloudScene& scene, const Uuid& object, CloudScene::Cx& cx) {
  if (auto record = scene.courseware.controls.find(object);
      record != scene.courseware.controls.end()) {
    record->second.status.clear();
    record->second.connected = false;
    record->second.mismatches = 0;
  }
  // The board is asked even when the class has no control record for the object.
  cx.update(scene.board, [&](scene::Board& b, scene::Board::Cx& bcx) {
    b.media().reload_courseware_page(object, bcx);
  });
  cx.notify();
}

std::optional<std::uint64_t> courseware_page_number(const Json& data) {
  const Json& page = member(data, "page");
  // The unsigned test comes first because is_number_integer also accepts unsigned values, and
  // reading one above the signed 64-bit maximum as signed would turn it negative.
  if (page.is_number_unsigned()) {
    const auto n = page.get<std::uint64_t>();
    if (n >= 1) return n;
  } else if (page.is_number_integer()) {
    const auto n = page.get<std::int64_t>();
    if (n >= 1) return static_cast<std::uint64_t>(n);
  }
  return std::nullopt;
}

}  // namespace cloud_scene
