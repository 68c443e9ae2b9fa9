#pragma once
// A joined room's state as the views read it: a copy of the realtime client's shared state.
#include <cstdint>
#include <memory>
#include <string>

#include "core/base/json.hpp"

namespace control::room {

using base::json::Json;

struct Viewport {
  float x = 0;
  float y = 0;
  float width = 0;
  float height = 0;
};

struct PublishPermissions {
  bool audio = false;
  bool video = false;
  bool screen = false;
  bool operator==(const PublishPermissions&) const = default;
};

// The large parts are shared immutable values, so that the copy the room view takes every frame
// costs a few counters rather than the scene.
struct RoomState {
  std::string connectionId;
  std::shared_ptr<const Json> messages;  // an array; none reads as empty
  std::string sync_notice;
  std::string last_error;  // of the last room operation answered; empty when it succeeded
  std::string leaseTerm;
  std::shared_ptr<const Json> document;  // session, participants, hands, rewards, mediaPlan
  std::shared_ptr<const Json> scene;
  Json participant = Json::object();
  std::uint64_t revision = 0;
  bool joined = false;
  bool left = false;
  bool end_unconfirmed = false;
  bool pending = false;
  // Own operations the realtime client sent again for want of an answer.
  std::uint64_t proposals_resent = 0;
  // The service moved the class's media authority: the call is to be joined anew.
  bool media_authority_changed = false;
  // The class's event path is up; and this client also holds the teacher's last commit.
  bool live_path = false;
  bool in_step = false;
  // The service did not answer the last probe; the class's document waits to be stored.
  bool service_away = false;
  bool cloud_unsaved = false;

  const Json& document_value() const;
  const Json& scene_value() const;
  const Json& session() const;  // document.session, null when absent

  // The participant's "role" when it is a text, else empty.
  std::string role() const;
  PublishPermissions publish_permissions() const;
  // session.policy.maxParticipants is the integer 1 (not 1.0).
  bool is_solo() const;
  // "ended" and confirmed.
  bool is_ended() const;
  // Neither "ended" nor "ending".
  bool is_open() const;
};

// Whether the realtime client keeps a viewport for sending: a teacher's, every value in range.
bool viewport_kept(const Viewport& viewport, std::string_view role);

}  // namespace control::room
