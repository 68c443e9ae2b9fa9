#pragma once
// The signed-in account with one studio's courses and lessons, loaded at once for the product
// window after a sign-in, at start-up and after its own changes.
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "core/control/account.hpp"
#include "core/control/control_client.hpp"
#include "core/model/service/course.hpp"

namespace control {

using Course = model::service::Course;
using Lesson = model::service::Lesson;

struct AccountData {
  Account account;
  std::optional<std::string> studio;  // the tenantId of the membership loaded; none without one
  std::vector<Course> courses;        // in the service's order, page after page
  std::vector<Lesson> lessons;

  bool operator==(const AccountData&) const = default;
};

// GET "v1/account", then every page of the chosen studio's courses and lessons, one request after
// another. The studio is the membership whose tenantId equals `studio` byte for byte, else the
// first one; without memberships only the account is asked for. Blocking; the first failure ends
// the load and nothing gathered is returned.
std::expected<AccountData, std::string> load_account_data(const ControlClient& client,
                                                          const std::optional<std::string>& studio);

}  // namespace control
