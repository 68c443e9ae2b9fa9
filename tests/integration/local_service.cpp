/*
 * Starts the local classroom service as a child process, learns its port and start facts from its
 * output, and then steers it over HTTP on 127.0.0.1. Almost every helper is a thin wrapper that
 * names a control route and goes through call(), which adds the test token and turns a failed or
 * refused request into an exception. What a helper sets is held in the service process, not in
 * this object, so tests that share the instance from get() also share those settings.
 */
#include "local_service.hpp"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <stdexcept>

#include <httplib.h>
#include <openssl/evp.h>

extern char** environ;

namespace testing_support {

LocalService& LocalService::get() {
  // The child starts on the first call and is stopped by the destructor at normal program exit. If
  // the constructor throws, the next call tries again.
  static LocalService service;
  return service;
}

namespace {

// One line of the service's standard output, without its line feed; "" at its end.
std::string read_line(int fd) {
  // Reading byte by byte consumes nothing past the line feed, so the next call on the same
  // descriptor begins at the next line. A blank line gives the same "" as the end of the output.
  std::string line;
  char c = 0;
  while (read(fd, &c, 1) == 1 && c != '\n') line += c;
  return line;
}

}  // namespace

LocalService::LocalService(const std::vector<std::string>& arguments, bool test_controls) {
  int out[2];
  if (pipe(out) != 0) throw std::runtime_error("pipe");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  const char* path = LOCAL_SERVICE_PATH;
  // Port 0 asks for a free port, and the number in use is read back below. The casts only fit the
  // char* const[] signature; the strings must outlive the spawn call, which arguments does.
  std::vector<char*> argv = {const_cast<char*>(path), const_cast<char*>("--port"),
                             const_cast<char*>("0")};
  if (test_controls) argv.push_back(const_cast<char*>("--test-controls"));
  for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  if (posix_spawn(&pid_, path, &actions, nullptr, argv.data(), environ) != 0)
    throw std::runtime_error("cannot start the local classroom service");
  posix_spawn_file_actions_destroy(&actions);
  // With the parent's write end closed, read_line can reach end of file when the child exits
  // instead of waiting forever.
  close(out[1]);
  const std::string line = read_line(out[0]);
  // The start facts after the port line, key=value.
  const std::string token_key = "test-token=";
  const std::string relay_key = "relay-port=";
  bool wants_relay = false;
  for (const auto& argument : arguments) wants_relay = wants_relay || argument == "--relay-port";
  if (!line.empty()) {
    // Waits only for the facts that were asked for, in whichever order they come. With test
    // controls and --relay-port, "relay-port=4100" sets relay_port_ to 4100 and the loop goes on
    // until "test-token=ab" sets test_token_ to "ab". Other lines are skipped.
    while ((test_controls && test_token_.empty()) || (wants_relay && relay_port_ == 0)) {
      const std::string fact = read_line(out[0]);
      if (fact.empty()) break;
      if (fact.rfind(token_key, 0) == 0) test_token_ = fact.substr(token_key.size());
      if (fact.rfind(relay_key, 0) == 0) relay_port_ = std::stoi(fact.substr(relay_key.size()));
    }
  }
  close(out[0]);
  // The loop may also have ended on an empty line, so the wanted facts are checked again before
  // the service counts as started.
  if (line.empty() || (test_controls && test_token_.empty()) || (wants_relay && relay_port_ == 0)) {
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
    throw std::runtime_error("the local classroom service did not start");
  }
  port_ = std::stoi(line);
}

LocalService::~LocalService() {
  // The guard matters because kill with a pid of -1 would signal every process this user may
  // signal.
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
}

// Any method other than GET and DELETE is sent as a POST, and only a POST carries the body. A null
// body sends none, while Json::object() sends "{}". An empty answer comes back as a null Json.
Json LocalService::call(const std::string& method, const std::string& path, const Json& body) {
  httplib::Client client("127.0.0.1", port_);
  // Some controls wait on the service's clients (a media room rotation, for their rejoins).
  client.set_read_timeout(std::chrono::seconds(60));
  const httplib::Headers headers = {{"X-Test-Token", test_token_}};
  httplib::Result result =
      method == "GET"      ? client.Get(path.c_str(), headers)
      : method == "DELETE" ? client.Delete(path.c_str(), headers)
      : body.is_null()     ? client.Post(path.c_str(), headers)
                           : client.Post(path.c_str(), headers, body.dump(), "application/json");
  if (!result) throw std::runtime_error("control request failed: " + path);
  if (result->status >= 300) throw std::runtime_error("control request refused: " + result->body);
  return result->body.empty() ? Json() : Json::parse(result->body);
}

// Uses the ordinary login route without the test token. Unlike call(), it reports failure as an
// empty string, so a caller that needs a token must check for that.
std::string LocalService::dev_token(const std::string& role) const {
  httplib::Client client("127.0.0.1", port_);
  auto login = client.Post("/dev/login", Json{{"role", role}}.dump(), "application/json");
  if (!login || login->status != 200) return {};
  // With exceptions turned off, malformed text gives a discarded value, which is not an object and
  // so ends as "".
  const Json answer = Json::parse(login->body, nullptr, false);
  return answer.is_object() ? answer.value("accessToken", std::string()) : std::string();
}

std::string LocalService::recorded_bearer(const std::string& token) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  EVP_Digest(token.data(), token.size(), digest, &size, EVP_sha256(), nullptr);
  std::string text = "Bearer redacted-";
  // Two hex digits and the terminating zero that snprintf writes.
  char pair[3];
  for (unsigned int i = 0; i < 6; ++i) {
    std::snprintf(pair, sizeof pair, "%02x", digest[i]);
    text += pair;
  }
  return text;
}

