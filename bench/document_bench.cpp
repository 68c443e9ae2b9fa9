// The hottest path of a live class: every client applies every committed ink batch to its
// classroom document. The cost must not grow with the document: the size limit of a snapshot
// event is checked from the document's kept text length, not by writing it out.
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include "core/base/json.hpp"
#include "core/realtime/document/document.hpp"
#include "core/realtime/document/release_queue.hpp"
#include "goal.hpp"

namespace {

using base::json::Json;
using realtime::document::Document;

const char* kAt = "2024-03-01T10:00:00Z";

std::string stroke_id(int n) {
  return fmt::format("00000000-0000-4000-8000-{:012}", n);
}

// Pen coordinates as a client sends them: 32-bit floats written out exactly.
Json points(int count, int seed, bool whole) {
  Json list = Json::array();
  for (int i = 0; i < count; ++i) {
    Json point = Json::object();
    const float x = 100.0f + static_cast<float>(i) * 1.37f + static_cast<float>(seed % 97);
    const float y = 300.0f + static_cast<float>((i * 7 + seed) % 53) * 0.61f;
    point["x"] = whole ? Json(static_cast<int>(x)) : base::json::f32_value(x);
    point["y"] = whole ? Json(static_cast<int>(y)) : base::json::f32_value(y);
    list.push_back(point);
  }
  return list;
}

Json stroke_body(int n, int count, bool whole) {
  Json body = *base::json::parse(R"({"placement": {"x": 100, "y": 200, "width": 300,
      "height": 120, "zIndex": 4}, "color": 4278190335, "width": 3, "size": {"x": 300, "y": 120}})");
  body["id"] = stroke_id(n);
  body["points"] = points(count, n, whole);
  return body;
}

// A class document holding `strokes` strokes of `count` points each, as creations leave them.
Document make_document(int strokes, int count, bool whole) {
  Document doc = realtime::document::from_snapshot(*base::json::parse(
      R"({"session": {"id": "s-1", "status": "live"},
          "participants": [{"id": "t", "role": "teacher", "version": "1"}]})"));
  Json& value = doc.edit_value();
  for (int i = 0; i < strokes; ++i) {
    Json body = stroke_body(100000 + i, count, whole);
    Json object = Json::object();
    object["id"] = body["id"];
    object["classSessionId"] = "s-1";
    object["placement"] = body["placement"];
    object["sceneRevision"] = "7";
    object["size"] = body["size"];
    object["width"] = body["width"];
    object["color"] = body["color"];
    object["revision"] = "7";
    object["authorParticipantId"] = "t";
    value["scene"]["ink"].push_back(object);
    value["inkContent"][body["id"].get<std::string>()] = body["points"];
  }
  value["sequence"] = "7";
  return doc;
}

Json batch(int stroke = 1) {
  Json entry = Json::object();
  entry["path"] = "ink";
  entry["body"] = stroke_body(stroke, 100, false);
  Json body = Json::object();
  body["operations"] = Json::array({entry});
  return body;
}

struct Fixture {
  const char* name;
  int strokes;
  bool whole;  // integer coordinates, to stay below the text limit
};

// 10 strokes: accepted. 4,095 strokes: every step is done, then the snapshot of the 4,096 strokes
// (far over 8 MiB) is refused. 4,096 strokes: refused at the stroke limit. 1,000 strokes with short
// coordinates: a 3 MB document whose compressed size must really be measured.
const Fixture kFixtures[] = {{"small_10", 10, false},
                             {"large_4095", 4095, false},
                             {"full_4096", 4096, false},
                             {"mid_1000", 1000, true}};

Document& fixture_document(int index) {
  static std::vector<Document> documents;
  if (documents.empty()) {
    for (const Fixture& f : kFixtures) {
      documents.push_back(make_document(f.strokes, 200, f.whole));
      // Let apply learn the document's text length once, as the first commit of a class does.
      Document& doc = documents.back();
      realtime::document::apply(doc, "t", "control/hand.set",
                                *base::json::parse(R"({"raised": true})"), kAt, Json::object());
    }
  }
  return documents[static_cast<std::size_t>(index)];
}

