#pragma once
// The shared PDF reading scenario of the two-process media check: the teacher holds the PDF's
// control and scrolls it, the student shows the teacher's live reading position before it is
// committed, and both boards then settle on the committed one. A second round repeats it after
// the student was given the board and materials, which must not move the control.
#include <chrono>
#include <cstdint>
#include <expected>
#include <string>

#include "desktop/check_support/waits.hpp"
#include "desktop/gui/gui.hpp"
#include "desktop/product/class_view.hpp"

namespace product::check::pdf_view_live_check {

using Room = gui::Entity<ClassView>;

inline constexpr const char* kPdfViewLiveLine =
    "CLASSROOM_PDF_VIEW_LIVE_OK teacher_leads=true authorized_student_follows=true "
    "render_before_commit=true durable_handoff=true capture=false";
inline constexpr int kScrollSteps = 60;

// What one poll reads of the shared PDF view: its control epoch and committed revision, whether
// this participant holds the control, whether the board shows a peer's live position that is
// not the committed one, whether it shows exactly the committed one, and how many of the peer's
// live positions the room applied so far.
struct ViewState {
  std::uint64_t control_epoch = 0;
  std::uint64_t revision = 0;
  bool local_control = false;
  bool live_preview = false;
  bool in_sync = false;
  std::uint64_t live_updates = 0;
  friend bool operator==(const ViewState&, const ViewState&) = default;
};

// The first control of the class (epoch 1), held by the teacher alone, the board on the
// committed position; the second round only once it has lasted two whole seconds.
bool leads(const ViewState& s, bool teacher, int round, std::chrono::milliseconds round_age);
std::string not_leading_sentence(int round, const ViewState& last, const std::string& described);

// The student's watch over the scroll: the teacher's live position shown while the committed
// revision is still the one read before the scroll.
struct RenderWatch {
  std::uint64_t baseline = 0;
  bool rendered = false;
  void observe(const ViewState& s);
};

// After the scroll: the committed revision moved past the baseline, no live position is left,
// the board shows the committed one and the control stayed where it was.
bool handed_off(const ViewState& s, bool teacher, std::uint64_t baseline);

// The board has caught up with the class and the shared view lists exactly one PDF.
std::expected<bool, std::string> hydrated(gui::App& app, gui::AnyWindowHandle window,
                                          const Room& room);
std::expected<ViewState, std::string> lead_state(gui::App& app, gui::AnyWindowHandle window,
                                                 const Room& room);
// One wheel step of (0, -4) on the first PDF (nothing where this side may not write), then
// the state.
std::expected<ViewState, std::string> drag_step(gui::App& app, gui::AnyWindowHandle window,
                                                const Room& room);
std::expected<std::string, std::string> describe(gui::App& app, gui::AnyWindowHandle window,
                                                 const Room& room);

gui::Task<void> run(gui::App& app, check_support::Waits& waits, gui::AnyWindowHandle window,
                    Room room, std::string role);

}  // namespace product::check::pdf_view_live_check
