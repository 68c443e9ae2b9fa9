#pragma once
// A course invitation this teacher sent, watched through the course's members until the invited
// student has come: the service tells the inviter nothing else of an answer.
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/model/service/account.hpp"

namespace product {

struct InvitationWatch {
  std::string course_id;
  std::vector<std::string> students_before;  // the active students' ids when it was sent
  std::optional<std::string> joined;         // the name of the student who came since
};

// The ids of the course's active students, in list order.
std::vector<std::string> active_student_ids(std::span<const model::service::CourseMember> members);
// The first active student not among `before`, by name (the id when the name is empty).
std::optional<std::string> newcomer(std::span<const model::service::CourseMember> members,
                                    std::span<const std::string> before);
// The line under the invitation form: waiting for `email`, or the student who accepted.
std::string invitation_line(const std::string& email, const std::optional<InvitationWatch>& watch);

}  // namespace product
