/*
 * Gives the wire reader the JSON keys of the account, invitation and course member records. Each
 * schema function returns a constant table that ties keys to struct members, and records nest:
 * Account holds a User and two lists, CourseMember an Enrollment. All fields are required, so a
 * missing key fails the read instead of leaving a default behind.
 */
#include "core/model/service/account.hpp"

#include "core/model/service/key_table.hpp"

namespace model::service {

using wire::FieldDesc;

const wire::Schema& User::schema() {
  // The table and the schema are static because callers get a reference that must outlive this
  // call.
  static constexpr FieldDesc fields[] = {
      wire::required<&User::id>("id"),
      wire::required<&User::display_name>("displayName"),
  };
  static constexpr wire::Schema schema{"struct User", fields};
  return schema;
}

const wire::Schema& Membership::schema() {
  static constexpr FieldDesc fields[] = {
      wire::required<&Membership::tenant_id>("tenantId"),
      wire::required<&Membership::role>("role"),
  };
  static constexpr wire::Schema schema{"struct Membership", fields};
  return schema;
}

const wire::Schema& PendingInvitation::schema() {
  static constexpr FieldDesc fields[] = {
      wire::required<&PendingInvitation::id>("id"),
      wire::required<&PendingInvitation::tenant_id>("tenantId"),
      wire::required<&PendingInvitation::title>("title"),
      wire::required<&PendingInvitation::inviter_name>("inviterName"),
      wire::required<&PendingInvitation::role>("role"),
      wire::required<&PendingInvitation::expires_at>("expiresAt"),
  };
  static constexpr wire::Schema schema{"struct PendingInvitation", fields};
  return schema;
}

// The service:: prefix is needed: inside the class a bare field_from_str would find this
// one-argument member, which hides the namespace function.
std::optional<std::size_t> PendingInvitation::field_from_str(std::string_view key) {
  return service::field_from_str(schema(), key);
}

const wire::Schema& Account::schema() {
  static constexpr FieldDesc fields[] = {
      wire::required<&Account::user>("user"),
      wire::required<&Account::memberships>("memberships"),
      wire::required<&Account::invitations>("invitations"),
  };
  static constexpr wire::Schema schema{"struct Account", fields};
  return schema;
}

const wire::Schema& Enrollment::schema() {
  static constexpr FieldDesc fields[] = {
      wire::required<&Enrollment::user_id>("userId"),
      wire::required<&Enrollment::role>("role"),
      wire::required<&Enrollment::status>("status"),
      wire::required<&Enrollment::version>("version"),
  };
  static constexpr wire::Schema schema{"struct Enrollment", fields};
  return schema;
}

const wire::Schema& CourseMember::schema() {
  // The user id sits inside "enrollment", while the name and the account flag stand beside it.
  static constexpr FieldDesc fields[] = {
      wire::required<&CourseMember::enrollment>("enrollment"),
      wire::required<&CourseMember::display_name>("displayName"),
      wire::required<&CourseMember::account_available>("accountAvailable"),
  };
  static constexpr wire::Schema schema{"struct CourseMember", fields};
  return schema;
}

const wire::Schema& Person::schema() {
  // The id key is "userId" here but "id" in User, so an object written for one does not read as
  // the other.
  static constexpr FieldDesc fields[] = {
      wire::required<&Person::user_id>("userId"),
      wire::required<&Person::display_name>("displayName"),
  };
  static constexpr wire::Schema schema{"struct Person", fields};
  return schema;
}

}  // namespace model::service
