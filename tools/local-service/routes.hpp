#pragma once
// Route groups of the service, one per area, and the helpers they share.
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <httplib.h>

#include "body_sink.hpp"
#include "limits.hpp"
#include "route_table.hpp"
#include "state.hpp"

namespace local_service {

using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;
// A PUT's handler that reads the body itself, piece by piece.
using StreamHandler =
    std::function<void(const httplib::Request&, httplib::Response&, const httplib::ContentReader&)>;
// A PUT's handler that checks the head and hands back the sink for its body, or answers in `res`
// and gives none (the body is then left unread).
using SinkHandler =
    std::function<std::shared_ptr<BodySink>(const httplib::Request&, httplib::Response&)>;
// What serves a route: one of the three.
struct RouteHandler {
  Handler plain;
  StreamHandler streamed;
  SinkHandler sunk;
  bool in_place = false;  // a plain handler that never blocks
};

// Registers the service's routes with the largest body each accepts. Each request to a service
// route is recorded and its path's fault switch is applied before the handler runs (the body
// has been read by then); a control route is neither, and answers only requests that carry the
// test token in "X-Test-Token".
class Routes {
 public:
  Routes(RouteTable& table, std::vector<RouteHandler>& handlers, State& state,
         std::string test_token)
      : table_(table), handlers_(handlers), state_(state), test_token_(std::move(test_token)) {}
  void get(const std::string& pattern, Handler handler);
  void post(const std::string& pattern, Handler handler,
            std::size_t body_limit = limits::kSmallBody);
  void put(const std::string& pattern, Handler handler,
           std::size_t body_limit = limits::kSmallBody);
  void del(const std::string& pattern, Handler handler);
  void control(const std::string& method, const std::string& pattern, Handler handler);
  // A PUT whose handler reads the body itself, piece by piece (recorded without its body). The
  // handler runs once the head is in, so that it can refuse before a byte of the body is read.
  void put_streamed(const std::string& pattern, StreamHandler handler, std::size_t body_limit,
                    std::chrono::seconds request_time);
  // A PUT whose body goes into the sink its handler hands back (recorded without its body), so
  // that a slow body holds no worker.
  void put_sunk(const std::string& pattern, SinkHandler handler, std::size_t body_limit,
                std::chrono::seconds request_time);
  // Answers, for each method, every path that no other route takes.
  void fallback(Handler handler);
  // The route added before as `method` and `pattern` (a plain one) never blocks: its handler
  // runs on its connection's thread, with no hand-over to a worker. Every route's handler runs on
  // a worker unless so marked: one that may wait (a sleep, a file, the network, another request,
  // a lock held across slow work) would hold up every connection of its thread. Fit for a
  // handler that only reads and writes the state under its lock.
  void in_place(const std::string& method, const std::string& pattern);

