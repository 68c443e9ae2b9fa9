#pragma once
// Starts the local classroom service on an ephemeral port for one test program and drives its
// test controls (fault switches, the request log, studio seeding).
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace testing_support {

using Json = nlohmann::ordered_json;

class LocalService {
 public:
  // The service of this test program, started on first use and stopped at exit.
  static LocalService& get();
  // A service of its own, started with these arguments after "--port 0" (and
  // "--test-controls" unless `test_controls` is false); throws when it does not start.
  explicit LocalService(const std::vector<std::string>& arguments, bool test_controls = true);
  ~LocalService();
  LocalService(const LocalService&) = delete;
  LocalService& operator=(const LocalService&) = delete;

  int port() const { return port_; }
  // The UDP event relay's port when started with "--relay-port"; 0 without.
  int relay_port() const { return relay_port_; }
  // The token the control routes need in "X-Test-Token"; empty without test controls.
  const std::string& test_token() const { return test_token_; }
  int pid() const { return pid_; }
  std::string address() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }
  std::string tenant() const { return "5f0c2a8e-3b1d-4c6e-9a7f-2d4b6e8c0a11"; }

  // The access token of a local test identity ("teacher", "student"); empty when refused.
  std::string dev_token(const std::string& role) const;
  // What the request log shows for "Authorization: Bearer <token>".
  static std::string recorded_bearer(const std::string& token);

  // Forgets requests, faults and uploads and restarts the connection count.
  void reset();
  // {"path": "/v1/...", "status": 503, ...}
  void set_fault(const Json& fault);
  void clear_faults();
  void seed_studio(int count, int page_size);
  // The development student's own courses and lessons made again around `now_unix_ms`.
  void seed_student_timetable(std::int64_t now_unix_ms);
  // Replaces a course's enrolments with these course member records.
  void set_enrollments(const std::string& course, const Json& members);
  // Whether the roster request answers with its students ("full") or with none ("empty").
  void set_roster(const std::string& roster);
  // A study record that answers for its student ("student": {"userId"}) until reset().
  void set_study_profile(const Json& profile);
  // The role's ("student", "teacher") menu answer until reset(); null: its fixture again.
  void set_menu(const std::string& role, const Json& menu);
  // {"mode": "development" | "email" | "oidc", ...}; reset() restores the defaults.
  void set_sign_in(const Json& settings);
  // {"staleSaveAccepted", "openLibrary"}: the self-checks' wrong-on-purpose switches.
  void set_checks(const Json& switches);
  // The class-session switches (see the service's /_control/classroom); forgets every session.
  void set_classroom(const Json& switches = Json::object());
  // {"otherKey", "expired", "foreignRoom", "brokenPadding", "noSender"}: how the next realtime
  // joins sign their identity proofs; reset() restores honest proofs.
  void set_realtime_identity(const Json& switches);
  // Stores a class's checkpoint as the teacher's writes will.
  void store_checkpoint(const std::string& session, const Json& checkpoint);
  // {"session", "failPut", "forbidden", "delayMs"}: a class's checkpoint, leave and probe switches.
  void set_realtime_service(const Json& switches);
  // {"puts", "leaves", "probes", "writes", "lastSequence", "checkpoint"} of a class.
  Json realtime_service(const std::string& session);
  std::string origin() const { return "http://127.0.0.1:" + std::to_string(port_); }
  std::vector<Json> requests();
  // Requests whose path is `path`.
  std::vector<Json> requests_to(const std::string& path);
  Json stats();
  std::vector<Json> uploads();
  // [{"tenantId", "role"}, ...], or null for the one studio again.
  void set_memberships(const Json& memberships);
  // {"address", "ticket", "key"}: a relay ticket for any sender of a class.
  Json relay_ticket(const std::string& session, const std::string& sender);
  // {"forwarded", "confirmed", "badTag", "unknownTicket", "unconfirmed", "replayed", ...}
  Json relay_stats();
  // {"guestLifetime": seconds, "guestExpiresAt": text | null, "refuseGuests": flag}
  void set_quick(const Json& settings);
  // Every literacy test taken, with its "markRequests" and "marks" counters.
  std::vector<Json> literacy_tests();
  // The recording switches of the service and its file store (replaced as a whole).
  void set_recording_switches(const Json& switches);
  // {"puts", "completes", "recordings": {id: {"session", "bytes", "live", "complete", "parts"}}}
  Json recordings();
  // POST /_control/assets ({"add", "seed", "pageSize", "switches"}): the assets added.
  Json assets(const Json& spec);
  // {"assets", "uploads", "storePuts", "storeGets", "lastPutHeaders"}
  Json asset_state();
  // POST /_control/pdf-views ({"reset", "views", "nowMs", "advanceMs", "systemClock"}).
  void set_pdf_views(const Json& spec);
  // {"views": [State, ...], "nowMs"}
  Json pdf_views();
  // With a media server beside the service: dismisses the class's current media room, and tells
  // whether that room is still there.
  void dismiss_media_room();
  bool media_room_exists();
  bool media_room_exists(const std::string& room);
  // Moves the class to a new media room and destroys the old one once it has emptied:
  // {"old", "room", "rejoined"}. `keep_epoch`: under the old media epoch.
  Json rotate_media_room(bool keep_epoch = false);
  std::size_t media_room_participants();

 private:
  LocalService() : LocalService(std::vector<std::string>{}) {}
  Json call(const std::string& method, const std::string& path, const Json& body = nullptr);

  int pid_ = -1;
  int port_ = 0;
  int relay_port_ = 0;
  std::string test_token_;
};

}  // namespace testing_support
