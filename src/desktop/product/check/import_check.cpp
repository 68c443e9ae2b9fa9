/*
 * Reports the finished import, then asks the service where the imported items were filed and fails
 * unless all of them are under review. The client and the studio and course ids are taken from the
 * root first, the stages are fetched in a background task, and the answer is judged back on the
 * foreground.
 */
#include "desktop/product/check/import_check.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <utility>

#include "desktop/check_support/failure.hpp"
#include "desktop/check_support/lines.hpp"
#include "desktop/product/check/fixtures.hpp"
#include "desktop/product/check/in_window.hpp"
#include "desktop/product/check/student_room_steps.hpp"

namespace product::check {

namespace {

using check_support::caught;
using check_support::fail;
using check_support::thrown_again;
using model::preparation::LessonStage;

using check_support::ok;

using check_support::write_result;

// What the background job needs, held by value so that the job reaches for neither the root nor
// the window.
struct Library {
  control::ControlClient client;
  std::string studio, course;
};

}  // namespace

// The number reported is one more than the counter: a counter of 1 gives files=2.
std::string import_ui_line(std::uint64_t import_counter) {
  return fmt::format(
      "IMPORT_UI_OK upload=true course_preparation=true insert=true student_download=true "
      "files={}",
      import_counter + 1);
}

std::string stage_import_line(std::size_t files) {
  return fmt::format("STAGE_IMPORT_OK step=review files={}", files);
}

std::optional<std::string> imports_outside_review(const std::vector<LessonStage>& stages) {
  // An empty list needs its own test, since all_of is true for it; it then fails with empty
  // brackets. A single item under another stage is enough to fail, and the sentence lists the
  // stages in the order received.
  if (!stages.empty() &&
      std::ranges::all_of(stages, [](LessonStage s) { return s == LessonStage::review; }))
    return std::nullopt;
  std::vector<std::string_view> words;
  for (const LessonStage s : stages) words.push_back(model::preparation::word(s));
  return fmt::format("what the class was sent in 温故 went in [{}]", fmt::join(words, ", "));
}

gui::Task<void> run_import_check(gui::App& app, gui::AnyWindowHandle window,
                                 gui::Entity<ProductRoot> root, check_support::Waits& waits,
                                 std::uint64_t import_counter) {
  return app.foreground().spawn(
      [&app, window, root = std::move(root), &waits, import_counter]() -> gui::Task<void> {
        write_result(import_ui_line(import_counter), waits);
        const StudentJoin join = ok(student_join(app, window, root));
        const auto client = ok(in_window<control::ControlClient>(
            app, window, root, [](ProductRoot& r, gui::Window&, ProductRoot::Cx&) {
              if (!r.client) throw Failed{std::string(check_support::kNoneUnwrapped)};
              return *r.client;
            }));
        Library library{client, join.studio, join.course};
        // Made before it is awaited: a capturing temporary in the awaited expression is unsafe.
        auto job = app.background().spawn([library = std::move(library)] {
          // A failure in the job is caught here as a value and thrown again after the await, so it
          // surfaces in the foreground task.
          return caught(
              [&] { return imported_item_stages(library.client, library.studio, library.course); });
        });
        const auto stages = thrown_again(co_await job);
        if (const auto wrong = imports_outside_review(stages)) fail(*wrong);
        write_result(stage_import_line(stages.size()), waits);
      });
}

}  // namespace product::check
