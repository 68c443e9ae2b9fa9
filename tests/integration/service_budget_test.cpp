// What the service keeps of accepted requests stays within the bounds its own counters state:
// the request log with long paths and keys, diagnostics uploads that unpack large, and the asset
// store, the oldest going first; and file-store PUTs are refused on their head.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <httplib.h>

#include "core/base/base64.hpp"
#include "core/base/digest.hpp"
#include "core/media_diagnostics/sending/upload.hpp"
#include "local_service.hpp"
#include "raw_http.hpp"

using testing_support::Json;
using testing_support::LocalService;
using testing_support::RawConnection;
using namespace std::chrono_literals;

namespace {

constexpr auto kAnswerTime = 8s;

std::size_t kept(LocalService& service, const std::string& store) {
  return service.stats()["keptBytes"][store].get<std::size_t>();
}
std::size_t budget(LocalService& service, const std::string& store) {
  return service.stats()["byteBudgets"][store].get<std::size_t>();
}

TEST(ServiceBudget, RequestLogKeepsWholeRecordsWithinItsBound) {
  LocalService service(std::vector<std::string>{});
  const std::size_t bound = budget(service, "requestLog");
  const std::string host = "Host: 127.0.0.1:" + std::to_string(service.port()) + "\r\n";
  // Accepted heads near the head limit: a long target and a long key, no body. Twice the bound.
  const std::string key(4000, 'k');
  const std::size_t per_request = 2 * 5000 + key.size();
  const std::size_t requests = 2 * bound / per_request + 1;
  RawConnection connection(service.port());
  for (std::size_t i = 0; i < requests; ++i) {
    const std::string target = "/v1/unknown-" + std::to_string(i) + "/" + std::string(5000, 'p');
    connection.send("GET " + target + " HTTP/1.1\r\n" + host + "Idempotency-Key: " + key +
                    "\r\n\r\n");
    ASSERT_EQ(testing_support::status_of(connection.read_answer(kAnswerTime)), 404) << i;
  }
  EXPECT_GT(kept(service, "requestLog"), bound / 2);
  EXPECT_LE(kept(service, "requestLog"), bound);
  // The oldest went, the latest stayed.
  EXPECT_TRUE(service.requests_to("/v1/unknown-0/" + std::string(5000, 'p')).empty());
  EXPECT_EQ(
      service
          .requests_to("/v1/unknown-" + std::to_string(requests - 1) + "/" + std::string(5000, 'p'))
          .size(),
      1u);
}

TEST(ServiceBudget, DiagnosticsUploadsThatUnpackLargeStayWithinTheirBound) {
  LocalService service(std::vector<std::string>{});
  const std::size_t bound = budget(service, "diagnostics");
  httplib::Client client("127.0.0.1", service.port());
  const std::string token = service.dev_token("student");
  ASSERT_FALSE(token.empty());
  const std::string bearer = "Bearer " + token;
  // A few kilobytes on the wire, 8 MiB each unpacked.
  const std::string data =
      base::encode_base64(*media_diagnostics::gzip(std::string(8 * 1024 * 1024, 'x')));
  for (int i = 0; i < 12; ++i) {
    const Json body{{"name", "media-20250301T081530Z-" + std::to_string(i) + ".jsonl"},
                    {"device", "d1"},
                    {"data", data}};
    auto answer =
        client.Post("/v1/tenants/" + service.tenant() + "/diagnostics",
                    {{"Authorization", bearer}, {"Idempotency-Key", "k" + std::to_string(i)}},
                    body.dump(), "application/json");
    ASSERT_TRUE(answer);
    ASSERT_EQ(answer->status, 201) << answer->body;
    EXPECT_LE(kept(service, "diagnostics"), bound);
  }
  const std::vector<Json> uploads = service.uploads();
  ASSERT_FALSE(uploads.empty());
  EXPECT_LT(uploads.size(), 12u);
  EXPECT_EQ(uploads.back()["idempotencyKey"], "k11");
}

// Uploads that unpack to the most a log may be, all at once: each is unpacked a piece at a time
// and only a few together, so the service's memory stays far under one copy per upload.
TEST(ServiceBudget, ManyDiagnosticsUploadsAtOnceAreUnpackedAFewAtATime) {
  LocalService service(std::vector<std::string>{});
  const std::string bearer = "Bearer " + service.dev_token("student");
  constexpr std::size_t kUnpacked = 16 * 1024 * 1024;
  const std::string data =
      base::encode_base64(*media_diagnostics::gzip(std::string(kUnpacked, 'x')));
  const std::string too_large =
      base::encode_base64(*media_diagnostics::gzip(std::string(kUnpacked + 1, 'x')));
  constexpr int kUploads = 64;
  std::vector<int> statuses(kUploads + 1, 0);
  std::vector<std::thread> threads;
  for (int i = 0; i <= kUploads; ++i)
    threads.emplace_back([&, i] {
      httplib::Client client("127.0.0.1", service.port());
      client.set_read_timeout(120s);
      const Json body{{"name", "media-" + std::to_string(i) + ".jsonl"},
                      {"device", "d1"},
                      {"data", i == kUploads ? too_large : data}};
      auto answer =
          client.Post("/v1/tenants/" + service.tenant() + "/diagnostics",
                      {{"Authorization", bearer}, {"Idempotency-Key", "k" + std::to_string(i)}},
                      body.dump(), "application/json");
      statuses[static_cast<std::size_t>(i)] = answer ? answer->status : -1;
    });
  for (auto& thread : threads) thread.join();
  for (int i = 0; i < kUploads; ++i) EXPECT_EQ(statuses[static_cast<std::size_t>(i)], 201) << i;
  EXPECT_EQ(statuses.back(), 422);  // past the cap, refused
  EXPECT_GE(kept(service, "diagnostics"), kUnpacked);
  EXPECT_LE(kept(service, "diagnostics"), budget(service, "diagnostics"));
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  // The sanitizers' shadow memory and quarantine dwarf what the service holds; the release
  // suite keeps the bound, and the attack bench reports the figure.
#else
  EXPECT_LT(testing_support::peak_resident_mib(service.pid()), 100.0);
#endif
}

// Accepted asset-store bodies go to the store's files as they arrive: the service keeps 60 MiB
// of uploads, counted against its budget and intact, while its memory barely grows.
TEST(ServiceBudget, AcceptedStoreBodiesAreKeptOutOfMemory) {
  LocalService service(std::vector<std::string>{});
  httplib::Client client("127.0.0.1", service.port());
  const std::string token = service.dev_token("teacher");
  ASSERT_FALSE(token.empty());
  const httplib::Headers bearer{{"Authorization", "Bearer " + token}};
  const Json added = service.assets({{"add", Json::array({{{"courseId", "c1"}}})}});
  const std::string asset = added["assets"][0]["id"];
  const std::string uploads = "/asset-api/v1/tenants/" + service.tenant() + "/uploads";
  constexpr std::size_t kFile = 20 * 1024 * 1024;
  const double before = testing_support::resident_mib(service.pid());
  std::vector<std::pair<std::string, std::string>> stored;  // id, SHA-256
  for (int i = 0; i < 3; ++i) {
    const std::string bytes(kFile, static_cast<char>('a' + i));
    const std::string sha = base::hex_lower(base::sha256(bytes));
    const Json create{{"assetId", asset},
                      {"fileName", "f" + std::to_string(i) + ".png"},
                      {"bytes", std::to_string(kFile)},
                      {"declaredMime", "image/png"},
                      {"sha256", sha}};
    auto made = client.Post(uploads, bearer, create.dump(), "application/json");
    ASSERT_TRUE(made);
    ASSERT_EQ(made->status, 200) << made->body;
    const std::string id = Json::parse(made->body)["id"];
    auto put = client.Put("/store/uploads/" + id, bytes, "application/octet-stream");
    ASSERT_TRUE(put);
    ASSERT_EQ(put->status, 200) << put->body;
    stored.emplace_back(id, sha);
  }
  const double after = testing_support::resident_mib(service.pid());
#if defined(__SANITIZE_ADDRESS__)
  // The sanitizer keeps every freed receive window in its quarantine, so the service's resident
  // size grows by more than the bodies whatever it keeps; the release suite holds the bound.
  static_cast<void>(before);
  static_cast<void>(after);
#else
  EXPECT_LT(after - before, 24.0) << before << " MiB before, " << after << " after";
#endif
  EXPECT_EQ(kept(service, "assetStore"), 3 * kFile);
  const Json state = service.asset_state();
  for (const auto& [id, sha] : stored) {
    EXPECT_EQ(state["uploads"][id]["received"], kFile) << id;
    EXPECT_EQ(state["uploads"][id]["receivedSha256"], sha) << id;
  }
}

// A file-store PUT that cannot be taken is answered from its head while its body is still to
// come, and its connection closes; the store keeps nothing of it.
TEST(ServiceBudget, StorePutsAreRefusedBeforeTheirBody) {
  LocalService service(std::vector<std::string>{});
  const std::string host = "Host: 127.0.0.1:" + std::to_string(service.port()) + "\r\n";
  const std::string length = "Content-Length: " + std::to_string(32 * 1024 * 1024) + "\r\n";
  for (const std::string target :
       {"/store/uploads/no-such-upload", "/store/recordings/no-such/1"}) {
    RawConnection connection(service.port());
    // The head alone: an answer can only come before the body.
    connection.send("PUT " + target + " HTTP/1.1\r\n" + host + length + "\r\n");
    const std::string answer = connection.read_answer(kAnswerTime);
    EXPECT_EQ(testing_support::status_of(answer), 404) << target << answer;
    EXPECT_EQ(testing_support::header_of(answer, "Connection"), "close") << target;
    EXPECT_TRUE(connection.closed_by_peer(kAnswerTime)) << target;
  }
  EXPECT_EQ(kept(service, "assetStore"), 0u);
}

}  // namespace
