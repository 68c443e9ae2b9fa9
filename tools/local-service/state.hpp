#pragma once
// The service's in-memory state: identities and their tokens, the studio's data, join records,
// uploaded diagnostics, fault switches and the log of requests that tests read back.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "asset_state.hpp"
#include "classes.hpp"
#include "external_issuer.hpp"
#include "faults.hpp"
#include "fixtures.hpp"
#include "janus/janus_child.hpp"
#include "store_files.hpp"

namespace local_service {

struct Identity {
  std::string user_id;
  std::string display_name;
  std::string role;  // "teacher" or "student"
};

// One class's realtime side: the Ed25519 key pair that signs its identity proofs, its media epoch
// and the teacher's stored checkpoint (null until one is stored).
struct RealtimeClass {
  std::string private_seed;  // 32 raw bytes
  std::string public_key;    // 32 raw bytes
  std::string epoch;
  Json checkpoint;
  Json participants = Json::array();  // the records of everyone who joined, in join order
  // The connection each join handed out: connectionId -> participant; and each participant's
  // latest one.
  std::map<std::string, std::string> connection_owner;
  std::map<std::string, std::string> connection_of;
  // Lease terms: a device's first realtime join gets "1" and its rejoins keep it; each
  // connection carries its device's term (one missing from the map is "1"). The devices whose
  // connections the test disconnect cut join next as rejoins.
  std::map<std::string, std::string> lease_of_device;
  std::map<std::string, std::string> lease_of_connection;
  std::set<std::string> cut_devices;
  std::int64_t cuts = 0;
  // Each device's connection from its latest join, until a leave names it; the connections the
  // test disconnect closed (an access probe naming one is told so), and the joins of a device
  // whose connection was closed.
  std::map<std::string, std::string> live_connection_of_device;
  // Each member's newest realtime connection from a device, keyed by user and device (one
  // process may hold a teacher and a student on one device), and the key of every connection:
  // only the newest one writes the class's document.
  std::map<std::pair<std::string, std::string>, std::string> newest_connection_of_member;
  std::map<std::string, std::pair<std::string, std::string>> member_of_connection;
  std::set<std::string> closed_connections;
  std::int64_t rejoins = 0;
  // What the class's clients told the service, for tests to read: checkpoint PUTs, leave
  // calls and access probes, and the order of the writes ("put", "leave").
  std::int64_t puts = 0;
  std::int64_t leaves = 0;
  std::int64_t probes = 0;
  std::vector<std::string> writes;
  Json last_sequence;  // the stored checkpoint's "sequence"
  // Switches: checkpoint PUTs fail with 503, access probes answer 403 FORBIDDEN, and every
  // checkpoint, leave and probe call waits this long first.
  bool fail_put = false;
  bool forbidden = false;
  std::int64_t delay_ms = 0;
};

// How the next realtime joins sign their identity proofs; tests set it through
// /_control/realtime-identity to see each refusal of the client.
struct IdentitySwitches {
  bool other_key = false;       // signed with a key that is not the class's
  bool expired = false;         // "expires" one minute in the past
  bool foreign_room = false;    // "room" names another class
  bool broken_padding = false;  // the payload's Base64 loses its "=" padding
  bool no_sender = false;       // the payload carries no "sender"
};

// How the service tells clients to sign in, and how its sign-in endpoints answer; tests change it
// through /_control/sign-in.
struct SignInSettings {
  std::string mode = "development";  // "development", "email" or "oidc"
  std::string client_id = "peluclass-desktop";
  std::string audience = "peluclass-classroom";
  std::string oidc_password = "local-classroom-password";  // of both test identities
  std::optional<std::int64_t> oidc_expires_in = 300;       // none: "expires_in" left out
  bool oidc_refresh = true;                                // answers carry "refresh_token"
  // The client's policy grants "offline_access" (a refresh token) without asking for consent;
  // off, only an authorization request with "prompt=consent" gets one, as a standard provider.
  bool oidc_refresh_policy = true;
  bool oidc_rotate = true;  // a refresh replaces the token
  std::int64_t email_expires_in = 900;
};

bool valid_sign_in_mode(const std::string& mode);

// An authorization code of the identity provider, waiting for its one exchange.
struct AuthorizationCode {
  std::string client_id;
  std::string redirect_uri;
  std::string challenge;
  Identity who;
  bool offline = false;  // "offline_access" granted: the exchange gives a refresh token
  std::string nonce;     // the request's, returned in the ID token
};

struct EmailAccount {
  Identity who;
  std::optional<std::string> password;
};

struct EmailChallenge {
  std::string email;
  std::string code;
  int wrong_tries = 0;  // the challenge is spent after kMaxCodeTries
};
constexpr int kMaxCodeTries = 5;

struct RecordedRequest {
  std::uint64_t sequence = 0;
  std::uint64_t connection = 0;
  std::string method;
  std::string path;
  std::string target;
  std::string idempotency_key;
  std::string authorization;
  std::string content_type;
  std::string body;
};

struct Upload {
  std::string name;
  std::string device;
  std::string content;  // the decompressed file
  std::string idempotency_key;
};

// A recording part the file store holds: its bytes in the store's folder, so that the
// recording's link can serve them back.
struct StoredPart {
  std::uint64_t bytes = 0;
  std::string sha256;  // lower-case hex
  std::optional<StoredFile> file;
};

struct ServiceRecording {
  std::string session;
  std::string lesson;  // the lesson whose class it records; empty when the class had none
  Json started_at;     // as the registration named them (RFC 3339 texts, or null)
  Json ended_at;
  std::uint64_t bytes = 0;
  bool live = false;
  bool complete = false;
  std::uint64_t part_bytes = 8'388'608;
  std::map<std::uint64_t, StoredPart> parts;
  // Carried in the part addresses: the store takes a part only with the token of its own
  // registration, since the part PUT carries no sign-in.
  std::string upload_token;
};

// How the recording endpoints and the file store misbehave; tests set them through
// /_control/recordings, a reset clears them.
struct RecordingSwitches {
  bool ready = false;              // every registration answers "ready": true
  std::optional<Json> part_bytes;  // "partBytes" as sent (0, "8388608", 4194304, ...)
  std::optional<std::vector<std::uint64_t>> parts;  // the parts a plan lists
  std::map<std::uint64_t, int> part_status;         // a part's PUT answered with this status
  std::optional<std::uint64_t> reset_after;         // a PUT's connection closes after N bytes
  bool redirect = false;                            // PUTs answered 307 elsewhere
  Json lesson_recordings = Json::object();          // lesson id -> its "recordings" value
  std::optional<int> complete_status;               // every completion answered with it
  std::int64_t link_seconds = 3600;                 // how long a listed link serves
  std::uint64_t link_extra_bytes = 0;               // the link serves this many bytes more
};

class EventRelay;

class State {
 public:
  explicit State(const Fixtures& fixtures);

