// URL parsing and writing out: base::Url against libcurl's URL parser on the same links.
#include <benchmark/benchmark.h>

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "core/base/json.hpp"
#include "core/base/url.hpp"
#include "goal.hpp"

namespace {

// 10,000 links as a lesson's materials hold them: https, ASCII hosts, now and then a port, paths
// of a few segments, queries and fragments.
const std::vector<std::string>& links() {
  // Built on the first call and kept for the rest of the run, so the benchmarks and the closing
  // rounds in main read the same strings.
  static const std::vector<std::string> out = [] {
    // One name has capitals, so the hosts are not all in lower case beforehand.
    const char* hosts[] = {"www.example.com",        "cdn.peluclass.cn",
                           "Courseware.Example.org", "static.school-site.edu",
                           "api.video.example.net",  "m.wiki.example"};
    const char* words[] = {"lesson",     "unit-3",   "chapter_02", "vocab", "images",
                           "index.html", "page%201", "audio.mp3",  "hsk4",  "reading"};
    std::vector<std::string> list;
    // A fixed seed gives the same links on each run, so figures from different runs compare. The
    // 32-bit state wraps by design, and adding, removing or reordering a draw changes all the
    // links after it.
    std::uint32_t state = 2024;
    auto next = [&] {
      state = state * 1664525u + 1013904223u;
      // The low bits of a generator that wraps at a power of two repeat after few steps, so the
      // lowest eight are dropped. What is left lies below 16,777,216, ample for the largest
      // remainder taken here, 100,000.
      return state >> 8;
    };
    for (int i = 0; i < 10000; ++i) {
      std::string url = "https://";
      url += hosts[next() % std::size(hosts)];
      // About one link in five gets a port, from 8000 to 8999.
      if (next() % 5 == 0) url += ":" + std::to_string(8000 + next() % 1000);
      const auto segments = 1 + next() % 4;
      // The 10 is the number of entries in words and must change with that table.
      for (std::uint32_t s = 0; s < segments; ++s) url += "/" + std::string(words[next() % 10]);
      if (next() % 2 == 0) url += "?id=" + std::to_string(next() % 100000) + "&lang=zh-CN";
      if (next() % 4 == 0) url += "#section-" + std::to_string(next() % 20);
      list.push_back(std::move(url));
    }
    return list;
  }();
  return out;
}

// The inputs of the URL Standard's test data that stand alone (no base).
const std::vector<std::string>& test_data_inputs() {
  static const std::vector<std::string> out = [] {
    std::ifstream file(std::string(PELU_SOURCE_DIR) + "/tests/fixtures/url/urltestdata.json",
                       std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    // The JSON reader refuses lone UTF-16 surrogates; every surrogate escape becomes U+FFFD (a
    // browser makes that of the lone ones).
    std::string cleaned;
    const std::string raw = text.str();
    for (std::size_t i = 0; i < raw.size(); ++i) {
      if (raw.compare(i, 3, "\\uD") == 0 && i + 6 <= raw.size() &&
          std::string_view("89ABCDEFabcdef").find(raw[i + 3]) != std::string_view::npos) {
        cleaned += "\\uFFFD";
        // Five here and one from the loop step over the six characters of the escape. A surrogate
        // pair therefore becomes two U+FFFD.
        i += 5;
      } else {
        cleaned.push_back(raw[i]);
        if (raw[i] == '\\' && i + 1 < raw.size()) cleaned.push_back(raw[++i]);
      }
    }
    std::vector<std::string> list;
    const auto cases = base::json::parse(cleaned);
    if (!cases) return list;
    for (const auto& c : *cases) {
      const auto& input = base::json::member_or_null(c, "input");
      // The array also holds entries that are not objects, and these are passed over.
      if (c.is_object() && base::json::member_or_null(c, "base").is_null() && input.is_string()) {
        list.push_back(input.get<std::string>());
      }
    }
    return list;
  }();
  return out;
}

// The summed length of the written URLs depends on each parse and each href, which gives
// DoNotOptimize a result to keep. A refused text adds nothing, but the time to refuse it counts.
std::size_t ours(const std::vector<std::string>& list) {
  std::size_t total = 0;
  for (const std::string& text : list) {
    if (auto url = base::Url::parse(text)) total += url->href().size();
  }
  return total;
}

// Does the same work as ours: parse, write out, add the length. The caller owns the handle and it
// is reused for the whole list, so creating it is not part of the time.
std::size_t curls(const std::vector<std::string>& list, CURLU* handle) {
  std::size_t total = 0;
  for (const std::string& text : list) {
    if (curl_url_set(handle, CURLUPART_URL, text.c_str(), 0) != CURLUE_OK) continue;
    char* out = nullptr;
    if (curl_url_get(handle, CURLUPART_URL, &out, 0) == CURLUE_OK) {
      total += std::char_traits<char>::length(out);
      // libcurl allocates the string anew for each successful get, and it has to go back through
      // curl_free.
      curl_free(out);
    }
  }
  return total;
}

void BM_UrlLinks(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(ours(links()));
  // Items are single URLs, so the reported rate is URLs per second and not passes over the list.
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * links().size()));
}
BENCHMARK(BM_UrlLinks)->Unit(benchmark::kMicrosecond);

void BM_CurlLinks(benchmark::State& state) {
  CURLU* handle = curl_url();
  for (auto _ : state) benchmark::DoNotOptimize(curls(links(), handle));
  curl_url_cleanup(handle);
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * links().size()));
}
BENCHMARK(BM_CurlLinks)->Unit(benchmark::kMicrosecond);

void BM_UrlTestData(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(ours(test_data_inputs()));
  state.SetItemsProcessed(
      static_cast<std::int64_t>(state.iterations() * test_data_inputs().size()));
}
BENCHMARK(BM_UrlTestData)->Unit(benchmark::kMicrosecond);

void BM_CurlTestData(benchmark::State& state) {
  CURLU* handle = curl_url();
  for (auto _ : state) benchmark::DoNotOptimize(curls(test_data_inputs(), handle));
  curl_url_cleanup(handle);
  state.SetItemsProcessed(
      static_cast<std::int64_t>(state.iterations() * test_data_inputs().size()));
}
BENCHMARK(BM_CurlTestData)->Unit(benchmark::kMicrosecond);

double seconds(const std::function<void()>& run) {
  const auto start = std::chrono::steady_clock::now();
  run();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Takes a copy, since sorting reorders it. The list must not be empty.
double median(std::vector<double> times) {
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  // Takes the benchmark library's own flags out of argv. The rounds below run whatever those flags
  // select.
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();

  // Rounds of both parsers in turn, so that a busy machine slows both alike.
  const auto& list = links();
  CURLU* handle = curl_url();
  std::vector<double> our_times, curl_times;
  // An odd number of rounds has a true middle: index 20 of 41.
  for (int round = 0; round < 41; ++round) {
    our_times.push_back(seconds([&] { benchmark::DoNotOptimize(ours(list)); }));
    curl_times.push_back(seconds([&] { benchmark::DoNotOptimize(curls(list, handle)); }));
  }
  curl_url_cleanup(handle);
  const double our_time = median(our_times);
  const double curl_time = median(curl_times);
  // A ratio of 0.5 means that our parser needs half of libcurl's time.
  bench::print_goal("url_parse_vs_curl", our_time / curl_time, 0.5, true);
  // Seconds for the whole list become nanoseconds for one link: a median of 0.005 s over 10,000
  // links gives 500 ns.
  bench::print_goal("url_parse_ascii_ns", our_time * 1e9 / static_cast<double>(list.size()), 1000,
                    true);
  return 0;
}
