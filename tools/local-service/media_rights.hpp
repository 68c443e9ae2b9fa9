#pragma once
// The class document's audio and video rights carried to the media server: the teacher's
// checkpoint is the document the service holds, and each member's "canPublishAudio" and
// "canPublishVideo" there decide whether the server mutes that member's feed. Only the
// document decides; no client's word does.
#include <string>

#include "state.hpp"

namespace local_service {

// Applies the rights of every participant of `document` (the teacher's checkpoint of class
// `session`) at the media server, when one runs. Call without the state's lock: it waits for the
// server.
void apply_media_rights(State& state, const std::string& session, const Json& document);

}  // namespace local_service
