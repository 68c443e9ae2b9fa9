#pragma once
// Sending the marks file's results to the service as literacy tests: one test per student and
// test start, its marks in chunks of at most 500. A test the service took or refused leaves the
// file; one met by an error stays for a later run.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/json.hpp"
#include "core/control/control_client.hpp"
#include "core/literacy/marks.hpp"

namespace literacy {

inline constexpr std::size_t kMarksPerRequest = 500;

struct UploadSummary {
  std::optional<std::string> error;  // the last failure met
  std::size_t uploaded = 0;          // marks of tests the service took
  std::size_t dropped = 0;           // marks of tests it refused, and entries that broke the rules
  std::size_t remaining = 0;         // the studio's entries still in the file afterwards
};

enum class TestOutcome { sent, refused };
// A POST's answer: the JSON value, or nothing when the service refused the request (400, 403,
// 404 or 422).
using PostAnswer = std::optional<base::json::Json>;

// Uploads every test of `tenant` in the file. Never fails as a whole.
UploadSummary upload_pending(const MarksFile& file, const control::ControlClient& client,
                             std::string_view tenant);

std::expected<TestOutcome, std::string> upload_test(const control::ControlClient& client,
                                                    std::string_view tenant,
                                                    std::string_view student,
                                                    std::int64_t started_at, bool shuffled,
                                                    const std::vector<Mark>& marks);

// POST under "v1/tenants/" with the bearer token and `idempotency_key`; no retry.
std::expected<PostAnswer, std::string> post_json(const control::ControlClient& client,
                                                 std::string_view path,
                                                 const base::json::Json& body,
                                                 std::string idempotency_key);

base::json::Json marks_to_json(const std::vector<Mark>& marks);

// The keys of a test's creation (from tenant, student and start) and of one marks chunk (from
// the test's id and the chunk's number): the same write always carries the same key, so the
// service recognises one re-sent after a lost answer.
std::string test_key(std::string_view tenant, std::string_view student, std::int64_t started_at);
std::string chunk_key(std::string_view test_id, std::size_t chunk);

}  // namespace literacy
