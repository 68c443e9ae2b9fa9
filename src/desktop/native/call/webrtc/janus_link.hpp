#pragma once
// One WebSocket to a Janus server (its JSON API, subprotocol "janus-protocol"): requests with
// transactions, their answers, and the server's own events, each read as a `JanusMessage`.
// Runs on the engine's GLib context.
#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include <libsoup/soup.h>

#include "core/base/json.hpp"
#include "desktop/native/call/webrtc/janus_records.hpp"

namespace native::call::webrtc {

using Json = base::json::Json;

class JanusLink {
 public:
  using Answer = std::function<void(const JanusMessage&)>;

  // `on_event` gets every message that answers no pending request; `on_closed` a close that
  // was not asked for.
  JanusLink(std::function<void(const JanusMessage&)> on_event, std::function<void()> on_closed);
  ~JanusLink();
  JanusLink(const JanusLink&) = delete;
  JanusLink& operator=(const JanusLink&) = delete;

  void connect(const std::string& url, std::function<void(bool ok)> done);
  void close();
  bool open() const { return ws_ != nullptr; }

  // Sends one request with a new transaction, the token and the session id (when set). With
  // `wants_event` an "ack" is skipped and the later event answers.
  bool send(Json body, Answer answer = {}, bool wants_event = false);

  std::string token;
  std::uint64_t session_id = 0;

 private:
  static void on_connected(GObject* source, GAsyncResult* result, gpointer self);
  static void on_message(SoupWebsocketConnection* ws, gint type, GBytes* data, gpointer self);
  static void on_ws_closed(SoupWebsocketConnection* ws, gpointer self);
  void drop_socket();
  void dispatch(const JanusMessage& msg);

  std::function<void(const JanusMessage&)> on_event_;
  std::function<void()> on_closed_;
  std::function<void(bool)> connect_done_;
  SoupSession* soup_ = nullptr;
  SoupWebsocketConnection* ws_ = nullptr;
  GCancellable* cancel_ = nullptr;
  std::map<std::string, std::pair<Answer, bool>> pending_;
  std::uint64_t next_transaction_ = 1;
};

}  // namespace native::call::webrtc
