// A classroom document on the wire: encoding a whole-class snapshot into PCE1 fragments and
// putting it together again, against zlib's own deflate and inflate of the same text; and
// opening a class from a large cloud checkpoint.
#include <benchmark/benchmark.h>
#include <sodium.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <random>
#include <vector>

#include "core/base/base64.hpp"
#include "core/base/json.hpp"
#include "core/base/json_reader.hpp"
#include "core/base/sodium.hpp"
#include "core/control/control_client.hpp"
#include "core/realtime/client/client.hpp"
#include "core/realtime/document/document.hpp"
#include "core/realtime/fragments.hpp"
#include "core/realtime/queue_event.hpp"
#include "goal.hpp"

namespace {

using base::json::Json;
using Clock = std::chrono::steady_clock;

constexpr const char* kRoom = "7d1c1e7a-3f35-4c1b-9d59-0a1d3c5e7f90";

// A class after a long lesson: ink strokes of 32-bit float points, text boxes and materials,
// grown until its compact text is close to `bytes`.
Json classroom_document(std::size_t bytes) {
  // The starting document holds a live session and one teacher, "t", the participant who is named
  // as the author of each stroke below.
  Json doc = realtime::document::from_snapshot(
                 Json{{"session", {{"id", kRoom}, {"status", "live"}}},
                      {"participants", Json::array({Json{{"id", "t"}, {"role", "teacher"}}})}})
                 .value();
  // The fixed seed makes repeated runs of one build measure the same strokes, so that timings can
  // be compared.
  std::mt19937 random(11);
  std::uniform_real_distribution<float> coordinate(0.0f, 1777.0f);
  // A running estimate: writing the whole document again after each stroke would make the growth
  // quadratic.
  std::size_t size = base::json::dump(doc).size();
  // `bytes` must be at least 64 KiB, since the subtraction is unsigned and would wrap to a huge
  // limit. The loop ends with the first stroke that reaches the limit, so the text stays below
  // `bytes` as long as one stroke is smaller than the 64 KiB margin.
  for (int n = 0; size < bytes - 64 * 1024; ++n) {
    char id[40];
    // 24 fixed characters and 12 digits give 36, plus the terminator, which fits the 40 bytes.
    // Stroke 7 ends in 000000000007, so ids are unique and of equal length.
    std::snprintf(id, sizeof id, "00000000-0000-4000-8000-%012d", n);
    Json points = Json::array();
    float x = coordinate(random), y = coordinate(random) * 0.56f;
    for (int i = 0; i < 120; ++i) {
      // A random walk of small steps: x moves between -4.4 and about +4.5, y between -3.5 and
      // about +3.6, so neighbouring points stay close, as along a pen's path.
      x += coordinate(random) / 200.0f - 4.4f;
      y += coordinate(random) / 250.0f - 3.5f;
      // Pen positions arrive on a quarter-unit grid.
      const float qx = std::round(x * 4.0f) / 4.0f, qy = std::round(y * 4.0f) / 4.0f;
      points.push_back(Json{{"x", base::json::f32_value(qx)}, {"y", base::json::f32_value(qy)}});
    }
    Json stroke = Json{{"id", id},        {"classSessionId", kRoom},
                       {"revision", "1"}, {"color", 4278190335u},
                       {"width", 3},      {"author", "t"}};
    // The stroke's point list, as an ink create keeps it.
    Json content = std::move(points);
    // Must run before the two moves below, which empty both values. The 48 stands for the quoted
    // id key (38 bytes) and the separators around the two entries.
    size += base::json::dump(stroke).size() + base::json::dump(content).size() + 48;
    doc["scene"]["ink"].push_back(std::move(stroke));
    // The same id keys the point list and names the stroke in the scene, which is how the two
    // belong together.
    doc["inkContent"][id] = std::move(content);
  }
  return doc;
}

double megabytes(std::size_t bytes) {
  return static_cast<double>(bytes) / (1024.0 * 1024.0);
}

// Times each run separately and takes the middle one, so a single disturbed run does not shift the
// result. With 7 runs that is index 3, the fourth fastest. `runs` must be at least 1, or there is
// no element to return.
template <class F>
double median_ms(int runs, F&& run) {
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    const auto start = Clock::now();
    run();
    times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

// Where a received snapshot's point lists are, which the reader holds packed.
constexpr std::string_view kPointLists[] = {"document", "inkContent", "*"};

// Freeing the value read from text, alone.
double free_ms(const std::string& text) {
  // Has its own loop instead of using median_ms, because the parse in each run has to stay outside
  // the timed span.
  std::vector<double> times;
  for (int i = 0; i < 5; ++i) {
    auto read = base::json::parse_long(text, kPointLists);
    const auto start = Clock::now();
    read.reset();
    times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

// zlib alone: deflate at level 1 and inflate back.
double zlib_round_trip_ms(const std::string& text) {
  return median_ms(7, [&] {
    // The bound covers the worst case, so incompressible text fits too. compress2 then overwrites
    // packed_size with the length really used, which uncompress below needs as its input length.
    uLongf packed_size = compressBound(static_cast<uLong>(text.size()));
    std::vector<Bytef> packed(packed_size);
    compress2(packed.data(), &packed_size, reinterpret_cast<const Bytef*>(text.data()),
              static_cast<uLong>(text.size()), 1);
    std::string back(text.size(), '\0');
    uLongf back_size = static_cast<uLongf>(back.size());
    uncompress(reinterpret_cast<Bytef*>(back.data()), &back_size, packed.data(), packed_size);
    benchmark::DoNotOptimize(back.data());
  });
}

// The realtime path: the message encoded into fragments, delivered interleaved with another
// sender's copy in a shuffled order that keeps each message's own order, and put together again.
// Each run takes the message apart once and puts it together twice: one encode, timed alone, and
// half the rest make one round trip.
double fragment_round_trip_ms(const Json& message, std::size_t& fragments) {
  // If encoding takes 40 ms and the run with both deliveries 100 ms, the result is 40 + 60 / 2 =
  // 70 ms.
  const double encode = median_ms(7, [&] {
    realtime::Outbound out;
    if (!realtime::queue_event(out, message)) std::abort();
    benchmark::DoNotOptimize(out.frames.size());
  });
  const double both = median_ms(7, [&] {
    realtime::Outbound out;
    if (auto queued = realtime::queue_event(out, message); !queued) {
      std::fprintf(stderr, "queue_event: %s\n", queued.error().c_str());
      std::abort();
    }
    // Handed back to the caller through the reference; it is set only once this function has run.
    fragments = out.frames.size();
    // One entry per delivery, naming the sender: as many zeros as ones. Only senders are shuffled,
    // and `next` walks each one's frames in order. With two fragments, the order 0 1 1 0 delivers
    // a's first, b's first, b's second, a's second.
    std::vector<int> order(2 * fragments);
    std::fill(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(fragments), 0);
    std::fill(order.begin() + static_cast<std::ptrdiff_t>(fragments), order.end(), 1);
    std::shuffle(order.begin(), order.end(), std::mt19937(5));
    realtime::Outbound in;
    std::size_t next[2] = {0, 0};
    int complete = 0;
    for (const int sender : order) {
      const auto& frame = out.frames[next[sender]++];
      if (realtime::accept_fragment(in, sender == 0 ? "a" : "b", frame, 0)) ++complete;
    }
    // Each sender's message must come out exactly once; otherwise the time would describe an
    // incomplete round trip.
    if (complete != 2) std::abort();
  });
  return encode + (both - encode) / 2.0;
}

std::string b64(std::span<const std::uint8_t> bytes) {
  return base::encode_base64(bytes);
}

// Opening a class whose cloud checkpoint is `checkpoint`, threads included.
double open_ms(const Json& checkpoint) {
  // libsodium has to be initialised before the key pair is made.
  base::ensure_sodium();
  std::array<std::uint8_t, crypto_sign_PUBLICKEYBYTES> pk{};
  std::array<std::uint8_t, crypto_sign_SECRETKEYBYTES> sk{};
  crypto_sign_keypair(pk.data(), sk.data());
  const std::int64_t now = std::chrono::duration_cast<std::chrono::seconds>(
                               std::chrono::system_clock::now().time_since_epoch())
                               .count();
  // Signed and encoded from this one string, because the signature covers exact bytes. The expiry
  // lies an hour ahead, well past the end of the runs.
  const std::string payload = Json{{"sender", "vendor-t"},
                                   {"room", kRoom},
                                   {"epoch", "e1"},
                                   {"expires", now + 3600},
                                   {"participant", {{"id", "t"}, {"role", "teacher"}}},
                                   {"connection", {{"id", "c1"}, {"leaseTerm", "1"}}}}
                                  .dump();
  std::array<std::uint8_t, crypto_sign_BYTES> signature{};
  crypto_sign_detached(signature.data(), nullptr,
                       reinterpret_cast<const std::uint8_t*>(payload.data()), payload.size(),
                       sk.data());
  const Json answer = Json{{"publicKey", b64(pk)},
                           {"identity",
                            {{"payload", base::encode_base64(std::string_view(payload))},
                             {"signature", b64(signature)}}},
                           {"snapshot",
                            {{"session", {{"id", kRoom}, {"status", "live"}}},
                             {"participants", Json::array()},
                             {"mediaPlan", {{"mediaEpoch", "e1"}}}}}};
  const auto control = *control::ControlClient::create("https://class.example/");
  // The process id keeps benchmarks running at the same time out of each other's recovery files.
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("pelu-bench-" + std::to_string(::getpid()));
  realtime::client::OpenOptions options;
  options.recovery_folder = folder;
  const double ms = median_ms(9, [&] {
    auto client = realtime::client::RealtimeClient::open(
        control, "ten", "v1/tenants/ten/sessions/s", answer, checkpoint, options);
    if (!client) std::abort();
    benchmark::DoNotOptimize(client->state().revision);
    // Taken before the client is dropped, as it can't be asked for afterwards. The wait below is
    // part of the timed run and keeps one run's threads from overlapping the next.
    auto done = client->threads_done();
    client = std::unexpected(std::string());  // the drop is not timed below: threads end alone
    done->wait();
  });
  std::filesystem::remove_all(folder);
  return ms;
}

// Built on first use and then shared, so BM_QueueEvent and the measurements in main work on the
// same message and the costly construction happens once.
const Json& snapshot_message() {
  static const Json message = [] {
    Json m = Json::object();
    m["type"] = "snapshot";
    m["document"] = classroom_document(8 * 1024 * 1024 - 4096);
    m["connections"] = Json::object();
    return m;
  }();
  return message;
}

void BM_QueueEvent(benchmark::State& state) {
  // Fetched before the loop, so that building the document is not counted.
  const Json& message = snapshot_message();
  for (auto _ : state) {
    // A new queue for each iteration, so frames don't pile up from one to the next.
    realtime::Outbound out;
    benchmark::DoNotOptimize(realtime::queue_event(out, message));
  }
}
BENCHMARK(BM_QueueEvent)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();

  const Json& message = snapshot_message();
  const std::string text = base::json::dump(message);
  const std::size_t compressed = *realtime::compressed_size(text);
  std::printf("snapshot text %.2f MiB, compressed %.2f MiB\n", megabytes(text.size()),
              megabytes(compressed));
  std::size_t fragments = 0;
  // Has to run before the fragment count is printed, since it fills `fragments`.
  const double ours = fragment_round_trip_ms(message, fragments);
  const double zlib = zlib_round_trip_ms(text);
  std::printf("%zu fragments\n", fragments);
  std::printf("fragment round trip %.1f ms (%.1f MB/s of text), zlib alone %.1f ms (%.1f MB/s)\n",
              ours, megabytes(text.size()) / ours * 1000.0, zlib,
              megabytes(text.size()) / zlib * 1000.0);
  // Each part is timed on its own, apart from the round trip above, so the parts need not add up
  // to it. The reading time includes freeing, because the parsed value is destroyed within the
  // timed run.
  std::printf(
      "of which: JSON writing %.1f ms, JSON reading %.1f ms (of it freeing the value %.1f ms), "
      "compressing %.1f ms\n",
      median_ms(5, [&] { benchmark::DoNotOptimize(base::json::dump(message)); }),
      median_ms(5, [&] { benchmark::DoNotOptimize(base::json::parse_long(text, kPointLists)); }),
      free_ms(text),
      median_ms(5, [&] { benchmark::DoNotOptimize(realtime::compressed_size(text)); }));
  // A ratio of speeds: 0.5 means that the fragment path takes twice as long as zlib alone.
  bench::print_goal("realtime_fragment_vs_zlib", zlib / ours, 0.5, false);

  const Json checkpoint = classroom_document(4 * 1024 * 1024);
  const double open = open_ms(checkpoint);
  std::printf("open from a %.2f MiB checkpoint: %.1f ms\n",
              megabytes(base::json::dump(checkpoint).size()), open);
  bench::print_goal("realtime_open_4mib_ms", open, 200, true);
  return 0;
}
