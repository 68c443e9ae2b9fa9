#pragma once
// One student's record as a page of one sign-in: the profile in its slot with the loads behind
// it, the tab shown and the measured heights of its lists. The teacher's Student route and the
// student's own pages read it. The window makes a new page whenever the signed-in user or the
// studio changes, so that a load still running for the old sign-in answers a page that is gone.
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/control/control_client.hpp"
#include "core/model/service/profile.hpp"
#include "desktop/gui/gui.hpp"
#include "desktop/product/students/load_slot.hpp"

namespace product::student {

class RecordPage {
 public:
  using Cx = gui::Context<RecordPage>;
  using Shown = students::LoadSlot<model::service::Profile>::Shown;

  // The page of `key` ("{user}/{studio}", empty while signed out).
  static RecordPage make(std::string key);

  // Starts a profile load of the student; only the newest load's answer is stored.
  void load(control::ControlClient client, std::string studio, std::string student_id,
            std::int64_t since, Cx& cx);
  void apply(std::uint64_t generation, std::string_view student_id,
             std::expected<model::service::Profile, std::string> result, Cx& cx);
  // None while loading or while the slot holds another student; else the profile or its failure.
  std::optional<Shown> profile_of(std::string_view student_id) const;
  // "{user}/{studio}/{student}"; empty while signed out.
  std::string profile_key(std::string_view student_id) const;
  const std::string& key() const { return key_; }

  students::LoadSlot<model::service::Profile> profile_slot;
  std::uint8_t tab = 0;  // of the Student route's page, 0 to 5
  // Heights of the record's lesson and homework rows measured so far.
  std::shared_ptr<gui::ListHeights> lesson_heights = std::make_shared<gui::ListHeights>(50);
  std::shared_ptr<gui::ListHeights> homework_heights = std::make_shared<gui::ListHeights>(64);

 private:
  std::string key_;
};

}  // namespace product::student
