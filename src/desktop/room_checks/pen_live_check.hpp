#pragma once
// The pen live scenario of the two-process media check: each side sees where the other's pen,
// eraser or select arrow is, with the label the sender's participant record gives, before
// anything is drawn; the student's pointer shows once the teacher granted the board; a teacher's
// eraser pass is seen cutting a stroke before it is committed, and then both boards hold the same
// two ends. The observer of each pointer step writes "pen-{step}" for its actor.
#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/scene/model.hpp"
#include "desktop/check_support/waits.hpp"
#include "desktop/gui/gui.hpp"
#include "desktop/room/room_view.hpp"
#include "desktop/scene/live/previews.hpp"

namespace room_checks::pen_live_check {

using Room = gui::Entity<room::RoomView>;
using scene::Id;
using scene::live::RemotePointer;

// One row of the pointer phase: who draws, where its pointer is (none: it leaves), which tool.
struct PenStep {
  const char* role;
  std::optional<scene::Vec2> point;
  scene::Tool tool;
};
const std::vector<PenStep>& pen_steps();

inline constexpr std::string_view kTeacherLabel = "老师";
inline constexpr std::string_view kStudentLabel = "学生";

// Whether the observer sees the step: with a point, a live pointer packet has arrived and the one
// pointer on the board has the actor's label, tool flags and position within 0.01 board units;
// without one, no pointer is left.
bool pointer_seen(const PenStep& step, std::uint64_t packets,
                  const std::vector<RemotePointer>& pointers);
// The pointers as the failure shows them.
std::string pointers_text(const std::vector<RemotePointer>& pointers);

// The ids of the ink objects, in drawing order.
std::vector<Id> ink_ids(const scene::ObjectList& objects);
// The peer's eraser pass shows with points while the stroke it cuts is still the only ink.
bool erase_seen_live(const scene::live::Previews& previews, const scene::ObjectList& objects,
                     const Id& stroke);
// Two ink objects, neither of them the stroke that was cut.
bool both_ends(const std::vector<Id>& ink, const Id& stroke);

// What the scenario keeps of the current pointer step.
struct StepState {
  int number = 0;
  bool own = false;
  bool acted = false;
  gui::TimePoint started;
};

// The actor's action once (it waits for its "canWriteBoard"), a forced frame, the call's phase
// ("the pen stopped RTC"); the actor then looks for the observer's "pen-{n}", the observer
// compares the board's pointers (failing 15 s after the step began).
std::expected<bool, std::string> probe_pointer_step(gui::App& app, gui::AnyWindowHandle window,
                                                    const Room& room, StepState& state,
                                                    const std::filesystem::path& folder,
                                                    const std::string& role);
// The teacher gives the first present student the board and the materials ("operation").
std::expected<void, std::string> grant_operation(gui::App& app, gui::AnyWindowHandle window,
                                                 const Room& room);

inline constexpr const char* kPenLiveLine =
    "CLASSROOM_PEN_LIVE_OK teacher_seen=true follows=true put_down=true student_seen=true "
    "leaves=true eraser_seen=true arrow_seen=true erase_live=true erase_synced=true";

// The scenario; `role` is the checked role text, which names its barrier files.
gui::Task<void> run(gui::App& app, check_support::Waits& waits, gui::AnyWindowHandle window,
                    Room room, std::string role);

}  // namespace room_checks::pen_live_check