  const Fixtures& fixtures;  // read only, so outside the mutex
  // Set before serving: the role menus are the whole development menus, not the fixtures.
  bool development_menus = false;

  std::mutex mutex;  // guards everything below
  // Told of every realtime join and leave (the test disconnect waits for the rejoins).
  std::condition_variable realtime_changed;

  std::string tenant_id;
  std::map<std::string, Identity> identities;  // by role
  std::map<std::string, Identity> tokens;      // bearer token -> identity, the latest 100,000
  std::deque<std::string> token_order;         // oldest first
  std::uint64_t next_token = 1;

  std::vector<Json> courses;
  std::vector<Json> lessons;
  std::vector<Json> preparations;  // the summaries of every course's preparation list
  // The development student's own courses and lessons (student_timetable.hpp), listed to the
  // student before the studio's.
  std::vector<Json> student_courses;
  std::vector<Json> student_lessons;
  bool roster_empty = false;  // the roster answers with no students
  // A study record that answers for its student in place of the fixture (/_control/study).
  std::optional<Json> seeded_profile;
  // A role's menu answer in place of its fixture, by role ("student", "teacher").
  std::map<std::string, Json> seeded_menus;
  std::size_t page_size = 2;

  // The issuer that the sign-in configuration names in place of /oidc; its tokens are checked
  // by introspection (outside the mutex: it has its own).
  ExternalIssuer* external = nullptr;
  // The UDP event relay whose tickets the media grants carry; none without "--relay-port".
  EventRelay* relay = nullptr;

