#pragma once
// A scripted browser for the sign-in tests: opens the authorization address, answers the
// provider's login form and follows its redirect to the client's loopback callback, after
// sending the listener whatever stray requests a test asks for.
#include <future>
#include <string>
#include <vector>

#include "core/base/url.hpp"
#include "core/control/auth/browser_login.hpp"

namespace testing_support {

struct CallbackReply {
  int status = 0;
  std::string body;
};

struct BrowserScript {
  std::string username = "teacher";
  std::string password = "local-classroom-password";
  std::string action = "login";  // "cancel" refuses the sign-in
  // Request targets sent to the listener before the real callback ("/favicon.ico", ...);
  // "{query}" is replaced by the provider's redirect query, "{state}" by its state.
  std::vector<std::string> stray_targets;
  // Changes the authorization address before it is opened.
  std::string (*rewrite)(const std::string&) = nullptr;
};

struct BrowserRun {
  std::string authorization_address;
  int form_status = 0;   // the provider's answer to the form
  std::string redirect;  // its Location
  std::vector<CallbackReply> stray_replies;
  CallbackReply callback;  // the listener's answer to the redirect
};

class TestBrowser {
 public:
  explicit TestBrowser(BrowserScript script = {}) : script_(std::move(script)) {}
  ~TestBrowser() {
    if (run_.valid()) run_.wait();
  }
  // The browser step: starts the script on its own thread and returns at once.
  control::auth::BrowserStep step();
  // Waits for the script's end.
  BrowserRun result() { return run_.get(); }

 private:
  BrowserScript script_;
  std::future<BrowserRun> run_;
};

// One raw GET of `target` on 127.0.0.1:port; the status and body of the answer.
CallbackReply raw_get(int port, const std::string& target);

}  // namespace testing_support
