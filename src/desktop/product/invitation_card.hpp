#pragma once
// A pending invitation of the signed-in account: who invites, to what, in which role, until
// when, and the two answers.
#include <string>

#include "desktop/product/product_root.hpp"

namespace product {

// "%m月%d日 %H:%M" of the expiry in local time; "" when it does not read.
std::string invitation_expiry_text(const std::string& expires_at);

// "decline-{id}" and "accept-{id}" answer through the root; dimmed and inert while busy.
gui::Div invitation_card(ProductRoot& root, const model::service::PendingInvitation& invitation,
                         ProductRoot::Cx& cx);

}  // namespace product
