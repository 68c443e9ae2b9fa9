/*
 * Takes the participants of a class document one by one and hands each one's audio and video
 * rights to the media server. Without a media server, an object to read or a participants array it
 * ends before any call.
 */
#include "media_rights.hpp"

#include "janus/janus_child.hpp"
#include "routes.hpp"

namespace local_service {
namespace {

// Withdrawn only by the boolean false: a record without the field keeps its right.
bool granted(const Json& participant, const char* key) {
  // Null, 0 or the text "false" also leave the right in place.
  const auto found = participant.find(key);
  return found == participant.end() || !found->is_boolean() || found->get<bool>();
}

}  // namespace

void apply_media_rights(State& state, const std::string& session, const Json& document) {
  if (state.janus == nullptr || !document.is_object()) return;
  const auto participants = document.find("participants");
  if (participants == document.end() || !participants->is_array()) return;
  for (const Json& participant : *participants) {
    // An entry without a text id is passed over alone; those after it still get their rights.
    if (!participant.is_object() || !participant.contains("id") || !participant["id"].is_string())
      continue;
    const janus_child::MediaRights rights{granted(participant, "canPublishAudio"),
                                          granted(participant, "canPublishVideo")};
    state.janus->set_media_rights(session, media_user_id(participant["id"].get<std::string>()),
                                  rights);
  }
}

}  // namespace local_service
