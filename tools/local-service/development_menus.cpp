/*
 * Picks one of two menu texts by role, parses it and returns the document. Nothing is cached, so
 * each caller gets a menu of its own to change.
 */
#include "development_menus.hpp"

namespace local_service {
namespace {

// Parsed only at run time: a stray comma in here still compiles and makes development_menu throw.
// This "role" is returned as it stands, so it must stay equal to the role that selects this text.
constexpr const char* kStudent = R"json({"version": 1, "role": "student", "items": [
 {"id": "lessons", "title": {"zh": "课程", "en": "Lessons"}, "icon": "calendar", "section": "main", "target": {"kind": "native", "page": "lessons"}},
 {"id": "homework", "title": {"zh": "作业", "en": "Homework"}, "icon": "homework", "section": "main", "target": {"kind": "native", "page": "homework"}},
 {"id": "record", "title": {"zh": "学习档案", "en": "Learning record"}, "icon": "chart", "section": "main", "target": {"kind": "native", "page": "record"}},
 {"id": "freeboard", "title": {"zh": "自由白板", "en": "Whiteboard"}, "icon": "screen", "section": "more", "target": {"kind": "native", "page": "freeboard"}}
]})json";

// Serves every role but "student", so its "role" is overwritten with the one asked for. In both
// menus an item's "page" repeats its "id".
constexpr const char* kTeacher = R"json({"version": 1, "role": "teacher", "items": [
 {"id": "home", "title": {"zh": "首页", "en": "Home"}, "icon": "home", "section": "main", "target": {"kind": "native", "page": "home"}},
 {"id": "courses", "title": {"zh": "我的课程", "en": "My courses"}, "icon": "people", "section": "main", "target": {"kind": "native", "page": "courses"}},
 {"id": "students", "title": {"zh": "我的学生", "en": "My students"}, "icon": "student", "section": "main", "target": {"kind": "native", "page": "students"}},
 {"id": "schedule", "title": {"zh": "课程表", "en": "Schedule"}, "icon": "calendar", "section": "main", "target": {"kind": "native", "page": "schedule"}},
 {"id": "preparations", "title": {"zh": "备课空间", "en": "Lesson prep"}, "icon": "book", "section": "main", "target": {"kind": "native", "page": "preparations"}},
 {"id": "materials", "title": {"zh": "素材库", "en": "Materials"}, "icon": "folder", "section": "main", "target": {"kind": "native", "page": "materials"}},
 {"id": "quick-class", "title": {"zh": "快速上课", "en": "Quick class"}, "icon": "camera", "section": "more", "target": {"kind": "native", "page": "quick-class"}},
 {"id": "freeboard", "title": {"zh": "自由白板", "en": "Whiteboard"}, "icon": "screen", "section": "more", "target": {"kind": "native", "page": "freeboard"}},
 {"id": "account", "title": {"zh": "账号设置", "en": "Account"}, "icon": "settings", "section": "more", "target": {"kind": "native", "page": "account"}}
]})json";

}  // namespace

// An unknown or empty role is not refused: it gets the teacher's items.
nlohmann::ordered_json development_menu(std::string_view role) {
  nlohmann::ordered_json menu =
      nlohmann::ordered_json::parse(role == "student" ? kStudent : kTeacher);
  // Assigning to an existing key keeps its place, so the order stays version, role, items. Asked
  // for "admin", the menu says "admin" over the teacher's nine items.
  if (role != "student") menu["role"] = std::string(role);
  return menu;
}

}  // namespace local_service
