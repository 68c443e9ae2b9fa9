/*
 * Builds an account only from a JSON object holding a user object and arrays of memberships and
 * invitations; what lies inside those is not checked here.
 */
#include "core/control/account.hpp"

namespace control {

std::optional<Account> Account::from_json(const base::json::Json& value) {
  if (!value.is_object()) return std::nullopt;
  auto user = value.find("user");
  auto memberships = value.find("memberships");
  auto invitations = value.find("invitations");
  if (user == value.end() || !user->is_object() || memberships == value.end() ||
      !memberships->is_array() || invitations == value.end() || !invitations->is_array())
    return std::nullopt;
  return Account{*user, *memberships, *invitations};
}

}  // namespace control
