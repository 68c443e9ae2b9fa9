// Unpacking a generated courseware archive of about 50 MB, mostly deflated text, into a fresh
// cache folder, against zlib's raw inflate of the same entries in memory (the floor for any
// reader that has to inflate them).
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/base/digest.hpp"
#include "core/courseware/package/cache.hpp"
#include "core/courseware/package/writer.hpp"
#include "core/courseware/package/zip.hpp"
#include "goal.hpp"

namespace {

namespace fs = std::filesystem;
namespace package = courseware::package;
namespace zip = courseware::package::zip;

constexpr int kRounds = 5;
const std::string kVersion = "6f1c2d3e-4a5b-4c6d-8e7f-0a1b2c3d4e5f";

// The spans in `deflated` point into `archive`. Moving a Packed keeps them valid, but a copy's
// spans would still point into the original, and changing the archive's size could leave them
// dangling.
struct Packed {
  std::vector<std::uint8_t> archive;
  std::string digest;
  // Each deflated entry's data and size, for the in-memory peer.
  std::vector<std::pair<std::span<const std::uint8_t>, std::size_t>> deflated;
};

// Text of random words (compresses about 3:1) and a few stored pictures of noise.
void make_folder(const fs::path& root) {
  // A fixed seed and plain remainders give the same words and files on each run, so results can be
  // compared.
  std::mt19937 random(7);
  std::vector<std::string> words;
  for (int i = 0; i < 4000; ++i) {
    std::string w;
    for (int k = 3 + static_cast<int>(random() % 8); k > 0; --k)
      w += static_cast<char>('a' + random() % 26);
    words.push_back(w);
  }
  fs::create_directories(root / "js");
  std::ofstream(root / "index.html") << "<html><script src=js/app0.js></script></html>";
  for (int f = 0; f < 300; ++f) {
    std::string text;
    // Each file passes 300,000 bytes by at most one word and its separator. The 300 files come to
    // just over 90 MB before compression.
    while (text.size() < 300'000)
      text += words[random() % words.size()] + (random() % 12 ? " " : ";\n");
    std::ofstream(root / "js" / ("app" + std::to_string(f) + ".js"), std::ios::binary) << text;
  }
  for (int f = 0; f < 4; ++f) {
    std::string noise(1'000'000, '\0');
    for (char& c : noise) c = static_cast<char>(random());
    std::ofstream(root / ("pic" + std::to_string(f) + ".png"), std::ios::binary) << noise;
  }
}

// Builds the archive, then walks its central directory by hand to find the deflated data. The walk
// relies on the plain layout of the project's own writer, as noted at the steps below.
Packed pack(const fs::path& root) {
  auto built = package::build(root);
  if (!built) throw std::runtime_error(built.error());
  std::ifstream in(built->archive, std::ios::binary);
  Packed p;
  p.archive.assign(std::istreambuf_iterator<char>(in), {});
  p.digest = base::hex_lower(base::sha256(p.archive));
  const auto& a = p.archive;
  // The end record is taken to be the very last bytes, which holds only for an archive without a
  // trailing comment.
  const std::size_t end = a.size() - zip::kEndFixed;
  std::size_t pos = zip::read_u32(a, end + 16);
  for (std::uint16_t i = 0; i < zip::read_u16(a, end + 10); ++i) {
    const std::size_t local = zip::read_u32(a, pos + 42);
    // Only the name's length is added to the fixed header, so the local header must carry no extra
    // field.
    const std::size_t data = local + zip::kLocalFixed + zip::read_u16(a, local + 26);
    // Stored entries are left out, as there is nothing to inflate. Both sizes come from the
    // central directory: compressed at 20, uncompressed at 24.
    if (zip::read_u16(a, pos + 10) == zip::kDeflated)
      p.deflated.push_back(
          {std::span(a).subspan(data, zip::read_u32(a, pos + 20)), zip::read_u32(a, pos + 24)});
    // Steps over the fixed part and the name alone, so central entries must have no extra field or
    // comment.
    pos += zip::kCentralFixed + zip::read_u16(a, pos + 28);
  }
  return p;
}

double unpack_seconds(const Packed& p, const fs::path& cache) {
  // Clearing the cache happens before the clock starts: each run unpacks into an empty place, and
  // the deletion is not counted.
  fs::remove_all(cache);
  const auto start = std::chrono::steady_clock::now();
  auto folder = package::unpack(cache, kVersion, p.digest, p.archive);
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
  if (!folder) throw std::runtime_error(folder.error());
  return elapsed.count();
}

double inflate_seconds(const Packed& p) {
  // Shared by all entries, so memory is allocated only when an entry is larger than those before
  // it.
  std::vector<std::uint8_t> out;
  const auto start = std::chrono::steady_clock::now();
  for (const auto& [data, size] : p.deflated) {
    out.resize(size);
    z_stream z{};
    // The negative window size selects raw deflate data, as zip entries hold it, without a zlib
    // header or checksum.
    inflateInit2(&z, -15);
    z.next_in = const_cast<Bytef*>(data.data());
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    // One call is enough, since the output buffer has the entry's full recorded size. Anything but
    // Z_STREAM_END means the data and that size disagree.
    const int rc = inflate(&z, Z_FINISH);
    // Comes before the check so that zlib's state is freed even when the next line throws.
    inflateEnd(&z);
    if (rc != Z_STREAM_END) throw std::runtime_error("inflate failed");
    benchmark::DoNotOptimize(out.data());
  }
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
  return elapsed.count();
}

// The benchmark functions take only a State, so their input arrives through these pointers. They
// point at locals of main, which must set them before the benchmarks run.
Packed* packed = nullptr;
fs::path* cache_folder = nullptr;

void BM_Unpack(benchmark::State& state) {
  // Manual time takes the function's own measurement, which leaves out clearing the cache.
  for (auto _ : state) state.SetIterationTime(unpack_seconds(*packed, *cache_folder));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * packed->archive.size()));
}
BENCHMARK(BM_Unpack)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_InflateInMemory(benchmark::State& state) {
  for (auto _ : state) state.SetIterationTime(inflate_seconds(*packed));
  // Counts the whole archive, as the unpack benchmark does, so the two throughputs have the same
  // base.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * packed->archive.size()));
}
BENCHMARK(BM_InflateInMemory)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  std::string pattern = (fs::temp_directory_path() / "pelu-package-bench-XXXXXX").string();
  if (!mkdtemp(pattern.data())) return 1;
  const fs::path work(pattern);
  int status = 0;
  try {
    make_folder(work / "lesson");
    Packed p = pack(work / "lesson");
    fs::path cache = work / "cache";
    packed = &p;
    cache_folder = &cache;
    std::printf("archive: %.1f MB, %zu deflated entries\n", p.archive.size() / 1e6,
                p.deflated.size());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Other work only slows a round down: the fastest of interleaved rounds is fairest.
    double unpack = 1e9, inflate = 1e9;
    // The two sides alternate, so a busy spell is likely to touch both. The goal's ratio comes
    // from these rounds, not from the library's figures above.
    for (int round = 0; round < kRounds; ++round) {
      unpack = std::min(unpack, unpack_seconds(p, cache));
      inflate = std::min(inflate, inflate_seconds(p));
    }
    std::printf("best of %d rounds: unpack %.1f ms, in-memory inflate %.1f ms\n", kRounds,
                unpack * 1e3, inflate * 1e3);
    bench::print_goal("package_unpack_vs_inflate", unpack / inflate, 2.5, true);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "package_bench: %s\n", e.what());
    status = 1;
  }
  // The error_code form does not throw on a failed removal, which matters here outside the try
  // block.
  std::error_code ec;
  fs::remove_all(work, ec);
  return status;
}
