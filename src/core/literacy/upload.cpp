/*
 * Moves one tenant's marks from the local file to the service. upload_pending reads the file, sets
 * aside entries that break the rules, groups the rest into tests and hands each to upload_test,
 * which creates the test and then posts its marks in chunks through post_json. The file's lock is
 * not held during the network calls; each settled test is taken out afterwards by a fresh locked
 * update, so marks recorded meanwhile stay. A refusal is an outcome that settles a test, while an
 * error leaves its entries for another run.
 */
#include "core/literacy/upload.hpp"

#include <algorithm>
#include <array>
#include <span>

#include "core/base/digest.hpp"
#include "core/base/uuid.hpp"
#include "core/control/answer.hpp"
#include "core/control/service_address.hpp"

namespace literacy {
namespace {

using base::json::Json;

// A UUID-shaped key made from `text` (version 8: a name-based layout of our own).
std::string derived_key(std::string_view text) {
  // The first 16 of the digest's 32 bytes become the UUID, with the version and variant bits set
  // over them: 0xF7 would turn into 0x87 in byte 6 and into 0xB7 in byte 8. The same text gives
  // the same key in every run.
  const auto digest = base::sha256(text);
  std::array<std::uint8_t, 16> bytes{};
  std::copy_n(digest.begin(), bytes.size(), bytes.begin());
  bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x80);
  bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);
  return base::Uuid::from_bytes(bytes).to_string();
}

std::string literacy_base(std::string_view tenant) {
  return "v1/tenants/" + control::path_segment(tenant) + "/literacy";
}

struct Test {
  std::string student;
  std::int64_t started_at = 0;
  bool shuffled = false;
  std::vector<Pending> entries;
};

// Groups entries by student and start, tests in the order of their first entry and entries in file
// order. The tenant is not compared, so the caller must pass entries of one tenant only. The test
// takes its shuffled flag from its first entry.
std::vector<Test> tests_of(const std::vector<Pending>& entries) {
  std::vector<Test> tests;
  for (const auto& entry : entries) {
    auto found = std::ranges::find_if(tests, [&](const Test& t) {
      return t.student == entry.student && t.started_at == entry.started_at;
    });
    if (found == tests.end()) {
      tests.push_back({entry.student, entry.started_at, entry.shuffled, {}});
      // push_back may move the elements, so the iterator is taken anew.
      found = std::prev(tests.end());
    }
    found->entries.push_back(entry);
  }
  return tests;
}

// Removes the settled entries from the file; the error text when that failed.
std::optional<std::string> remove_settled(const MarksFile& file,
                                          const std::vector<Pending>& settled) {
  // The list is read again under the lock instead of writing back the caller's earlier copy, which
  // would lose marks recorded since. An unchanged size means that nothing matched, and the file is
  // not rewritten.
  auto done = file.update_if([&](std::vector<Pending>& list) {
    auto kept = remove_marks(list, settled);
    if (kept.size() == list.size()) return false;
    list = std::move(kept);
    return true;
  });
  if (!done) return done.error();
  return std::nullopt;
}

}  // namespace

std::string test_key(std::string_view tenant, std::string_view student, std::int64_t started_at) {
  // The first line keeps test keys apart from chunk keys, and the line breaks keep the parts
  // apart: "ab" with "c" gives another text than "a" with "bc".
  std::string text = "literacy-test\n";
  text += tenant;
  text += '\n';
  text += student;
  text += '\n';
  text += std::to_string(started_at);
  return derived_key(text);
}

std::string chunk_key(std::string_view test_id, std::size_t chunk) {
  std::string text = "literacy-marks\n";
  text += test_id;
  text += '\n';
  text += std::to_string(chunk);
  return derived_key(text);
}

Json marks_to_json(const std::vector<Mark>& marks) {
  Json list = Json::array();
  for (const auto& m : marks) {
    Json mark = Json::object();
    mark["seq"] = m.seq;
    mark["hanzi"] = m.hanzi;
    mark["correct"] = m.correct;
    mark["ms"] = m.ms;
    mark["attempt"] = m.attempt;
    mark["flipped"] = m.flipped;
    mark["at"] = m.at;
    list.push_back(std::move(mark));
  }
  return list;
}

