#pragma once
// The students page of one sign-in: the studio's roster in its slot with the loads behind it,
// the table's settings, the search input and the measured row heights. The window makes a new
// page whenever the signed-in user or the studio changes, so that a load still running for the
// old sign-in answers a page that is gone.
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>

#include "core/control/control_client.hpp"
#include "core/model/service/roster.hpp"
#include "desktop/gui/gui.hpp"
#include "desktop/product/students/load_slot.hpp"
#include "desktop/product/students/settings.hpp"
#include "desktop/product/students/table.hpp"
#include "desktop/workspace/input/text_input.hpp"

namespace product::students {

class StudentsPage {
 public:
  using Cx = gui::Context<StudentsPage>;

  // The page of `key` ("{user}/{studio}", empty while signed out).
  static StudentsPage make(std::string key, Cx& cx);

  // Starts a roster load of the studio; only the newest load's answer is stored.
  void load(control::ControlClient client, std::string studio, std::int64_t since, Cx& cx);
  void apply(std::uint64_t generation, std::expected<model::service::Roster, std::string> result,
             Cx& cx);
  // None while loading or while the roster is not this page's; else the roster or its failure.
  std::optional<LoadSlot<model::service::Roster>::Shown> roster() const;
  const std::string& key() const { return key_; }

  LoadSlot<model::service::Roster> roster_slot;
  StudentFilter filter = StudentFilter::All;
  StudentSort sort = StudentSort::NextLesson;
  StudentsMenu menu = StudentsMenu::Closed;
  std::optional<std::string> course_id;  // none: every course
  mutable FoldedNames name_folds;        // a memo of the roster shown, for the search
  gui::Entity<workspace::input::TextInput> search_input;
  // Heights of the table's rows and the attention entries measured so far.
  std::shared_ptr<gui::ListHeights> row_heights = std::make_shared<gui::ListHeights>(76);
  std::shared_ptr<gui::ListHeights> alert_heights = std::make_shared<gui::ListHeights>(64);

 private:
  std::string key_;
  gui::Subscription search_observation_;
};

}  // namespace product::students
