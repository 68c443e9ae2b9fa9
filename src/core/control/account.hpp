#pragma once
// The account record of GET "v1/account": the signed-in user, their memberships and the
// invitations waiting for them, read by the strict record reader.
#include "core/model/service/account.hpp"

namespace control {

using Account = model::service::Account;

}  // namespace control
