#pragma once
// What every product task's work ends with: the failure text of the core call that failed, or
// one outcome for the completion routine to apply.
#include <expected>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/base/json.hpp"
#include "core/control/account_data.hpp"
#include "core/control/control_client.hpp"
#include "core/control/room/room_client.hpp"
#include "core/control/sign_in_config.hpp"
#include "desktop/gui/app/clock.hpp"
#include "desktop/product/invitation_watch.hpp"

namespace product {

using base::json::Json;

struct StartUp {
  control::ControlClient client;
  control::Configuration config;
  std::optional<control::AccountData> data;  // present when a saved login was restored
};
struct AccountLoaded {
  control::AccountData data;
};
struct InvitationSent {
  control::AccountData data;
  std::string email;
  std::optional<InvitationWatch> watch;  // to a course whose members could be read
};
struct SignedOut {
  bool provider_confirmed = true;  // false: signed out here only
};
struct CodeSent {
  std::string email;
  std::string challenge;
  gui::TimePoint resend_at;  // on the window's monotonic clock
};
struct PasswordSet {};
struct RoomJoined {
  control::room::RoomClient room;
  std::string lesson_title;
  std::string course_id;
  std::optional<std::string> class_link;  // only for the teacher of a quick class
};
struct LessonWithoutPreparation {
  control::Lesson lesson;
};
struct Recordings {
  std::string lesson_id;
  std::vector<Json> recordings;  // in the service's order
};

using ProductTaskOutcome =
    std::variant<StartUp, AccountLoaded, InvitationSent, SignedOut, CodeSent, PasswordSet,
                 RoomJoined, LessonWithoutPreparation, Recordings>;
using ProductTaskResult = std::expected<ProductTaskOutcome, std::string>;

}  // namespace product
