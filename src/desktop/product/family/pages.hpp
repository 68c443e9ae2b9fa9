#pragma once
// The student's own pages of one sign-in: the homework page's tab and its selected homework, and
// the record page's tab. The window makes them anew whenever the signed-in user or the studio
// changes, as it does the roster and record pages.
#include <cstdint>
#include <optional>
#include <string>

#include "desktop/gui/gui.hpp"

namespace product::family {

class FamilyPages {
 public:
  using Cx = gui::Context<FamilyPages>;

  // The pages of `key` ("{user}/{studio}", empty while signed out).
  static FamilyPages make(std::string key) {
    FamilyPages pages;
    pages.key_ = std::move(key);
    return pages;
  }
  const std::string& key() const { return key_; }

  std::optional<std::string> selected_homework;  // of the homework page
  bool homework_done_tab = false;                // the homework page shows 已完成
  std::uint8_t record_tab = 0;                   // of the own record page, 0 to 3

 private:
  std::string key_;
};

}  // namespace product::family
