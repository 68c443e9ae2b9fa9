// Strict reading of a 1 MiB page of records against a plain DOM parse of the same bytes, and of
// a 4 MiB student profile against simdjson's DOM filling the same structs with the same checks.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/model/preparation_snapshot.hpp"
#include "core/model/service/profile.hpp"
#include "goal.hpp"
#include "profile_peer.hpp"
#include "rounds.hpp"

namespace {

// A preparation snapshot answer of about 1 MiB: stages, then items with UUIDs in mixed forms,
// labels with non-ASCII text and escapes, and keys the record skips.
const std::string& page() {
  // The first call builds the page and later calls return the same string. The benchmarks fetch it
  // before their loops, so building it is not timed.
  static const std::string text = [] {
    std::string out = R"({"stages":[)";
    const char* kinds[] = {"warmup", "review", "teach", "wrapup"};
    for (int i = 0; i < 4; ++i) {
      if (i) out += ',';
      out += std::string(R"({"kind":")") + kinds[i] + R"(","minutes":)" + std::to_string(5 + i) +
             R"(,"goal":"目标 )" + std::to_string(i) + R"("})";
    }
    out += R"(],"items":[)";
    char id[40];
    // The size is tested before an item is added, so the loop can overshoot by one item. An item
    // takes at most about 320 bytes, so the 400 held back cover it and the closing brackets, and
    // the page ends just under 1 MiB. A longer item needs a larger margin.
    for (int i = 0; out.size() < (1u << 20) - 400; ++i) {
      if (i) out += ',';
      // One buffer serves the three ids in turn, so each has to be appended before the next
      // snprintf overwrites it. For i = 1 the first is 00000001-9cb2-469f-a165-000000000007, the
      // second 000000039CB2469FA165000000000001 in capitals without hyphens, and the third stands
      // in braces.
      std::snprintf(id, sizeof id, "%08x-9cb2-469f-a165-%012x", i, i * 7);
      out += std::string(R"({"id":")") + id + R"(","assetVersionId":")";
      std::snprintf(id, sizeof id, "%08X9CB2469FA165%012X", i * 3, i);
      out += std::string(id) + R"(","manifestId":"{)";
      std::snprintf(id, sizeof id, "%08x-1cb2-469f-a165-%012x", i * 5, i);
      out += std::string(id) + R"(}","label":"第)" + std::to_string(i) +
             R"(课 \"生词\" cards","stage":")" + kinds[i % 4] +
             R"(","teacherNote":"先读一遍，再练习。","startPositionMs":)" +
             std::to_string(i * 1000) + R"(,"meta":{"w":1920,"h":1080,"tags":["a","b"]}})";
    }
    out += "]}";
    return out;
  }();
  return text;
}

// A student profile of about 4 MiB: 2,000 held classes and 2,000 homework of every kind, a
// bank of 3,500 characters, and a full student file.
const std::string& profile_text() {
  static const std::string text = [] {
    const char* kinds[] = {"read", "write", "speak", "free", "interactive"};
    const char* states[] = {"open", "submitted", "reviewed", "returned"};
    const char* statuses[] = {"stable", "new", "due", "failed", "lost", "untested"};
    char id[48];
    // Returns a copy of the shared buffer, since one expression below calls it several times and a
    // later call would otherwise overwrite an earlier id. The first argument keeps the kinds of id
    // apart: uuid(2, 1) gives 00000002-9cb2-469f-a165-000000000001 wherever course 1 is named, so
    // lessons and homework point at courses that exist.
    auto uuid = [&](unsigned a, unsigned b) {
      std::snprintf(id, sizeof id, "%08x-9cb2-469f-a165-%012x", a, b);
      return std::string(id);
    };
    std::string out =
        R"({"student":{"userId":")" + uuid(1, 1) + R"(","displayName":"小明"},"courses":[)";
    for (int i = 0; i < 3; ++i) {
      if (i) out += ',';
      out += R"({"id":")" + uuid(2, i) + R"(","title":"课程 )" + std::to_string(i) +
             R"(","teachers":[{"userId":")" + uuid(3, i) + R"(","displayName":"王老师"}]})";
    }
    out += R"(],"lessons":[)";
    for (int i = 0; i < 2000; ++i) {
      if (i) out += ',';
      // Lessons start one day apart. The LL makes the product 64-bit; with 32-bit ints it would
      // overflow from i = 25, at 2,160,000,000.
      const std::string start = std::to_string(1766714400000LL + i * 86400000LL);
      out += R"({"lessonId":")" + uuid(4, i) + R"(","courseId":")" + uuid(2, i % 3) +
             R"(","title":"第 )" + std::to_string(i) + R"( 课 · 你好","sessionId":")" + uuid(5, i) +
             R"(","startedAt":)" + start + R"(,"endedAt":)" + start + R"(,"attended":)" +
             (i % 7 ? "true" : "false") + R"(,"recordings":[)";
      for (int r = 0; r < 1 + i % 4; ++r) {
        if (r) out += ',';
        out += R"({"recordingId":")" + uuid(6, i * 2 + r) + R"(","startedAt":)" + start +
               R"(,"endedAt":)" + start + R"(,"url":"https://media.example/r/)" +
               std::to_string(i) + R"(.mp4"})";
      }
      out += "]}";
    }
    out += R"(],"homework":[)";
    for (int i = 0; i < 2000; ++i) {
      if (i) out += ',';
      // Kind goes by i % 5 and status by i % 4; as 5 and 4 share no factor, the 2,000 entries meet
      // all 20 pairs, 100 times each. The work object is filled for the interactive kind, i % 5 ==
      // 4, and null for the rest. The notes mix an object, a string, a number and null in one
      // array.
      out +=
          R"({"id":")" + uuid(7, i) + R"(","courseId":")" + uuid(2, i % 3) + R"(","lessonId":")" +
          uuid(4, i) + R"(","kind":")" + kinds[i % 5] + R"(","title":"作业 )" + std::to_string(i) +
          R"(","instructions":"每个字读两遍，再写三遍。注意 \"声调\"。每个字读两遍，再写三遍。先听老师读，再跟着读。读完以后录下来，交给老师看。每个字读两遍，再写三遍。先听老师读，再跟着读。读完以后录下来，交给老师看。每个字读两遍，再写三遍。先听老师读，再跟着读。读完以后录下来，交给老师看。",)"
          R"("chars":["你","好","谢","谢","再","见","你","好","谢","谢","再","见"],"dueAt":1766887200000,)"
          R"("createdAt":1766717200000,"createdBy":{"userId":")" +
          uuid(3, 0) + R"(","displayName":"王老师"},"status":")" + states[i % 4] +
          R"(","latest":{"source":"cards","durationMs":42000,"submittedAt":1766800000000,)"
          R"("review":{"stars":3,"comment":"读得很好！","reviewer":{"displayName":"王老师"},)"
          R"("reviewedAt":1766803600000,"notes":[{"atMs":1200,"text":"声调"},"好",1,null],)"
          R"("marks":[{"hanzi":"你","correct":true},{"hanzi":"好","correct":false},)"
          R"({"hanzi":"谢","correct":true},{"hanzi":"谢","correct":true},{"hanzi":"再","correct":false},)"
          R"({"hanzi":"见","correct":true}]}},"example":{"durationMs":15000},)"
          R"("package":"starter","work":)" +
          (i % 5 == 4 ? std::string(R"({"finishedAt":null,"answered":4,"review":{"stars":2}})")
                      : std::string("null")) +
          "}";
    }
    // These totals are fixed text, not tallied from the list that follows. The counts add up to
    // 800 + 150 + 100 + 80 + 70 + 2300 = 3500, matching size and the length of the loop below, so
    // the three have to change together.
    out += R"(],"stars":12,"literacy":{"bankId":")" + uuid(8, 0) +
           R"(","bankTitle":"常用字 3500","size":3500,"tested":1200,)"
           R"("counts":{"stable":800,"new":150,"due":100,"failed":80,"lost":70,"untested":2300},)"
           R"("stableGainedSince":-2,"testsSince":1,"medianRightMs":1850,"chars":[)";
    for (int i = 0; i < 3500; ++i) {
      if (i) out += ',';
      // CJK ideographs from U+4E00 on, as UTF-8.
      const unsigned cp = 0x4E00 + static_cast<unsigned>(i);
      // Three bytes are enough for U+0800 to U+FFFF, and the loop stays within U+4E00 to U+5BAB.
      // For i = 0 the bytes are E4 B8 80. The closing zero ends the string for std::string(z).
      const char z[] = {static_cast<char>(0xE0 | (cp >> 12)),
                        static_cast<char>(0x80 | ((cp >> 6) & 0x3F)),
                        static_cast<char>(0x80 | (cp & 0x3F)), 0};
      out += R"({"z":")" + std::string(z) + R"(","status":")" + statuses[i % 6] + R"("})";
    }
    out += R"(],"review":["好","谢"],"tests":[)";
    for (int i = 0; i < 50; ++i) {
      if (i) out += ',';
      out += R"({"testId":")" + uuid(9, i) +
             R"(","at":1766718000000,"source":"app",)"
             R"("tested":20,"right":17})";
    }
    out += R"(]},"file":{"englishName":"Ming","birthDate":"2017-05-04","country":"德国",)"
           R"("interests":["画画","足球"],"status":"paused","statusNote":"寒假回国",)"
           R"("startedOn":"2025-09-01","entryLevel":"零基础","plan":{"confirmedOn":"2025-09-05",)"
           R"("needs":["口语","认字"],"goal":"认识 300 个常用字"},"timeline":[)"
           R"({"when":"2025-09-01","kind":"start","title":"开始上课","detail":"第一次课很顺利"}],)"
           R"("books":[{"title":"轻松学中文 1","detail":"课本","state":"current","lessons":12,)"
           R"("lessonsDone":5,"note":"第 6 课开始"}],"package":{"lessons":20,"from":"2025-09-01",)"
           R"("used":8,"left":12},"updatedAt":1766717300000}})";
    return out;
  }();
  return text;
}

