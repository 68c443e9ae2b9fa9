#pragma once
// Where the server's event handler posts its events: a small HTTP listener of our own, bound
// to the server's address, taking only posts that carry its per-start password. Each post's
// JSON goes to the handler on the listener's thread, after the post is answered.
#include <functional>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

namespace janus_child {

class EventInbox {
 public:
  using Handler = std::function<void(const nlohmann::json&)>;
  EventInbox() = default;
  ~EventInbox() { stop(); }
  EventInbox(const EventInbox&) = delete;
  EventInbox& operator=(const EventInbox&) = delete;

  // Listens on a free port of `address`; false when it cannot.
  bool start(const std::string& address, const std::string& password, Handler handler);
  void stop();
  // The address the event handler posts to.
  std::string url() const;
  const std::string& user() const { return user_; }

 private:
  void run();
  void serve(int fd);

  std::string address_;
  std::string user_ = "janus";
  std::string authorization_;
  Handler handler_;
  int listen_fd_ = -1;
  int wake_[2] = {-1, -1};
  int port_ = 0;
  std::thread thread_;
};

}  // namespace janus_child