std::expected<PostAnswer, std::string> post_json(const control::ControlClient& client,
                                                 std::string_view path, const Json& body,
                                                 std::string idempotency_key) {
  // The path must have no leading slash and no dot-dot part, so a request cannot leave the
  // tenants' branch; callers pass names through path_segment first.
  if (!path.starts_with("v1/tenants/") || control::has_dot_dot(path))
    return std::unexpected("请求路径无效");
  auto outgoing = client.signed_in_keyed("POST", path, body, std::move(idempotency_key));
  if (!outgoing) return std::unexpected(outgoing.error());
  auto answer = client.agent().send(outgoing->request, control::kSuccessBodyLimit);
  if (!answer) return std::unexpected("网络请求未完成");
  const int status = answer->status;
  // These four statuses return an empty PostAnswer inside a successful result, so callers must
  // test twice: first for an error, then for a refusal. Every other status goes to read_response.
  if (status == 400 || status == 403 || status == 404 || status == 422) return PostAnswer{};
  auto value = control::read_response<Json>(*answer);
  if (!value) return std::unexpected(value.error());
  return PostAnswer{std::move(*value)};
}

std::expected<TestOutcome, std::string> upload_test(const control::ControlClient& client,
                                                    std::string_view tenant,
                                                    std::string_view student,
                                                    std::int64_t started_at, bool shuffled,
                                                    const std::vector<Mark>& marks) {
  const std::string base = literacy_base(tenant);
  Json test = Json::object();
  test["startedAt"] = started_at;
  test["shuffled"] = shuffled;
  test["source"] = "app";
  // The test has to exist before its marks, as the id in this answer forms the path of the chunk
  // requests and part of their keys.
  auto created = post_json(client, base + "/students/" + control::path_segment(student) + "/tests",
                           test, test_key(tenant, student, started_at));
  if (!created) return std::unexpected(created.error());
  if (!*created) return TestOutcome::refused;
  const Json* id = base::json::member(**created, "id");
  if (id == nullptr || !id->is_string())
    return std::unexpected(std::string(control::kBadAnswerText));
  const std::string test_id = id->get<std::string>();
  const std::string marks_path = base + "/tests/" + control::path_segment(test_id) + "/marks";
  // With 1200 marks the chunks 0, 1 and 2 cover 0 to 499, 500 to 999 and 1000 to 1199. An empty
  // list sends no chunk and still ends as sent.
  for (std::size_t start = 0, chunk = 0; start < marks.size(); start += kMarksPerRequest, ++chunk) {
    const auto end = std::min(marks.size(), start + kMarksPerRequest);
    const std::vector<Mark> part(marks.begin() + static_cast<std::ptrdiff_t>(start),
                                 marks.begin() + static_cast<std::ptrdiff_t>(end));
    Json body = Json::object();
    body["marks"] = marks_to_json(part);
    auto sent = post_json(client, marks_path, body, chunk_key(test_id, chunk));
    // The first error or refusal ends the test, and later chunks are not tried.
    if (!sent) return std::unexpected(sent.error());
    if (!*sent) return TestOutcome::refused;
  }
  return TestOutcome::sent;
}

UploadSummary upload_pending(const MarksFile& file, const control::ControlClient& client,
                             std::string_view tenant) {
  UploadSummary summary;
  auto read = file.read();
  if (!read) {
    summary.error = read.error();
    return summary;
  }
  // Entries are moved out of the list just read, which is not used again after the loop.
  std::vector<Pending> mine;
  std::vector<Pending> broken;
  for (auto& entry : *read) {
    if (entry.tenant != tenant) continue;
    // An entry that breaks the page's rules was edited outside the client: never sent.
    (valid_entry(entry) ? mine : broken).push_back(std::move(entry));
  }
  if (!broken.empty()) {
    if (auto failed = remove_settled(file, broken)) summary.error = *failed;
    summary.dropped += broken.size();
  }
  for (const auto& test : tests_of(mine)) {
    std::vector<Mark> marks;
    marks.reserve(test.entries.size());
    for (const auto& entry : test.entries) marks.push_back(entry.mark);
    auto outcome = upload_test(client, tenant, test.student, test.started_at, test.shuffled, marks);
    if (!outcome) {
      summary.error = outcome.error();
      // An error concerns this test alone: its entries stay in the file and the next test is still
      // tried.
      continue;
    }
    // Sent and refused tests both leave the file; the outcome only decides which count grows, by
    // marks and not by tests.
    if (auto failed = remove_settled(file, test.entries)) summary.error = *failed;
    (*outcome == TestOutcome::sent ? summary.uploaded : summary.dropped) += test.entries.size();
  }
  // Counted from the file and not from the lists above, so it includes marks recorded during the
  // upload.
  summary.remaining = pending_count(file, tenant);
  return summary;
}

}  // namespace literacy
