/*
 * Keeps the service's working data in memory: seeded courses and lessons, sign-in tokens, join
 * answers, email challenges, the request log and uploads. Requests reach the log through the route
 * wrappers in server.cpp, which hold the state's mutex around the call; the State methods here
 * take no lock themselves. Tokens, joins, challenges, logged requests and uploads each pair their
 * store with an age order or a byte count, and make room by dropping the oldest entries before
 * adding a new one. The random generators are shared by threads and guard themselves with their
 * own mutexes.
 */
#include "state.hpp"

#include "limits.hpp"
#include "student_timetable.hpp"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <random>

namespace local_service {

std::string new_uuid() {
  static std::mutex mutex;
  static std::mt19937_64 engine{std::random_device{}()};
  std::uint64_t hi = 0, lo = 0;
  {
    std::lock_guard lock(mutex);
    hi = engine();
    lo = engine();
  }
  // Replaces one hex digit, the first of the third group: abcd becomes 4bcd.
  hi = (hi & 0xffffffffffff0fffULL) | 0x0000000000004000ULL;  // version 4
  // Forces the top two bits to 10, so the fourth group starts with 8, 9, a or b: ffff becomes
  // bfff.
  lo = (lo & 0x3fffffffffffffffULL) | 0x8000000000000000ULL;  // RFC 4122 variant
  // 36 characters of text and the terminating zero.
  char text[37];
  std::snprintf(text, sizeof text, "%08x-%04x-%04x-%04x-%012llx", static_cast<unsigned>(hi >> 32),
                static_cast<unsigned>((hi >> 16) & 0xffff), static_cast<unsigned>(hi & 0xffff),
                static_cast<unsigned>(lo >> 48),
                static_cast<unsigned long long>(lo & 0xffffffffffffULL));
  return text;
}

// Collects bytes in a bit buffer and emits a character for every six bits, without "=" padding.
// Bits already emitted stay in the buffer; the mask with 63 hides them until they shift out at the
// top.
std::string base64url(const unsigned char* bytes, std::size_t size) {
  static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
  std::string out;
  std::uint32_t bits = 0;
  int count = 0;
  for (std::size_t i = 0; i < size; ++i) {
    bits = (bits << 8) | bytes[i];
    count += 8;
    while (count >= 6) {
      count -= 6;
      out += alphabet[(bits >> count) & 63];
    }
  }
  // Left-over bits are filled with zeros on the right. The single byte 0xff gives "_" for its
  // first six bits, then 11 becomes 110000, which is 48, or "w".
  if (count > 0) out += alphabet[(bits << (6 - count)) & 63];
  return out;
}

// 32 bytes are 256 bits: 42 full groups of six and four bits over, so the token has 43 characters.
std::string random_token() {
  static std::mutex mutex;
  static std::random_device device;
  unsigned char bytes[32];
  {
    std::lock_guard lock(mutex);
    for (auto& b : bytes) b = static_cast<unsigned char>(device());
  }
  return base64url(bytes, sizeof bytes);
}

State::State(const Fixtures& answers)
    : fixtures(answers), tenant_id("5f0c2a8e-3b1d-4c6e-9a7f-2d4b6e8c0a11") {
  recording_link_key = random_token();
  // Must come before seed_studio, which puts the teacher's user id into each course.
  identities["teacher"] = {"0d5e7a4c-1f2b-4a3c-8d9e-6b7a5c4d3e21", "本地老师", "teacher"};
  identities["student"] = {"9a8b7c6d-5e4f-4a3b-9c2d-1e0f9a8b7c6d", "本地学生", "student"};
  seed_studio(3, 2);
  seed_student_timetable(std::chrono::duration_cast<std::chrono::milliseconds>(
                             std::chrono::system_clock::now().time_since_epoch())
                             .count());
}

void State::seed_student_timetable(std::int64_t now_unix_ms) {
  auto made = student_timetable(
      first_item(fixtures.at("tenant-courses.page-course.json"), "/items"),
      first_item(fixtures.at("tenant-lessons.page-lesson.json"), "/items"), now_unix_ms);
  student_courses = std::move(made.courses);
  student_lessons = std::move(made.lessons);
}

// Replaces the teacher's lists entirely, with fresh ids on each call; the student's timetable is
// left alone. One course, lesson and preparation are made per step, and the lesson points to its
// course by id.
void State::seed_studio(std::size_t count, std::size_t new_page_size) {
  page_size = new_page_size == 0 ? 1 : new_page_size;
  courses.clear();
  lessons.clear();
  preparations.clear();
  const Json& course = first_item(fixtures.at("tenant-courses.page-course.json"), "/items");
  const Json& lesson = first_item(fixtures.at("tenant-lessons.page-lesson.json"), "/items");
  const Json& summary = first_item(fixtures.at("preparations.page-summary.json"), "/items");
  for (std::size_t i = 0; i < count; ++i) {
    const std::string course_id = new_uuid();
    const std::string number = std::to_string(i + 1);
    courses.push_back(filled(course, {{"/id", course_id},
                                      {"/title", "中文课程 " + number},
                                      {"/teacherIds", Json::array({identities["teacher"].user_id})},
                                      {"/version", "1"}}));
    lessons.push_back(filled(lesson, {{"/id", new_uuid()},
                                      {"/courseId", course_id},
                                      {"/title", "第 " + number + " 课"},
                                      {"/version", "1"}}));
    // The item count is the loop index, so three seeds hold 0, 1 and 2 items and the first is an
    // empty preparation.
    preparations.push_back(filled(summary, {{"/id", new_uuid()},
                                            {"/title", "第 " + number + " 课 · 备课"},
                                            {"/revision", "1"},
                                            {"/itemCount", i}}));
  }
}

std::optional<Identity> State::identity_for(const std::string& authorization) {
  static const std::string prefix = "Bearer ";
  // Matches at position 0 only, and with exact case: "bearer x" gives no identity.
  if (authorization.rfind(prefix, 0) != 0) return std::nullopt;
  const std::string token = authorization.substr(prefix.size());
  auto found = tokens.find(token);
  if (found == tokens.end()) return std::nullopt;
  // A guest's access ends at its expiry.
  if (auto guest = classes.guest_expiry.find(token);
      guest != classes.guest_expiry.end() && std::time(nullptr) >= guest->second)
    return std::nullopt;
  return found->second;
}

namespace {

// Keeps `value` under `key`, forgetting the oldest keys beyond `limit`: sign-ins and joins
// come from outside, and a service that runs for hours must not grow with each one.
template <class Map>
typename Map::mapped_type& remember(Map& map, std::deque<std::string>& order,
                                    const std::string& key, typename Map::mapped_type value,
                                    std::size_t limit) {
  // Stops at one below the limit, so the new key fits. Callers must pass a key not yet kept: a
  // repeated key would stand twice in the order, and dropping its older place would erase the live
  // value.
  while (order.size() >= limit) {
    map.erase(order.front());
    order.pop_front();
  }
  order.push_back(key);
  return map[key] = std::move(value);
}

constexpr std::size_t kMaxTokens = 100'000;
constexpr std::size_t kMaxJoins = 10'000;

}  // namespace

std::string State::issue_token(const Identity& who) {
  std::string token = "dev-" + who.role + "-" + std::to_string(next_token++) + "-" + new_uuid();
  remember(tokens, token_order, token, who, kMaxTokens);
  return token;
}

// Shares the map and age order of issue_token, so both kinds count towards one limit and either
// can push out the other's oldest.
std::string State::issue_short_token(const Identity& who) {
  std::string token = random_token();
  remember(tokens, token_order, token, who, kMaxTokens);
  return token;
}

// The first call for a key builds the answer and later ones get the same one back, until it is
// pushed out. make() runs before anything is evicted or stored, so if it throws, the joins are
// unchanged. The reference points into the map: use it before a later join can evict the entry.
const Json& State::join_answer(const std::string& key, const std::function<Json()>& make) {
  if (auto found = joins.find(key); found != joins.end()) return found->second;
  return remember(joins, join_order, key, make(), kMaxJoins);
}

bool valid_sign_in_mode(const std::string& mode) {
  return mode == "development" || mode == "email" || mode == "oidc";
}

namespace {

// What a kept record costs: its strings' bytes and the record itself.
std::size_t record_bytes(const RecordedRequest& r) {
  // Must give the same number when a record is added and when it is dropped, or the running total
  // drifts; a kept record's strings therefore must not change.
  return sizeof r + r.method.size() + r.path.size() + r.target.size() + r.idempotency_key.size() +
         r.authorization.size() + r.content_type.size() + r.body.size();
}

std::size_t upload_size(const Upload& u) {
  return sizeof u + u.name.size() + u.device.size() + u.content.size() + u.idempotency_key.size();
}

// A copy, not resize: a cut string keeps its whole allocation.
void cut(std::string& text, std::size_t size) {
  if (text.size() > size)
    text = text.substr(0, size);
  else if (text.capacity() > text.size() + 64)
    text.shrink_to_fit();
}

}  // namespace

void State::record(RecordedRequest request) {
  constexpr std::size_t kMaxBody = 64 * 1024;
  cut(request.body, kMaxBody);
  // Each string's own size as the limit shortens nothing; the call only gives back spare capacity,
  // which record_bytes does not count.
  for (std::string* text :
       {&request.method, &request.path, &request.target, &request.idempotency_key,
        &request.authorization, &request.content_type})
    cut(*text, text->size());
  const std::size_t size = record_bytes(request);
  // The check for an empty log also ends the loop for a record larger than the whole budget:
  // everything older goes and it is kept alone.
  while (!requests.empty() && (requests.size() >= limits::kRequestLogEntries ||
                               recorded_bytes + size > limits::kRequestLogBytes)) {
    recorded_bytes -= record_bytes(requests.front());
    requests.pop_front();
  }
  recorded_bytes += size;
  // Counts every request ever recorded, so numbers are not reused after eviction and a gap at the
  // front shows what was dropped.
  request.sequence = ++recorded;
  requests.push_back(std::move(request));
}

// Bounded by bytes only, not by number. An upload over the budget by itself displaces all others
// and is still kept.
void State::keep_upload(Upload upload) {
  const std::size_t size = upload_size(upload);
  while (!uploads.empty() && upload_bytes + size > limits::kDiagnosticsBytes) {
    upload_bytes -= upload_size(uploads.front());
    uploads.pop_front();
  }
  upload_bytes += size;
  uploads.push_back(std::move(upload));
}

Json State::kept_bytes() const {
  return Json{{"requestLog", recorded_bytes},
              {"diagnostics", upload_bytes},
              {"assetStore", asset_service.store_bytes}};
}

// Uses the same keys as kept_bytes, so each total can be read against its limit.
Json State::byte_budgets() const {
  return Json{{"requestLog", limits::kRequestLogBytes},
              {"diagnostics", limits::kDiagnosticsBytes},
              {"assetStore", limits::kAssetStoreBytes}};
}

std::string State::start_email_challenge(const std::string& email, const std::string& code) {
  constexpr std::size_t kMaxChallenges = 10'000;
  while (challenge_order.size() >= kMaxChallenges) {
    email_challenges.erase(challenge_order.front());
    challenge_order.pop_front();
  }
  // Shaped as the recorded answer's challenge: 43 URL-safe characters.
  std::string id;
  // Each UUID gives 32 hex digits once its dashes are skipped, so two rounds make 64, cut to 43
  // below.
  while (id.size() < 43)
    for (char c : new_uuid())
      if (c != '-') id += c;
  id.resize(43);
  email_challenges[id] = {email, code, 0};
  challenge_order.push_back(id);
  return id;
}

}  // namespace local_service
