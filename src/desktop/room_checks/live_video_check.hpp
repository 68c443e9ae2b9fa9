#pragma once
// The live video scenario of the two-process media check: the call's pictures sit on the shared
// board as windows. The teacher's own picture is first on the right; a picture the teacher puts
// on the board is listed at once; the teacher's move and resize reaches the student, who can
// neither move, delete nor insert one; a shared board rebuilt from the room's state shows the
// same layout; two views of one participant paint one frame image; after every step both sides
// agree on the layout text, and frames keep arriving once views were deleted.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "core/control/scene_replica/replica.hpp"
#include "core/scene/object.hpp"
#include "desktop/call_session/media_session.hpp"
#include "desktop/check_support/waits.hpp"
#include "desktop/gui/gui.hpp"
#include "desktop/room/room_view.hpp"

namespace room_checks::live_video_check {

using control::scene_replica::ListedObject;
using Room = gui::Entity<room::RoomView>;

// (listed objects, call pictures the shared board knows); none while the board has not settled.
using Arrangement = std::optional<std::pair<std::size_t, std::size_t>>;
// At least two call pictures, each listed.
bool arranged(const Arrangement& reading);
std::string arrangement_text(const Arrangement& reading);

// Every listed object with all its fields in order, floats in their shortest round-trip form:
// equal listings give equal texts, different listings different ones.
std::string layout_text(std::span<const ListedObject> listed);
// Some object placed exactly at x 100, y 120, 400 by 300: the teacher's move of step 2.
bool holds_moved_picture(std::span<const ListedObject> listed);
// Views of one participant must hold the very same image object; fails otherwise.
using FramedView = std::pair<call_session::FrameKey, gui::Image>;
void require_shared_frames(std::span<const FramedView> views);
// The teacher's picture within half a unit of slot 0 in x, y and width; fails otherwise.
void require_in_slot(const scene::Rect& frame, const scene::Rect& slot);
// The board's call windows unchanged by a student's attempt; fails otherwise.
void require_same_windows(std::span<const scene::SceneWindow> now,
                          std::span<const scene::SceneWindow> before);

// The objects expected after each step, from the base count.
std::size_t expected_count(std::size_t base, std::uint32_t step);

inline constexpr std::uint32_t kSteps = 7;
inline constexpr const char* kLiveVideoLine =
    "CLASSROOM_LIVE_VIDEO_OK immediate_insert=true shared_transform=true student_readonly=true "
    "restored=true shared_texture=true delete_keeps_call=true capture=false";

gui::Task<void> run(gui::App& app, check_support::Waits& waits, gui::AnyWindowHandle window,
                    Room room, std::string role);

}  // namespace room_checks::live_video_check
