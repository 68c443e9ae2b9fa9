#pragma once
// What a teacher should look at for one student of the roster: homework to review or overdue, a
// missed class, characters due for review, no next lesson; and what the first of these opens.
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/control/account_data.hpp"
#include "core/model/service/roster.hpp"
#include "desktop/product/product_root.hpp"

namespace product::students {

inline constexpr std::uint32_t kDueForReview = 12;

struct AlertItem {
  std::string user_id;
  std::string display_name;
  std::vector<std::string> texts;  // every alert of the student, in the table's order
  StudentAlert action;             // the first alert's kind and target
};

// None when nothing needs attention. A student without a next lesson is scheduled in the first
// of their courses the user teaches, else their first course.
std::optional<AlertItem> student_alerts(const model::service::RosterStudent& student,
                                        std::span<const control::Course> courses,
                                        std::string_view user_id);

}  // namespace product::students