// A failed read ends the program, so a broken profile cannot be timed as if it were a quick read.
// main also takes this result as the reference for the other two readers.
model::service::Profile strict_profile(const std::string& text) {
  auto read = model::service::Profile::from_slice(text);
  if (!read) {
    std::fprintf(stderr, "the profile did not read: %s\n", read.error().text().c_str());
    // An offset at or past the end has no text to show. Otherwise the excerpt starts 200 bytes
    // before the offset and runs for up to 260: offset 500 prints bytes 300 to 559. A small offset
    // starts at 0, since a start below zero would wrap to a huge position and make substr throw.
    if (read.error().offset < text.size())
      std::fprintf(
          stderr, "near: %s\n",
          text.substr(read.error().offset > 200 ? read.error().offset - 200 : 0, 260).c_str());
    std::abort();
  }
  return std::move(*read);
}

// The body is made afresh for each call, so no read begins from a state that another left behind.
model::service::Profile streamed_profile(const std::string& text) {
  model::wire::ChunkedText body(text, 16 * 1024);
  auto read = model::service::Profile::from_reader(body);
  if (!read) std::abort();
  return std::move(*read);
}

// The caller owns the parser so that simdjson can keep its buffers from one parse to the next. A
// DOM from it is valid until the same parser parses again.
model::service::Profile peer_profile(simdjson::dom::parser& parser,
                                     const simdjson::padded_string& json) {
  return bench::peer::profile(parser, json);
}

