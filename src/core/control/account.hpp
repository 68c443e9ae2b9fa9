#pragma once
// The account record of GET "v1/account". A plain stand-in reader until the strict record
// readers take it over: it checks only the three members' kinds.
#include <optional>

#include "core/base/json.hpp"

namespace control {

struct Account {
  base::json::Json user;         // {"id", "displayName"}
  base::json::Json memberships;  // list of {"tenantId", "role"}
  base::json::Json invitations;  // list

  static std::optional<Account> from_json(const base::json::Json& value);
};

}  // namespace control
