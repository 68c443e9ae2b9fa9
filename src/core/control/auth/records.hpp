#pragma once
// The answers the sign-in reads, as the strict record readers define them: the identity
// service's discovery document and token answer, and the saved-login record.
#include "core/control/answer.hpp"
#include "core/model/service/local_files.hpp"
#include "core/model/service/sign_in.hpp"

namespace control::auth {
using Discovery = model::service::Discovery;
using Token = model::service::Token;
using Saved = model::service::Saved;
}  // namespace control::auth
