/*
 * Loads the account first, because its memberships decide which studio's courses and lessons are
 * then fetched.
 */
#include "core/control/account_data.hpp"

#include "core/control/paging.hpp"
#include "core/control/studio_path.hpp"

namespace control {

std::expected<AccountData, std::string> load_account_data(
    const ControlClient& client, const std::optional<std::string>& studio) {
  auto account = client.request<Account>("GET", "v1/account");
  if (!account) return std::unexpected(account.error());
  AccountData data;
  data.account = std::move(*account);
  const auto& memberships = data.account.memberships;
  // An account without memberships is a success, with studio unset and both lists empty.
  if (memberships.empty()) return data;
  // The first membership stands unless the loop finds the requested studio, so an unknown id falls
  // back without an error.
  const model::service::Membership* chosen = &memberships.front();
  if (studio) {
    for (const auto& membership : memberships) {
      if (membership.tenant_id == *studio) {
        chosen = &membership;
        break;
      }
    }
  }
  const std::string tenant = chosen->tenant_id;
  auto courses = client.get_all_pages<Course>(studio_path_unchecked(tenant, "courses"));
  if (!courses) return std::unexpected(courses.error());
  auto lessons = client.get_all_pages<Lesson>(studio_path_unchecked(tenant, "lessons"));
  if (!lessons) return std::unexpected(lessons.error());
  // Set only once both lists have loaded, so studio always belongs to the lists beside it.
  data.studio = tenant;
  data.courses = std::move(*courses);
  data.lessons = std::move(*lessons);
  return data;
}

}  // namespace control