// One apply of the batch; the document is put back afterwards (outside the measured time).
double apply_once(int index, const Json& body, bool* accepted = nullptr) {
  Document& doc = fixture_document(index);
  Document scratch = index == 0 || index == 3 ? doc : Document();
  Document& target = index == 0 || index == 3 ? scratch : doc;
  const auto start = std::chrono::steady_clock::now();
  auto reply = realtime::document::apply(target, "t", "ink/batch", body, kAt, Json::object());
  const auto end = std::chrono::steady_clock::now();
  if (accepted != nullptr) *accepted = reply.has_value();
  benchmark::DoNotOptimize(reply);
  return std::chrono::duration<double, std::micro>(end - start).count();
}

void BM_ApplyInkBatch(benchmark::State& state) {
  const int index = static_cast<int>(state.range(0));
  const Json body = batch();
  bool accepted = false;
  for (auto _ : state) {
    state.SetIterationTime(apply_once(index, body, &accepted) / 1e6);
  }
  state.SetLabel(fmt::format("{} {}", kFixtures[index].name, accepted ? "accepted" : "refused"));
}
BENCHMARK(BM_ApplyInkBatch)->DenseRange(0, 3)->UseManualTime()->Unit(benchmark::kMicrosecond);

// One accepted batch applied to the fixture's own document, a stroke of a new id each time, as a
// class adds them: nothing is copied or put back around it.
double apply_accepted(int index) {
  static int next = 1;
  const Json body = batch(next++);
  Document& doc = fixture_document(index);
  const auto start = std::chrono::steady_clock::now();
  auto reply = realtime::document::apply(doc, "t", "ink/batch", body, kAt, Json::object());
  const auto end = std::chrono::steady_clock::now();
  if (!reply) {
    std::fprintf(stderr, "%s refused the batch: %s\n", kFixtures[index].name,
                 reply.error().c_str());
    std::abort();
  }
  benchmark::DoNotOptimize(reply);
  return std::chrono::duration<double, std::micro>(end - start).count();
}

double median_accepted(int index, int rounds) {
  std::vector<double> times;
  for (int i = 0; i < rounds; ++i) times.push_back(apply_accepted(index));
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

double median_micros(int index, int rounds) {
  const Json body = batch();
  std::vector<double> times;
  for (int i = 0; i < rounds; ++i) times.push_back(apply_once(index, body));
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

// What dropping the last reference of a replaced version costs the reader that drops it: a
// version made whole (after a snapshot or a rollback) holds a document of its own. Freed where
// it is dropped, and through the publisher's release queue, from a reader thread.
void print_version_release() {
  Document doc = make_document(860, 200, false);  // 8 MB
  const std::size_t size = doc.text_size();
  std::vector<double> in_place, reader, owner;
  realtime::document::ReleaseQueue<realtime::document::Version> queue;
  const auto ms = [](auto start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
  };
  for (int round = 0; round < 5; ++round) {
    auto version = realtime::document::Version::whole(doc.value());
    auto start = std::chrono::steady_clock::now();
    version.reset();
    in_place.push_back(ms(start));
    auto handle = queue.hand_out(realtime::document::Version::whole(doc.value()));
    std::thread drop([&] {
      const auto at = std::chrono::steady_clock::now();
      handle.reset();
      reader.push_back(ms(at));
    });
    drop.join();
    start = std::chrono::steady_clock::now();
    queue.drain();
    owner.push_back(ms(start));
  }
  for (auto* times : {&in_place, &reader, &owner}) std::sort(times->begin(), times->end());
  std::printf(
      "version_release %zu bytes: freed where dropped %.2f ms; through the release queue "
      "the reader's drop %.4f ms, the owner's drain %.2f ms (medians of 5)\n",
      size, in_place[2], reader[2], owner[2]);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();

  // Refusals are printed; the goal compares accepted batches, each one stroke more on its board.
  std::printf("document_apply refused: large_4095 %.1f us, full_4096 %.1f us\n",
              median_micros(1, 401), median_micros(2, 401));
  const std::size_t small_before = fixture_document(0).text_size();
  const std::size_t large_before = fixture_document(3).text_size();
  const double small = median_accepted(0, 101);
  const double large = median_accepted(3, 101);
  std::printf(
      "document_apply accepted: small_10 %.1f us (%zu to %zu bytes), mid_1000 %.1f us "
      "(%zu to %zu bytes)\n",
      small, small_before, fixture_document(0).text_size(), large, large_before,
      fixture_document(3).text_size());
  print_version_release();
  bench::print_goal("document_apply_growth", large / small, 5, true);
  return 0;
}
