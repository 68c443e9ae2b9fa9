#pragma once
// The product check's steps around the check course beyond the class: its members view, the
// lesson another client schedules three hours after the schedule form's, the check lesson found
// again, a second entry while a class has a window of its own, and the open class's handle.
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <utility>

#include "core/base/json.hpp"
#include "desktop/gui/gui.hpp"
#include "desktop/product/class_view.hpp"
#include "desktop/product/product_root.hpp"

namespace product::check {

inline constexpr const char* kElsewhereLessonTitle = "别处新排的课";
inline constexpr std::int64_t kElsewhereShiftSeconds = 10800;

// An RFC 3339 time `seconds` later, written in its own UTC offset; "date out of range" past the
// four-digit years, the unwrap failure for a text that does not read.
std::expected<std::string, std::string> shifted_keeping_offset(std::string_view text,
                                                               std::int64_t seconds);

std::expected<gui::Entity<workspace::members::MembersView>, std::string> open_check_course_members(
    gui::App& app, gui::AnyWindowHandle window, const gui::Entity<ProductRoot>& root,
    const std::string& course_id);
// Closes any shown class; the studio id and the lesson body another client is to post.
std::expected<std::pair<std::string, base::json::Json>, std::string> lesson_from_elsewhere(
    gui::App& app, gui::AnyWindowHandle window, const gui::Entity<ProductRoot>& root);
std::expected<control::Lesson, std::string> find_check_lesson(gui::App& app,
                                                              gui::AnyWindowHandle window,
                                                              const gui::Entity<ProductRoot>& root);
// Enters the first loaded lesson as its teacher; with a class window open, only raises it.
std::expected<void, std::string> enter_first_lesson(gui::App& app, gui::AnyWindowHandle window,
                                                    const gui::Entity<ProductRoot>& root);
std::expected<gui::Entity<ClassView>, std::string> classroom_handle(
    gui::App& app, gui::AnyWindowHandle window, const gui::Entity<ProductRoot>& root);

inline constexpr const char* kMediaCheckRoomTitle = "课堂媒体验收";
// The media check's joined room shown in the product window as a class of the course that
// "WEXA_MEDIA_COURSE" names, over a media session of its own; a class shown before is dropped.
std::expected<gui::Entity<ClassView>, std::string> open_media_check_room(
    gui::App& app, gui::AnyWindowHandle window, control::room::RoomClient joined,
    const gui::Entity<ProductRoot>& root);

}  // namespace product::check