void LocalService::reset() {
  call("POST", "/_control/reset");
}
void LocalService::set_fault(const Json& fault) {
  call("POST", "/_control/faults", fault);
}
void LocalService::set_realtime_identity(const Json& switches) {
  call("POST", "/_control/realtime-identity", switches);
}
void LocalService::store_checkpoint(const std::string& session, const Json& checkpoint) {
  call("POST", "/_control/realtime-checkpoint",
       Json{{"session", session}, {"checkpoint", checkpoint}});
}
void LocalService::set_realtime_service(const Json& switches) {
  call("POST", "/_control/realtime-service", switches);
}
Json LocalService::realtime_service(const std::string& session) {
  return call("GET", "/_control/realtime-service?session=" + session);
}
void LocalService::clear_faults() {
  call("DELETE", "/_control/faults");
}
void LocalService::seed_studio(int count, int page_size) {
  call("POST", "/_control/studio", Json{{"count", count}, {"pageSize", page_size}});
}
void LocalService::seed_student_timetable(std::int64_t now_unix_ms) {
  call("POST", "/_control/student-timetable", Json{{"nowMs", now_unix_ms}});
}
void LocalService::set_enrollments(const std::string& course, const Json& members) {
  call("POST", "/_control/enrollments", Json{{"course", course}, {"members", members}});
}
// Shares its route with set_study_profile; the key in the body tells the two settings apart.
void LocalService::set_roster(const std::string& roster) {
  call("POST", "/_control/study", Json{{"roster", roster}});
}

void LocalService::set_study_profile(const Json& profile) {
  call("POST", "/_control/study", Json{{"profile", profile}});
}

void LocalService::set_menu(const std::string& role, const Json& menu) {
  call("POST", "/_control/menu", Json{{"role", role}, {"menu", menu}});
}
void LocalService::set_pdf_views(const Json& spec) {
  call("POST", "/_control/pdf-views", spec);
}
Json LocalService::pdf_views() {
  return call("GET", "/_control/pdf-views");
}
void LocalService::set_checks(const Json& switches) {
  call("POST", "/_control/checks", switches);
}
void LocalService::set_classroom(const Json& switches) {
  call("POST", "/_control/classroom", switches);
}
void LocalService::set_sign_in(const Json& settings) {
  call("POST", "/_control/sign-in", settings);
}
std::vector<Json> LocalService::requests() {
  return call("GET", "/_control/requests").get<std::vector<Json>>();
}
// Fetches the whole list on each call and keeps its order. The path must match exactly; a prefix
// does not count.
std::vector<Json> LocalService::requests_to(const std::string& path) {
  std::vector<Json> found;
  for (auto& r : requests())
    if (r["path"] == path) found.push_back(r);
  return found;
}
Json LocalService::stats() {
  return call("GET", "/_control/stats");
}
void LocalService::set_memberships(const Json& memberships) {
  call("POST", "/_control/memberships", Json{{"memberships", memberships}});
}
Json LocalService::relay_ticket(const std::string& session, const std::string& sender) {
  return call("POST", "/_control/relay/ticket", Json{{"session", session}, {"sender", sender}});
}
Json LocalService::relay_stats() {
  return call("GET", "/_control/relay");
}
void LocalService::set_quick(const Json& settings) {
  call("POST", "/_control/quick", settings);
}
std::vector<Json> LocalService::literacy_tests() {
  return call("GET", "/_control/literacy").get<std::vector<Json>>();
}
std::vector<Json> LocalService::uploads() {
  return call("GET", "/_control/uploads").get<std::vector<Json>>();
}

void LocalService::set_recording_switches(const Json& switches) {
  call("POST", "/_control/recordings", switches);
}
Json LocalService::recordings() {
  return call("GET", "/_control/recordings");
}

Json LocalService::assets(const Json& spec) {
  return call("POST", "/_control/assets", spec);
}
Json LocalService::asset_state() {
  return call("GET", "/_control/assets");
}

void LocalService::dismiss_media_room() {
  call("POST", "/_control/media/dismiss", Json::object());
}
// An answer without "exists" counts as a room that is still there, so a test waiting for the room
// to go cannot pass on an incomplete answer.
bool LocalService::media_room_exists() {
  return call("POST", "/_control/media/room", Json::object()).value("exists", true);
}
bool LocalService::media_room_exists(const std::string& room) {
  return call("POST", "/_control/media/room", Json{{"room", room}}).value("exists", true);
}
Json LocalService::rotate_media_room(bool keep_epoch) {
  return call("POST", "/_control/media/rotate", Json{{"keepEpoch", keep_epoch}});
}
// The default is a std::size_t because its type is also the type value() returns; a missing count
// reads as 0.
std::size_t LocalService::media_room_participants() {
  return call("POST", "/_control/media/room", Json::object()).value("participants", std::size_t{0});
}

}  // namespace testing_support
