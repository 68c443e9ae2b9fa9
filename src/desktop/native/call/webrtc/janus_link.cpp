/*
 * Carries JSON requests and server messages over one libsoup WebSocket, using asynchronous calls
 * and signals that pass `this` as their data. `connect` ends in `on_connected`, which hooks the
 * socket's signals; after that `send` files an answer callback under a transaction, and
 * `on_message` parses each text frame for `dispatch` to match against `pending_`. Whatever matches
 * nothing there goes to `on_event_`. Teardown runs through `drop_socket`, which discards waiting
 * answers without calling them.
 */
#include "desktop/native/call/webrtc/janus_link.hpp"

#include <utility>

#include "core/base/json.hpp"

namespace native::call::webrtc {

JanusLink::JanusLink(std::function<void(const JanusMessage&)> on_event,
                     std::function<void()> on_closed)
    : on_event_(std::move(on_event)), on_closed_(std::move(on_closed)) {
  soup_ = soup_session_new();
}

JanusLink::~JanusLink() {
  on_closed_ = nullptr;
  close();
  g_object_unref(soup_);
}

// Replaces any earlier attempt or socket, whose own `done` is then dropped uncalled. `done` can
// run before this returns, when the URL does not parse.
void JanusLink::connect(const std::string& url, std::function<void(bool)> done) {
  close();
  connect_done_ = std::move(done);
  cancel_ = g_cancellable_new();
  SoupMessage* msg = soup_message_new("GET", url.c_str());
  if (msg == nullptr) {
    g_clear_object(&cancel_);
    // The member is emptied before the call, so the callback may itself call `connect` or `close`.
    auto finish = std::exchange(connect_done_, nullptr);
    if (finish) finish(false);
    return;
  }
  static const char* protocols[] = {"janus-protocol", nullptr};
  soup_session_websocket_connect_async(soup_, msg, nullptr, const_cast<char**>(protocols),
                                       G_PRIORITY_DEFAULT, cancel_, &JanusLink::on_connected, this);
  g_object_unref(msg);
}

void JanusLink::on_connected(GObject* source, GAsyncResult* result, gpointer data) {
  GError* error = nullptr;
  SoupWebsocketConnection* ws =
      soup_session_websocket_connect_finish(SOUP_SESSION(source), result, &error);
  // This test must come before any use of `data`: `close`, and so the destructor, cancels the
  // pending connect, and this callback still runs afterwards.
  if (error != nullptr && g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED)) {
    g_error_free(error);
    return;  // closed meanwhile: `data` may be gone
  }
  auto* self = static_cast<JanusLink*>(data);
  g_clear_object(&self->cancel_);
  auto done = std::exchange(self->connect_done_, nullptr);
  if (ws == nullptr) {
    if (error != nullptr) g_error_free(error);
    if (done) done(false);
    return;
  }
  self->ws_ = ws;
  self->pending_.clear();
  soup_websocket_connection_set_keepalive_interval(ws, 5);
  // Zero lifts libsoup's limit on message size, so a long SDP or publisher list does not end the
  // connection.
  soup_websocket_connection_set_max_incoming_payload_size(ws, 0);
  g_signal_connect(ws, "message", G_CALLBACK(&JanusLink::on_message), self);
  g_signal_connect(ws, "closed", G_CALLBACK(&JanusLink::on_ws_closed), self);
  if (done) done(true);
}

void JanusLink::drop_socket() {
  if (ws_ == nullptr) return;
  // Handlers go first, so closing the socket here cannot come back through `on_ws_closed` and be
  // reported as a lost connection.
  g_signal_handlers_disconnect_by_data(ws_, this);
  if (soup_websocket_connection_get_state(ws_) == SOUP_WEBSOCKET_STATE_OPEN) {
    soup_websocket_connection_close(ws_, SOUP_WEBSOCKET_CLOSE_NORMAL, nullptr);
  }
  g_clear_object(&ws_);
  pending_.clear();
}

void JanusLink::close() {
  if (cancel_ != nullptr) {
    g_cancellable_cancel(cancel_);
    g_clear_object(&cancel_);
  }
  connect_done_ = nullptr;
  drop_socket();
}

void JanusLink::on_ws_closed(SoupWebsocketConnection* /*ws*/, gpointer data) {
  auto* self = static_cast<JanusLink*>(data);
  // Dropped before the callback, so `open()` is already false there and the callback may connect
  // again.
  self->drop_socket();
  if (self->on_closed_) self->on_closed_();
}

// False means nothing was sent and `answer` will not be called. The transaction counter runs on
// across reconnects ("t1", "t2", …), so numbers are not reused on a new socket.
bool JanusLink::send(Json body, Answer answer, bool wants_event) {
  if (ws_ == nullptr || soup_websocket_connection_get_state(ws_) != SOUP_WEBSOCKET_STATE_OPEN) {
    return false;
  }
  const std::string transaction = "t" + std::to_string(next_transaction_++);
  body["transaction"] = transaction;
  if (!token.empty()) body["token"] = token;
  // A "create" asks for a new session and so names none; a `session_id` already in the body wins
  // over the member.
  if (session_id != 0 && !body.contains("session_id") && body["janus"] != "create") {
    body["session_id"] = session_id;
  }
  // Without an answer nothing is filed, so the server's reply to this transaction reaches
  // `on_event_` instead.
  if (answer) pending_[transaction] = {std::move(answer), wants_event};
  const std::string text = base::json::dump(body);
  soup_websocket_connection_send_text(ws_, text.c_str());
  return true;
}

void JanusLink::on_message(SoupWebsocketConnection* /*ws*/, gint type, GBytes* data,
                           gpointer self_data) {
  auto* self = static_cast<JanusLink*>(self_data);
  if (type != SOUP_WEBSOCKET_DATA_TEXT) return;
  gsize size = 0;
  const auto* bytes = static_cast<const char*>(g_bytes_get_data(data, &size));
  // A message of an unexpected shape is dropped.
  const auto message = JanusMessage::from_slice(std::string_view(bytes, size));
  if (message) self->dispatch(*message);
}

void JanusLink::dispatch(const JanusMessage& msg) {
  if (!msg.transaction.empty()) {
    const auto it = pending_.find(msg.transaction);
    if (it != pending_.end()) {
      // With `wants_event`, the "ack" to "t7" leaves the entry in place, and the next message
      // carrying "t7" answers it. Without it, the "ack" itself is the answer.
      if (msg.janus == "ack" && it->second.second) return;
      // Moved out and erased before the call: the answer may call `send` or `close`, which change
      // `pending_`.
      Answer answer = std::move(it->second.first);
      pending_.erase(it);
      answer(msg);
      return;
    }
  }
  if (on_event_) on_event_(msg);
}

}  // namespace native::call::webrtc
