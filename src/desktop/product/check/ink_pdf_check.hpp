#pragma once
// The ink-on-PDF scenario of the two-process media check, run inside the live ink scenario once
// both strokes lie on the shared PDF: a peer's stroke in progress shows attached to the PDF; a
// page turn while both draw closes the strokes and hides them with their page, and turning back
// shows them again; then, while the student draws, the teacher moves the PDF (the stroke is
// kept), deletes it (the stroke is cancelled) and withdraws the student's board (cancelled too).
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>

#include "core/base/json.hpp"
#include "desktop/check_support/waits.hpp"
#include "desktop/gui/gui.hpp"
#include "desktop/product/class_view.hpp"
#include "desktop/room/board_hooks.hpp"

namespace product::check::ink_pdf_check {

using Room = gui::Entity<ClassView>;
using room::ink_live::InkSummary;

// The start of its result line, as the chain names a scenario's (the bench's mark).
inline constexpr const char* kInkPdfLineStart = "CLASSROOM_INK_PDF_OK";
inline constexpr const char* kInkPdfLine =
    "CLASSROOM_INK_PDF_OK attached_preview=true page_turn_while_drawing=true stable_page=true "
    "restored=true move_while_drawing=true delete_cancels=true revoke_cancels=true";

// A change the teacher makes while the student's pen is down, and the strokes it leaves.
struct PdfStep {
  const char* name;
  std::uint64_t expected;
};
std::span<const PdfStep> pdf_steps();

enum class TeacherAction { move_pdf, delete_pdf, revoke_board };
// By the step's name compared as bytes: "moved" drags, "deleted" deletes, any other withdraws.
TeacherAction teacher_action_of(std::string_view name);

// The two strokes of the live ink scenario, both on the shown page, no pen down.
bool starts_with_both_strokes(const InkSummary& s);
// The four strokes back on the shown page, no pen down (the board's catch-up read apart).
bool strokes_back(const InkSummary& s);
// The board after a step, before its catch-up is read: no pen down, exactly the expected strokes
// all shown, no preview left.
bool board_converged(const InkSummary& s, std::uint64_t previews, std::uint64_t expected);
// The student's own record says its board was withdrawn: "canWriteBoard" the boolean false. A
// record without the key, or with another value, says nothing.
bool board_withdrawn(const base::json::Json& participant);

std::expected<InkSummary, std::string> page_summary(gui::App& app, gui::AnyWindowHandle window,
                                                    const Room& room);
// Pen down at the stroke's origin and one move; the pen stays down.
std::expected<void, std::string> start_stroke(gui::App& app, gui::AnyWindowHandle window,
                                              const Room& room);
std::expected<bool, std::string> strokes_restored(gui::App& app, gui::AnyWindowHandle window,
                                                  const Room& room);
std::expected<bool, std::string> student_preview_shown(gui::App& app, gui::AnyWindowHandle window,
                                                       const Room& room);
std::expected<void, std::string> teacher_action(gui::App& app, gui::AnyWindowHandle window,
                                                const Room& room, std::string_view name);
std::expected<bool, std::string> converged_after(gui::App& app, gui::AnyWindowHandle window,
                                                 const Room& room, const PdfStep& step,
                                                 bool teacher);

gui::Task<void> run(gui::App& app, check_support::Waits& waits, gui::AnyWindowHandle window,
                    Room room, bool teacher);

}  // namespace product::check::ink_pdf_check
