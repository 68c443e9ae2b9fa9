#pragma once
// The rows of the members list: which members are listed, and one member's card with its
// removal or restore button.
#include <cstddef>
#include <vector>

#include "desktop/gui/gui.hpp"
#include "desktop/workspace/members/tasks.hpp"

namespace workspace::members {

class MembersView;

// Indices of the listed members, in list order: every member with `show_removed`, else only
// those whose status is exactly "active" (teachers included).
std::vector<std::size_t> listed_members(const std::vector<CourseMember>& members,
                                        bool show_removed);
// "老师" for a teacher (a removed one too), else "已移除" for a removed member, else "学生".
const char* member_badge(const CourseMember& member);
// Only a student has a button, and a removed one only while the account is available.
bool member_has_action(const CourseMember& member);

// One member's card. Its button, unless the view is busy, asks to confirm the change.
gui::Div member_row(const CourseMember& member, bool busy, gui::Context<MembersView>& cx);

}  // namespace workspace::members