  // The service's own media server, when janus is installed: media grants name a real room on
  // it (the rooms are made under the mutex).
  janus_child::JanusServer* janus = nullptr;

  SignInSettings sign_in;
  SignInSettings start_sign_in;  // what reset restores: the sign-in the service started with
  std::map<std::string, AuthorizationCode> oidc_codes;
  std::map<std::string, Identity> oidc_refresh;            // refresh token -> identity
  std::map<std::string, EmailAccount> email_accounts;      // by address
  std::map<std::string, EmailChallenge> email_challenges;  // by challenge
  std::deque<std::string> challenge_order;                 // oldest first
  std::string last_email_code;
  std::map<std::string, std::string> email_refresh;  // refresh token -> address

  std::deque<Upload> uploads;  // the latest ones, limits::kDiagnosticsBytes at most
  std::size_t upload_bytes = 0;
  // By Idempotency-Key: the answer given, so a repeat matches; the latest 10,000.
  std::map<std::string, Json> joins;
  std::deque<std::string> join_order;  // oldest first
  // By class session id: the latest 10,000 classes joined in realtime.
  std::map<std::string, RealtimeClass> realtime;
  std::deque<std::string> realtime_order;  // oldest first
  // The media epoch a class starts under (the classroom switch "mediaEpoch"); empty: a random one.
  std::string first_media_epoch;
  IdentitySwitches identity_switches;

  std::map<std::string, ServiceRecording> recordings;  // by recording id
  RecordingSwitches recording_switches;
  // Part PUTs under way, by recording and in all; a reset leaves them, each ends its own.
  std::map<std::string, std::size_t> recording_uploads_of;
  std::size_t recording_uploads = 0;
  std::uint64_t store_puts = 0;
  std::uint64_t recording_completes = 0;
  std::uint64_t recording_store_bytes = 0;  // kept and reserved, within the store's bound
  std::string recording_link_key;           // signs the recordings' links; random per start
  AssetService asset_service;

  Classes classes;

  FaultTable faults;
  // The latest requests, bodies cut to 64 KiB, within limits::kRequestLogBytes and
  // limits::kRequestLogEntries.
  std::deque<RecordedRequest> requests;
  std::size_t recorded_bytes = 0;  // of the whole records
  std::uint64_t recorded = 0;
  std::uint64_t connections = 0;

  // Replaces the studio's courses, lessons and preparation summaries with `count` generated
  // ones each, shaped like the items of their list fixtures.
  void seed_studio(std::size_t count, std::size_t new_page_size);
  // Makes the student's own courses and lessons again, relative to `now_unix_ms`.
  void seed_student_timetable(std::int64_t now_unix_ms);
  std::optional<Identity> identity_for(const std::string& authorization);
  std::string issue_token(const Identity& who);
  // An access token of 43 base64url characters, as the e-mail sign-in hands out.
  std::string issue_short_token(const Identity& who);
  // The join answer kept for this key, made with `make` the first time it is asked for.
  const Json& join_answer(const std::string& key, const std::function<Json()>& make);
  void record(RecordedRequest request);
  // Keeps an upload, forgetting the oldest ones beyond the bound.
  void keep_upload(Upload upload);
  // The bytes each store keeps, and its bound: {"requestLog", "diagnostics", "assetStore"}.
  Json kept_bytes() const;
  Json byte_budgets() const;
  // Starts an e-mail challenge, forgetting the oldest beyond the bound; its id.
  std::string start_email_challenge(const std::string& email, const std::string& code);
};

std::string new_uuid();
// 32 random bytes as unpadded base64url: 43 characters.
std::string random_token();
std::string base64url(const unsigned char* bytes, std::size_t size);

}  // namespace local_service