// The temporary profile dies at the end of the loop's statement, so the time covers freeing it as
// well as reading it. The stream and simdjson versions count it in the same way.
void BM_ProfileStrict(benchmark::State& state) {
  const auto& text = profile_text();
  for (auto _ : state) benchmark::DoNotOptimize(strict_profile(text));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ProfileStrict)->Unit(benchmark::kMillisecond);

void BM_ProfileStream(benchmark::State& state) {
  const auto& text = profile_text();
  for (auto _ : state) benchmark::DoNotOptimize(streamed_profile(text));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ProfileStream)->Unit(benchmark::kMillisecond);

void BM_ProfileSimdjsonDom(benchmark::State& state) {
  const auto& text = profile_text();
  // Declared outside the loop, so buffers allocated in the first iteration serve the later ones
  // instead of being paid for again.
  simdjson::dom::parser parser;
  for (auto _ : state) {
    // The padded copy is part of the peer's work: the body arrives as plain bytes.
    const simdjson::padded_string json(text);
    benchmark::DoNotOptimize(peer_profile(parser, json));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ProfileSimdjsonDom)->Unit(benchmark::kMillisecond);

void BM_StrictRead(benchmark::State& state) {
  const auto& text = page();
  for (auto _ : state) {
    auto snapshot = model::preparation_snapshot::Snapshot::from_slice(text);
    if (!snapshot) state.SkipWithError("the page did not read");
    benchmark::DoNotOptimize(snapshot);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_StrictRead)->Unit(benchmark::kMillisecond);

void BM_StrictReadStream(benchmark::State& state) {
  const auto& text = page();
  for (auto _ : state) {
    model::wire::ChunkedText body(text, 16 * 1024);
    auto snapshot = model::preparation_snapshot::Snapshot::from_reader(body);
    if (!snapshot) state.SkipWithError("the page did not read");
    benchmark::DoNotOptimize(snapshot);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_StrictReadStream)->Unit(benchmark::kMillisecond);

void BM_DomParse(benchmark::State& state) {
  const auto& text = page();
  for (auto _ : state) {
    // This builds a tree of the whole page, including the keys the record skips, and checks no
    // more than the JSON syntax. Invalid text would throw, and nothing in this file catches it.
    auto dom = nlohmann::json::parse(text);
    benchmark::DoNotOptimize(dom);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_DomParse)->Unit(benchmark::kMillisecond);

}  // namespace

// Initialize takes the library's own flags out of argv. A benchmark filter narrows the table, but
// the goal measurements after it run regardless.
int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();

  // The table above times each reader alone in its own stretch, with its data warm in the caches
  // and under whatever load the machine had then; on a shared machine those stretches differ, so
  // the table's ratios are not the goals'. For the goals the readers take turns within each
  // round on the same bytes, and each round gives the peer's time over ours; a goal is the
  // median of those paired ratios, so a change in load between rounds cancels out.
  const auto& text = page();
  // The peer stands last in the list, and the ratios follow the order of the readers before it, so
  // index 0 is the strict read. A round with 6 ms for the DOM and 3 ms for the record gives 2.0.
  const auto vs_dom = bench::paired_ratios(
      51, {[&] {
             auto snapshot = model::preparation_snapshot::Snapshot::from_slice(text);
             if (!snapshot) std::abort();
             benchmark::DoNotOptimize(snapshot);
           },
           [&] {
             auto parsed = nlohmann::json::parse(text);
             benchmark::DoNotOptimize(parsed);
           }});
  bench::print_goal("record_read_vs_dom", vs_dom[0], 1.0, false);

  const auto& profile = profile_text();
  simdjson::dom::parser parser;
  // The readers must agree before they are timed, or the ratios would compare different work. The
  // strict read comes first, as it prints an excerpt when the text does not read. The check also
  // lets the parser allocate its buffers before the rounds start.
  const auto expected = strict_profile(profile);
  if (!(peer_profile(parser, simdjson::padded_string(profile)) == expected) ||
      !(streamed_profile(profile) == expected)) {
    std::fprintf(stderr, "the readers disagree on the profile\n");
    return 1;
  }
  std::fprintf(stderr, "profile: %zu bytes\n", profile.size());
  // The peer's padded copy is part of its work: a body arrives as plain bytes.
  const auto vs_peer =
      bench::paired_ratios(151, {[&] { benchmark::DoNotOptimize(strict_profile(profile)); },
                                 [&] { benchmark::DoNotOptimize(streamed_profile(profile)); },
                                 [&] {
                                   const simdjson::padded_string json(profile);
                                   benchmark::DoNotOptimize(peer_profile(parser, json));
                                 }});
  bench::print_goal("profile_read_vs_simdjson", vs_peer[0], 1.0, false);
  // Index 1 is the streamed read, the second lambda above, so reordering the lambdas changes what
  // the goals mean. Streaming may take a quarter longer than the peer: 8 ms over 10 ms is 0.8.
  bench::print_goal("profile_stream_vs_simdjson", vs_peer[1], 0.8, false);
  return 0;
}
