#pragma once
// The family check's steps, in the order they run, over one harness and the state they hand on.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/model/service/profile.hpp"
#include "desktop/product/family_check/harness.hpp"
#include "desktop/product/family_check/plan.hpp"
#include "desktop/product/family_check/rows.hpp"

namespace product::family_check {

struct ProfileSummary {
  std::string name;
  std::size_t courses = 0;
  std::vector<HeldClass> held;
  std::vector<Homework> homework;
  bool file = false;
  bool literacy = false;
};

class Steps {
 public:
  explicit Steps(Harness& harness) : h_(harness) {}

  gui::Task<void> all();

  // The student's side.
  gui::Task<void> student_sign_in();
  gui::Task<void> student_menu();
  gui::Task<void> profile();
  gui::Task<void> lessons();
  gui::Task<void> replay_parts();
  gui::Task<void> one_course();
  gui::Task<void> schedule();
  gui::Task<void> homework();
  gui::Task<void> record();
  gui::Task<void> personal();
  gui::Task<void> website();
  gui::Task<void> narrow();
  gui::Task<void> empty_states();
  gui::Task<void> menu_watch();
  // The teacher's side and the end.
  gui::Task<void> teacher();

 private:
  // One update that opens a student page: no lesson row selected, the route, the own study
  // data reloaded, a redraw.
  void open_page(ProductRoute::Page page);
  // One update that writes the page directly (and the record tab), reloading nothing.
  void show_page(ProductRoute::Page page, std::optional<std::uint8_t> record_tab = std::nullopt);

  Harness& h_;
  const Condition loaded_ = own_profile_loaded;
  bool menu_configured_ = false;
  Rows student_rows_;
  ProfileSummary summary_;
  ReplayChoice replay_;
};

}  // namespace product::family_check