 private:
  void add(const std::string& method, const std::string& pattern, Handler handler,
           std::size_t body_limit, bool fallback = false);
  Handler wrap(Handler handler);
  RouteTable& table_;
  std::vector<RouteHandler>& handlers_;
  State& state_;
  std::string test_token_;
  std::map<std::string, std::size_t> plain_;  // "METHOD pattern" to route number
};

void add_control_routes(Routes& routes, State& state);
void add_realtime_control_routes(Routes& routes, State& state);
void add_test_routes(Routes& routes);
void add_auth_routes(Routes& routes, State& state);
void add_studio_routes(Routes& routes, State& state);
void add_study_routes(Routes& routes, State& state);
void add_session_routes(Routes& routes, State& state);
// Class sessions as the room client opens and joins them; steered by /_control/classroom.
void add_classroom_routes(Routes& routes, State& state, bool test_controls);
// Test controls only: the media room dismissed or replaced, and whether a room is still there.
void add_media_control_routes(Routes& routes, State& state);
// Switches that make the service wrong on purpose for the self-checks.
struct CheckSwitches {
  std::atomic<bool> stale_save_accepted{false};       // a preparation save ignores its revision
  std::atomic<bool> open_library{false};              // anyone signed in reads any course's library
  std::atomic<bool> former_controller_writes{false};  // a PDF view takes steps from anyone
  std::atomic<bool> resend_new_revision{false};       // a resent PDF view step is a new one
  std::atomic<bool> lesson_version_unchanged{false};  // a lesson update keeps its version
  std::atomic<bool> stale_lesson_accepted{false};     // a lesson update ignores its version
  std::atomic<bool> student_opens_class{false};       // a student's look opens the class
  std::atomic<bool> new_lease_after_disconnect{false};  // a cut device rejoins on a new term
};
CheckSwitches& check_switches();
// A seeded preparation as the service reads it (the sample, or one of the seeded summaries filled
// from it) until a save stores it among the made ones; none for another id. The caller holds the
// lock.
std::optional<Json> seeded_preparation(const State& state, const std::string& id);
// A published preparation's items, kept by snapshot id for the classroom's material requests.
void remember_snapshot(const std::string& snapshot, const Json& items,
                       const Json& stages = Json::array());
// A published version as "preparation-snapshots/{id}" answers it: its file items and stages.
std::optional<Json> snapshot_answer(const std::string& snapshot);
// The published item (without its private teacher note) and its asset version, when known.
std::optional<std::pair<Json, std::string>> snapshot_item(const std::string& snapshot,
                                                          const std::string& item);
// A student not enrolled (active) in a course the service keeps enrolments for. Takes the lock.
bool course_closed_to(State& state, const std::string& course, const Identity& who);
// The self-checks' courses: what a caller may list of the studio's courses and lessons (the
// studio's own samples, and the created courses the caller teaches or is enrolled in), and the
// invitations waiting for the caller's e-mail address. Take the lock.
std::vector<Json> visible_courses(State& state, const Identity& who);
std::vector<Json> visible_lessons(State& state, const Identity& who);
Json pending_invitations(State& state, const Identity& who);
// Whether the teacher's checkpoint of the session says the class has ended. Takes the lock.
bool class_ended(State& state, const std::string& session);
// The session of the lesson's open class, if one is open. Takes the classroom's lock.
std::optional<std::string> active_class_session(const std::string& lesson);
// The classroom switches as the realtime join and checkpoint apply them: a refusal text for this
// join, and whether the checkpoint answer carries its "checkpoint" member.
std::optional<std::string> classroom_join_refusal(const std::string& session);
bool classroom_checkpoint_key();
// The class's room at the media provider, as the media plan and the grants name it.
std::string classroom_provider_room();
// Moves the class to another room at the media provider (the media rotation control); until
// the next classroom reset.
void set_classroom_provider_room(const std::string& room);
// The lesson a class session was opened for, and when (Unix ms); none for a session it does
// not know. Takes the classroom's lock.
struct SessionOpening {
  std::string lesson;
  std::int64_t opened_ms = 0;
};
std::optional<SessionOpening> class_session_lesson(const std::string& session);
// The class session's policy as it was opened with; null for a session it does not know.
Json classroom_session_policy(const std::string& session);
// A participant's media user id: its realtime sender id, the vendorUserId of its binding and of
// its grant. The user id without its hyphens, so that a UUID fits the provider's 32 characters
// of letters, digits, "-" and "_".
std::string media_user_id(const std::string& user_id);
// The shared PDF view of classroom materials; /_control/pdf-views with `test_controls`. The
// service starts with one view: the sample class's PDF, in the one studio.
inline constexpr const char* kSampleViewRoom = "6d1e2f3a-4b5c-4d6e-8f70-8192a3b4c5d6";
inline constexpr const char* kSampleViewInstance = "0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d";
void add_pdf_view_routes(Routes& routes, State& state, bool test_controls);
void add_recording_routes(Routes& routes, State& state);
// A held lesson's board: its class's last saved document, for the course's members.
void add_held_board_routes(Routes& routes, State& state);
// The file store: PUTs read piece by piece, so that tests can break a body part-way.
void add_file_store_routes(Routes& routes, State& state);
// The asset API: library, preparations, manifests and grants; uploads with their tickets; the
// store of asset files; and /_control/assets.
void add_asset_routes(Routes& routes, State& state);
void add_asset_upload_routes(Routes& routes, State& state);
void add_asset_store_routes(Routes& routes, State& state);
void add_asset_control_routes(Routes& routes, State& state);
void add_realtime_routes(Routes& routes, State& state);
// The teacher's checkpoint writes and the leave call; their switches and counters.
void add_realtime_service_routes(Routes& routes, State& state);
void add_realtime_service_control_routes(Routes& routes, State& state);
// Sleeps for the class's delay switch, if one is set (outside the lock).
void wait_for_class_switch(State& state, const std::string& session);
// The class of a session id, made (with its key pair and epoch) at first use.
RealtimeClass& class_of(State& state, const std::string& session);
// A fresh media epoch: an unsigned decimal text.
std::string new_media_epoch();
// The lease term a connection of the class was handed ("1" when the join did not record one).
std::string lease_term_of(const RealtimeClass& room, const std::string& connection);
// A participant of the class document as the realtime join lists the caller.
Json participant_record(const Identity& who);
void add_diagnostics_routes(Routes& routes, State& state);
// Enrolments, quick classes, menus and literacy; their test controls with `test_controls`.
void add_class_routes(Routes& routes, State& state, bool test_controls);
void add_oidc_routes(Routes& routes, State& state);
// With `test_controls`, also the test mailbox "/_test/email-code".
void add_email_routes(Routes& routes, State& state, bool test_controls);
// The product's update feed. Without `test_controls` it offers nothing newer; with them it offers
// the signed test update, and the test feeds, the package and the feed's public key
// "/_test/update-key" exist.
void add_update_routes(Routes& routes, bool test_controls);
// The small study site the client's embedded page view opens.
void add_site_routes(Routes& routes);

// "http://127.0.0.1:PORT": the service's own bound address, never a Host a request named.
std::string service_origin();

void send_json(httplib::Response& res, int status, const Json& body);
void send_message(httplib::Response& res, int status, const std::string& message);
// The caller's identity from its bearer token; answers 401 itself when there is none.
std::optional<Identity> require_login(State& state, const httplib::Request& req,
                                      httplib::Response& res);
// One page of `items` from the request's "cursor" ("after N": continue at index N), shaped like
// the page fixture `page_fixture`; the last page sends the cursor as null.
void send_page(const httplib::Request& req, httplib::Response& res, const Json& page_fixture,
               const std::vector<Json>& items, std::size_t page_size);
// The request body as JSON, nested at most limits::kJsonDepth deep; answers 400 itself when
// it is not.
std::optional<Json> json_body(const httplib::Request& req, httplib::Response& res);

}  // namespace local_service
