#pragma once
#include <optional>
#include <string>
#include <vector>

#include "core/model/wire/front_end.hpp"

// Who the signed-in user is, the tenants (schools, studios) they belong to, the invitations that
// wait for their answer, and the members of a course. Ids, roles, states, versions and times
// are kept as the text sent; the operations and views compare them.
namespace model::service {

struct User : wire::Readable<User> {
  std::string id;
  std::string display_name;

  static const wire::Schema& schema();
  bool operator==(const User&) const = default;
};

struct Membership : wire::Readable<Membership> {
  std::string tenant_id;
  std::string role;  // "owner", "admin", "teacher", "student" or another word

  static const wire::Schema& schema();
  bool operator==(const Membership&) const = default;
};

struct PendingInvitation : wire::Readable<PendingInvitation> {
  std::string id;
  std::string tenant_id;
  std::string title;
  std::string inviter_name;
  std::string role;
  std::string expires_at;  // time text, not parsed while reading

  static const wire::Schema& schema();
  static std::optional<std::size_t> field_from_str(std::string_view key);
  bool operator==(const PendingInvitation&) const = default;
};

// GET "v1/account". Both lists must be sent, [] when empty.
struct Account : wire::Readable<Account> {
  User user;
  std::vector<Membership> memberships;
  std::vector<PendingInvitation> invitations;

  static const wire::Schema& schema();
  bool operator==(const Account&) const = default;
};

struct Enrollment : wire::Readable<Enrollment> {
  std::string user_id;
  std::string role;     // "teacher", "student" or another word
  std::string status;   // "active", "removed" or another word
  std::string version;  // sent back unchanged as "expectedVersion"

  static const wire::Schema& schema();
  bool operator==(const Enrollment&) const = default;
};

// One item of the pages of "courses/{}/enrollments".
struct CourseMember : wire::Readable<CourseMember> {
  Enrollment enrollment;
  std::string display_name;
  bool account_available = false;

  static const wire::Schema& schema();
  bool operator==(const CourseMember&) const = default;
};

// A user reduced to id and name, held by the study records; its empty form has both texts empty.
struct Person : wire::Readable<Person> {
  std::string user_id;
  std::string display_name;

  static const wire::Schema& schema();
  bool operator==(const Person&) const = default;
};

}  // namespace model::service
