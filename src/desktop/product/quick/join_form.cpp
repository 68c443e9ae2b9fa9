/*
 * Derives the join form's step afresh from its state and reads the class behind a code, using a
 * copy of the connected client or a newly made one. Either failure comes back as its error text.
 */
#include "desktop/product/quick/join_form.hpp"

namespace product::quick {

JoinStep join_step(const JoinForm& form, bool signed_in) {
  if (!form.code) return JoinStep::Link;
  // A class not yet read does not close the form; it goes on to the name or account step.
  if (form.about && !form.about->open) return JoinStep::Closed;
  return signed_in && !form.use_name ? JoinStep::Account : JoinStep::Name;
}

Lookup look_up_quick_class(const std::optional<control::ControlClient>& connected,
                           const std::string& address, const control::ClientOptions& options,
                           const std::string& code) {
  std::optional<control::ControlClient> client = connected;
  if (!client) {
    auto made = control::ControlClient::create(address, options);
    if (!made) return std::unexpected(std::move(made.error()));
    client = std::move(*made);
  }
  auto about = control::quick::get_quick_class(*client, code);
  if (!about) return std::unexpected(std::move(about.error()));
  return std::pair{code, std::move(*about)};
}

}  // namespace product::quick
