#include "test_browser.hpp"

#include <httplib.h>

namespace testing_support {

CallbackReply raw_get(int port, const std::string& target) {
  httplib::Client client("127.0.0.1", port);
  client.set_connection_timeout(5);
  client.set_read_timeout(5);
  auto answer = client.Get(target.c_str());
  // No answer at all shows as status 0 with an empty body.
  if (!answer) return {};
  return {answer->status, answer->body};
}

namespace {

BrowserRun run_script(const BrowserScript& script, std::string address) {
  BrowserRun run;
  if (script.rewrite) address = script.rewrite(address);
  run.authorization_address = address;
  auto url = base::Url::parse(address);
  if (!url || !url->port()) return run;
  httplib::Client provider("127.0.0.1", *url->port());
  httplib::Params form;
  for (auto& [name, value] : base::form::decode(url->query().value_or("")))
    form.emplace(name, value);
  form.emplace("username", script.username);
  form.emplace("password", script.password);
  form.emplace("action", script.action);
  auto page = provider.Get((url->path() + "?" + url->query().value_or("")).c_str());
  if (!page || page->status != 200) {
    run.form_status = page ? page->status : 0;
    return run;
  }
  // The client does not follow redirects by default, so Location can be read here.
  auto answer = provider.Post(url->path().c_str(), form);
  if (!answer) return run;
  run.form_status = answer->status;
  run.redirect = answer->get_header_value("Location");
  auto callback = base::Url::parse(run.redirect);
  if (!callback || !callback->port()) return run;
  const std::string query = callback->query().value_or("");
  std::string state;
  for (auto& [name, value] : base::form::decode(query))
    if (name == "state") state = base::form::encode_component(value);
  for (std::string target : script.stray_targets) {
    // Only the first placeholder is replaced; 7 is the length of "{query}" and of "{state}".
    if (auto at = target.find("{query}"); at != std::string::npos) target.replace(at, 7, query);
    if (auto at = target.find("{state}"); at != std::string::npos) target.replace(at, 7, state);
    run.stray_replies.push_back(raw_get(*callback->port(), target));
  }
  run.callback = raw_get(*callback->port(), callback->path() + "?" + query);
  return run;
}

}  // namespace

control::auth::BrowserStep TestBrowser::step() {
  // Captures this, so the TestBrowser must outlive the returned step.
  return [this](const std::string& address) -> std::expected<void, std::string> {
    run_ = std::async(std::launch::async, run_script, script_, address);
    return {};
  };
}

}  // namespace testing_support
