// Course materials against the local classroom service and its asset store: the transfer of a
// 64 MiB upload (ticket, PUT streamed from the open file, progress, completion) against one plain
// PUT of the same bytes from memory; the upload's hashing pass; 450 thumbnails all cached.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "core/base/digest.hpp"
#include "core/control/control_client.hpp"
#include "core/control/dev_login.hpp"
#include "core/control/materials/library.hpp"
#include "core/control/materials/paths.hpp"
#include "core/control/materials/thumbnails.hpp"
#include "core/control/materials/upload.hpp"
#include "goal.hpp"
#include "local_service.hpp"

namespace {

namespace fs = std::filesystem;
namespace mat = control::materials;
using Json = base::json::Json;

// 67,108,864 bytes. The file, the in-memory body and the size declared in the upload record all
// depend on this one value.
constexpr std::uint64_t kSize = 64ull << 20;
constexpr int kRounds = 3;
constexpr const char* kCourse = "0b6f8a3e-1c2d-4e5f-8a9b-0c1d2e3f4a5b";

testing_support::LocalService* service = nullptr;
std::optional<control::ControlClient> client;
fs::path folder;
std::string bytes;
std::string tenant;
// Computed once in main, so new_upload can declare it without hashing 64 MiB again for each round.
std::string digest;  // of `bytes`

// Turns an error result into an exception that main reports, and otherwise moves the value out, so
// calls can be nested inside one another.
template <class T>
T must(std::expected<T, std::string> value) {
  if (!value) throw std::runtime_error(value.error());
  return std::move(*value);
}

// A fresh upload record for a new asset: its asset-API path and revision.
std::pair<std::string, std::string> new_upload() {
  // The asset has to come first, because the upload record below names it by its id.
  const auto asset = must(client->request<mat::Asset>(
      "POST", must(mat::asset_path(tenant, "assets")),
      Json{{"courseId", kCourse}, {"name", "bench.mp4"}, {"kind", "video"}}));
  const auto upload =
      must(client->request<model::assets::Upload>("POST", must(mat::asset_path(tenant, "uploads")),
                                                  Json{{"assetId", asset.id},
                                                       {"fileName", "bench.mp4"},
                                                       {"bytes", std::to_string(kSize)},
                                                       {"declaredMime", "video/mp4"},
                                                       {"sha256", digest}}));
  // The upload's id is the last segment of this path; plain_put_seconds relies on that to find the
  // store address.
  return {must(mat::asset_path(tenant, "uploads/" + upload.id)), upload.revision};
}

// Only upload_part is timed. Creating the asset and the upload record and opening the file all
// happen before the clock starts.
double transfer_seconds() {
  service->reset();
  const auto [path, revision] = new_upload();
  // The descriptor is opened and closed here, and it is closed before the result is checked, so a
  // transfer that returns an error does not leave it open.
  const int fd = ::open((folder / "bench.mp4").c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw std::runtime_error("cannot open the bench file");
  mat::CancelFlag cancel{false};
  mat::TransferProgress progress;
  const mat::TransferInput input{cancel, *client, path, kSize, fd, progress, revision};
  const auto start = std::chrono::steady_clock::now();
  auto sent = mat::upload_part(input, [](std::string_view) {});
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
  ::close(fd);
  if (!sent) throw std::runtime_error(sent.error());
  return elapsed.count();
}

double plain_put_seconds() {
  service->reset();
  const auto [path, revision] = new_upload();
  // Takes what follows the last slash: a path ending in "uploads/abc" gives "abc".
  const auto id = path.substr(path.rfind('/') + 1);
  // Built before the clock starts, with the same timeout constant that the materials code defines
  // for transfers.
  control::HttpAgent agent(control::HttpAgent::Settings{.timeout_ms = mat::kTransferTimeoutMs});
  const auto start = std::chrono::steady_clock::now();
  auto answer = agent.send({.method = "PUT",
                            .url = service->origin() + "/store/uploads/" + id,
                            .headers = {},
                            .body = bytes},
                           65536);
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
  if (!answer || answer->status != 200) throw std::runtime_error("plain PUT failed");
  return elapsed.count();
}

// The upload's checking pass (open, one read of the file through 64 KiB, SHA-256, kind
// detection), ended by a creation request that the service refuses at once.
double hashing_seconds() {
  service->reset();
  // The asset creation answers 500, so upload_asset gives up there and no upload follows; the time
  // up to that failure is the time of the checking pass.
  service->set_fault(
      Json{{"path", "/asset-api/v1/tenants/" + tenant + "/assets"}, {"status", 500}});
  mat::CancelFlag cancel{false};
  mat::TransferProgress progress;
  const mat::UploadInput input{*client, tenant, kCourse, folder / "bench.mp4", cancel, progress};
  const auto start = std::chrono::steady_clock::now();
  auto result = mat::upload_asset(input, nullptr);
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
  // Cleared before the result is checked, so the fault cannot reach the next round's new_upload
  // even when this one throws.
  service->clear_faults();
  // Success is the wrong outcome here, since the creation was meant to be refused. The total must
  // equal the file's size, which shows that the pass got as far as the file.
  if (result || progress.total.load() != kSize)
    throw std::runtime_error("hashing pass did not run");
  return elapsed.count();
}

// Filled by prime_thumbnails and empty before it, so cached_thumbnails_seconds has to run after
// it.
std::vector<mat::Asset> thumbnail_assets;

double cached_thumbnails_seconds() {
  const auto start = std::chrono::steady_clock::now();
  auto got = mat::thumbnail_grants(*client, tenant, kCourse, thumbnail_assets, folder / "thumbs");
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
  if (!got || got->size() != 450) throw std::runtime_error("thumbnails missing");
  return elapsed.count();
}

// Fetches all thumbnails once into the folder that cached_thumbnails_seconds reads later. It must
// run after the last transfer, PUT or hashing round, because each of those resets the service.
void prime_thumbnails() {
  service->reset();
  // A page size of 500 is above the 450 seeded assets, so the listing fits in one page.
  service->assets(Json{{"seed", {{"courseId", kCourse}, {"count", 450}}}, {"pageSize", 500}});
  thumbnail_assets = must(mat::list_course_library(*client, tenant, kCourse)).assets;
  auto first =
      must(mat::thumbnail_grants(*client, tenant, kCourse, thumbnail_assets, folder / "thumbs"));
  for (const auto& t : first)
    if (!t.bytes) throw std::runtime_error("a thumbnail was not fetched");
}

void BM_Transfer(benchmark::State& state) {
  // Reports only the seconds the function measured, which keeps the reset and the record creation
  // out of the result; this needs UseManualTime in the registration below.
  for (auto _ : state) state.SetIterationTime(transfer_seconds());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kSize));
}
BENCHMARK(BM_Transfer)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_PlainPut(benchmark::State& state) {
  for (auto _ : state) state.SetIterationTime(plain_put_seconds());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kSize));
}
BENCHMARK(BM_PlainPut)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  // mkdtemp writes the chosen name over the X characters in place, so the pattern holds the real
  // folder afterwards.
  std::string pattern = (fs::temp_directory_path() / "pelu-asset-bench-XXXXXX").string();
  if (!mkdtemp(pattern.data())) return 1;
  folder = pattern;
  int status = 0;
  try {
    testing_support::LocalService running(std::vector<std::string>{});
    service = &running;
    tenant = service->tenant();
    client.emplace(*control::ControlClient::create(service->address()));
    if (auto login = control::dev_login(*client, "teacher"); !login)
      throw std::runtime_error(login.error());
    bytes.resize(kSize);
    // The product is formed before the shift, and the cast keeps the low eight bits: i = 1 gives
    // 0x9E and i = 2 gives 0x3C. The content is the same in every run.
    for (std::size_t i = 0; i < bytes.size(); ++i)
      bytes[i] = static_cast<char>(i * 2654435761u >> 24);
    // An MP4 header, so the kind detection passes as for a real video.
    bytes.replace(0, 12,
                  std::string("\0\0\0\x18"
                              "ftypisom",
                              12));
    // The temporary stream closes at the end of this statement, so the file is written out before
    // any round opens it. The header is already in place, so file, memory and digest agree.
    std::ofstream(folder / "bench.mp4", std::ios::binary) << bytes;
    digest = base::hex_lower(base::sha256(bytes));

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    double transfer = 1e9, put = 1e9, hashing = 1e9;
    // The three measurements take turns within a round, so a slow spell of the machine does not
    // fall on one of them alone, and the minimum drops the disturbed rounds.
    for (int round = 0; round < kRounds; ++round) {
      transfer = std::min(transfer, transfer_seconds());
      put = std::min(put, plain_put_seconds());
      hashing = std::min(hashing, hashing_seconds());
    }
    prime_thumbnails();
    double cached = 1e9;
    for (int round = 0; round < kRounds; ++round)
      cached = std::min(cached, cached_thumbnails_seconds());
    std::printf(
        "best of %d rounds: transfer %.1f ms, plain PUT %.1f ms, hashing pass %.1f ms, "
        "450 cached thumbnails %.2f ms\n",
        kRounds, transfer * 1e3, put * 1e3, hashing * 1e3, cached * 1e3);
    // The PUT time is on top, so a higher value is better: 80 ms for the PUT against 100 ms for
    // the transfer gives 0.8.
    bench::print_goal("asset_transfer_vs_put", put / transfer, 0.8, false);
    // Uses decimal megabytes: 67.1 MB hashed in 0.25 s is about 268 MB/s.
    bench::print_goal("upload_hash_mb_s", static_cast<double>(kSize) / 1e6 / hashing, 250, false);
    bench::print_goal("thumbnails_cached_450_ms", cached * 1e3, 50, true);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "asset_bench: %s\n", e.what());
    status = 1;
  }
  client.reset();
  // With an error code the removal cannot throw, so a folder that will not go away does not change
  // the exit status.
  std::error_code ec;
  fs::remove_all(folder, ec);
  return status;
}
