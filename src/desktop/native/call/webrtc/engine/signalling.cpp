#include "desktop/native/call/webrtc/engine/signalling.hpp"

#include <utility>

#include "desktop/native/call/webrtc/feed_identity.hpp"

namespace native::call::webrtc::engine {

Json publisher_join(const EnterParams& params, const std::string& display,
                    const std::string& assignment) {
  Json join = {{"request", "join"},
               {"ptype", "publisher"},
               {"room", params.str_room_id},
               {"display", display}};
  if (const auto feed = split_assignment(assignment)) {
    join["id"] = feed->id;
    join["display"] = feed->display;
  }
  if (!params.private_map_key.empty()) join["pin"] = params.private_map_key;
  // The room lets in only the tokens its service allowed.
  if (!params.user_sig.empty()) join["token"] = params.user_sig;
  return join;
}

void Signalling::start(Events events) {
  events_ = std::move(events);
  link_ = std::make_unique<JanusLink>(
      [this](const JanusMessage& m) {
        if (events_.event) events_.event(m);
      },
      [this] {
        stop_keepalive();
        if (events_.closed) events_.closed();
      });
}

void Signalling::stop() {
  stop_keepalive();
  link_.reset();
}

void Signalling::connect(const std::string& url, const std::string& token,
                         std::function<void(bool)> done) {
  link_->token = token;
  link_->connect(url, std::move(done));
}

void Signalling::claim(std::function<void(bool)> done) {
  link_->send({{"janus", "claim"}, {"session_id", link_->session_id}},
              [this, done = std::move(done)](const JanusMessage& m) {
                if (m.success()) start_keepalive();
                done(m.success());
              });
}

void Signalling::create_session(Answer done) {
  link_->send({{"janus", "create"}}, [this, done = std::move(done)](const JanusMessage& m) {
    if (m.success()) {
      link_->session_id = m.id;
      start_keepalive();
    }
    done(m);
  });
}

void Signalling::attach(Answer done) {
  link_->send({{"janus", "attach"}, {"plugin", "janus.plugin.videoroom"}}, std::move(done));
}

void Signalling::detach(std::uint64_t handle) {
  link_->send({{"janus", "detach"}, {"handle_id", handle}});
}

void Signalling::request(std::uint64_t handle, Json body, Answer answer, bool wants_event,
                         const char* jsep_type, const std::string& sdp) {
  Json message = {{"janus", "message"}, {"handle_id", handle}, {"body", std::move(body)}};
  if (jsep_type != nullptr) message["jsep"] = {{"type", jsep_type}, {"sdp", sdp}};
  link_->send(std::move(message), std::move(answer), wants_event);
}

void Signalling::trickle(std::uint64_t handle, int mline, const std::string& candidate) {
  loop_.post([this, handle, mline, candidate] {
    if (!link_) return;
    Json c = candidate.empty() ? Json{{"completed", true}}
                               : Json{{"candidate", candidate}, {"sdpMLineIndex", mline}};
    link_->send({{"janus", "trickle"}, {"handle_id", handle}, {"candidate", c}});
  });
}

void Signalling::destroy_session() {
  if (has_session()) link_->send({{"janus", "destroy"}});
}

void Signalling::close() {
  stop_keepalive();
  if (!link_) return;
  link_->session_id = 0;
  link_->close();
}

void Signalling::start_keepalive() {
  loop_.stop_timer(keepalive_timer_);
  keepalive_timer_ = loop_.every(25000, [this] {
    if (has_session()) {
      link_->send({{"janus", "keepalive"}}, [this](const JanusMessage& a) {
        // 458: the session is gone
        if (a.janus == "error" && events_.session_gone) events_.session_gone();
      });
    }
    return true;
  });
}

}  // namespace native::call::webrtc::engine
