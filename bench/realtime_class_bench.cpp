// A class at work: students' operations turned into commits by the teacher's client and applied
// by every student, over the tests' in-process loopback, with a small and a long lesson's board.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <random>
#include <string>

#include "core/base/json.hpp"
#include "goal.hpp"
#include "loopback.hpp"

namespace {

using base::json::Json;
using Clock = std::chrono::steady_clock;

constexpr int kStudents = 5;

// The class document with `strokes` ink strokes of 120 points each.
Json document_with_strokes(int strokes) {
  test::LoopbackClass probe(0);
  Json doc = probe.document(0);
  std::mt19937 random(11);
  std::uniform_real_distribution<float> coordinate(0.0f, 1777.0f);
  for (int n = 0; n < strokes; ++n) {
    char id[40];
    std::snprintf(id, sizeof id, "00000000-0000-4000-8000-%012d", n);
    Json points = Json::array();
    for (int i = 0; i < 120; ++i)
      points.push_back(Json{{"x", base::json::f32_value(coordinate(random))},
                            {"y", base::json::f32_value(coordinate(random) * 0.56f)}});
    doc["scene"]["ink"].push_back(Json{{"id", id},
                                       {"classSessionId", test::kRoom},
                                       {"revision", "1"},
                                       {"color", 4278190335u},
                                       {"width", 3},
                                       {"author", "t"}});
    doc["inkContent"][id] = Json::array({Json{{"points", std::move(points)}}});
  }
  return doc;
}

// Read in place: a copy of a long lesson's document would cost more than the commit.
std::uint64_t teacher_sequence(test::LoopbackClass& room) {
  std::uint64_t sequence = 0;
  room.core(0).document->with(
      [&](base::json::Json& doc) { sequence = std::stoull(doc["sequence"].get<std::string>()); });
  return sequence;
}

// Commits per second of wall time while every student keeps one chat line in flight.
double commits_per_second(int strokes, std::uint64_t commits) {
  test::LoopbackClass room(kStudents, 5);
  const Json doc = document_with_strokes(strokes);
  for (auto& member : room.members) room.open(*member, doc);
  room.rounds(60);
  const std::uint64_t start = teacher_sequence(room);
  int issued = 0;
  const auto began = Clock::now();
  while (teacher_sequence(room) - start < commits) {
    for (std::size_t s = 1; s <= kStudents; ++s) {
      if (room.client(s).state().pending) continue;
      ++issued;
      room.submit(s, "control/chat.send",
                  Json{{"messageId", std::string("00000000-0000-4000-9000-") +
                                         std::to_string(100'000'000'000 + issued)},
                       {"text", "line " + std::to_string(issued)}});
    }
    room.round(130);
  }
  const double seconds = std::chrono::duration<double>(Clock::now() - began).count();
  return static_cast<double>(teacher_sequence(room) - start) / seconds;
}

}  // namespace

int main() {
  const double small = commits_per_second(10, 200);
  const double large = commits_per_second(4096, 4);
  std::printf("commits per second, %d students: %.0f with 10 strokes, %.0f with 4096 strokes\n",
              kStudents, small, large);
  bench::print_goal("realtime_commits_per_s", small, 2000, false);
  // How much slower a commit gets on a long lesson's board.
  bench::print_goal("realtime_commit_growth", small / large, 3, true);
  return 0;
}
