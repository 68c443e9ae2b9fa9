// The local recording store, the live part pacing and the network gate: everything of the
// recording upload that needs no service.
#include <gtest/gtest.h>

#include <fstream>

#include "core/control/data_folders.hpp"
#include "core/control/recordings/live.hpp"
#include "core/control/recordings/plan.hpp"
#include "core/control/recordings/store.hpp"
#include "temp_folder.hpp"

namespace {

namespace fs = std::filesystem;
namespace rec = control::recordings;
using Json = base::json::Json;

void write(const fs::path& path, std::string_view text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}
std::string read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(RecordingStore, ListsOneLevelDownInPathOrder) {
  TempFolder temp;
  const fs::path r = temp.path();
  EXPECT_TRUE(rec::list_records(r / "missing").empty());
  for (const char* name : {"b/20250301T090000Z.json", "a/20250301T090000Z.json",
                           "b/20250301T080000Z.json", "a/20250301T080000Z.json", "settings.json",
                           "a/x.JSON", "a/x.jsonl", "a/deep/20250301T070000Z.json"})
    write(r / name, "{}");
  EXPECT_EQ(rec::list_records(r),
            (std::vector<fs::path>{r / "a/20250301T080000Z.json", r / "a/20250301T090000Z.json",
                                   r / "b/20250301T080000Z.json", r / "b/20250301T090000Z.json"}));
}

TEST(RecordingStore, FindsTheFirstRecordWithThatIdWhoseMp4Exists) {
  TempFolder temp;
  const fs::path r = temp.path();
  write(r / "a/1.json", R"({"recordingId":"r1"})");  // no MP4 beside it
  write(r / "b/1.json", R"({"recordingId":"r1"})");
  write(r / "b/1.mp4", "");
  write(r / "c/1.json", R"({"recordingId":"r1"})");
  write(r / "c/1.mp4", "");
  write(r / "d/1.json", "not json");
  write(r / "d/2.json", R"({"recordingId":7})");
  write(r / "d/2.mp4", "");
  EXPECT_EQ(rec::find_local_recording(r, "r1"), r / "b/1.mp4");
  EXPECT_EQ(rec::find_local_recording(r, "7"), std::nullopt);
  EXPECT_EQ(rec::find_local_recording(r / "none", "r1"), std::nullopt);
}

TEST(RecordingStore, SavesOnlyTheWritersKeysOverTheFile) {
  TempFolder temp;
  const fs::path path = temp.path() / "s/1.json";
  write(path, R"({"server":"https://a/","note":"keep","startedAt":"t0"})");
  // A live save that read the record before the stop wrote "endedAt" and "uploaded".
  auto stale = *rec::read_record(path);
  write(path,
        R"({"server":"https://a/","note":"keep","startedAt":"t0","endedAt":"t1","uploaded":true})");
  stale["parts"] = Json{{"2", "abc"}};
  stale["note"] = "changed";  // not the writer's key: the file's value stays
  ASSERT_TRUE(rec::save_record(path, stale, {"parts"}));
  EXPECT_EQ(
      read(path),
      R"({"server":"https://a/","note":"keep","startedAt":"t0","endedAt":"t1","uploaded":true,"parts":{"2":"abc"}})");
  // Nothing to merge with: the record is written whole.
  const fs::path fresh = temp.path() / "s/2.json";
  ASSERT_TRUE(rec::save_record(fresh, Json{{"a", 1}}, {}));
  EXPECT_EQ(read(fresh), R"({"a":1})");
  EXPECT_EQ(rec::save_record(temp.path() / "gone/3.json", Json::object(), {}).error(),
            "无法记录录像上传进度");
  for (const auto& e : fs::directory_iterator(temp.path() / "s"))
    EXPECT_FALSE(e.path().filename().string().find(".tmp-") != std::string::npos);
}

TEST(RecordingStore, TimesAreUtcWithANumericOffset) {
  // 2025-03-01T08:00:00.345Z
  const auto time = std::chrono::file_clock::from_sys(
      std::chrono::system_clock::time_point(std::chrono::milliseconds(1'740'816'000'345)));
  EXPECT_EQ(rec::time_text(time), "2025-03-01T08:00:00.345+00:00");
}

TEST(RecordingStore, RecordingsFolder) {
  const std::vector<std::string> plain{"peluclass"};
  const std::vector<std::string> smoke{"peluclass", "--control-smoke"};
  {
    ScopedEnv dir("WEXA_RECORDING_DIR", "/rec");
    EXPECT_EQ(control::recordings_dir(smoke), fs::path("/rec"));
  }
  ScopedEnv dir("WEXA_RECORDING_DIR", std::nullopt);
  ScopedEnv home("HOME", "/home/t");
  EXPECT_EQ(control::recordings_dir(plain), fs::path("/home/t/.peluclass/recordings"));
  EXPECT_EQ(control::recordings_dir(smoke), std::nullopt);
  ScopedEnv no_home("HOME", std::nullopt);
  ScopedEnv profile("USERPROFILE", "/u");
  EXPECT_EQ(control::recordings_dir(plain), fs::path("/u/.peluclass/recordings"));
}

TEST(RecordingPlan, PartNumbersLengthsAndPaths) {
  EXPECT_EQ(rec::part_number("+12"), 12u);
  EXPECT_EQ(rec::part_number("18446744073709551615"), 18446744073709551615u);
  for (const char* bad : {"", "+", "-1", "x", "1.0", "18446744073709551616"})
    EXPECT_EQ(rec::part_number(bad), std::nullopt) << bad;
  constexpr std::uint64_t mib = 1 << 20;
  EXPECT_EQ(rec::part_length(3, 8 * mib, 20 * mib), 4 * mib);
  EXPECT_EQ(rec::part_length(4, 8 * mib, 20 * mib), 0u);
  EXPECT_EQ(rec::part_length(0xFFFFFFFFFFFFFFFF, 8 * mib, 20 * mib), 0u);
  EXPECT_FALSE(rec::part_from_json(Json{{"number", -1}, {"url", "u"}}));
  EXPECT_FALSE(rec::part_from_json(Json{{"number", "1"}, {"url", "u"}}));
  EXPECT_EQ(rec::parts_of(Json{{"parts", {Json{{"number", 2}, {"url", "u"}}, 5}}}).size(), 1u);
  const std::string tenant = "5f0c2a8e-3b1d-4c6e-9a7f-2d4b6e8c0a11";
  EXPECT_EQ(*rec::sessions_path(Json{{"tenantId", tenant}, {"classSessionId", "c1"}}),
            "v1/tenants/" + tenant + "/sessions/c1/recordings");
  // An id from a record is one path segment, whatever it holds.
  EXPECT_EQ(*rec::sessions_path(Json{{"tenantId", tenant}, {"classSessionId", "a/../b?x"}}),
            "v1/tenants/" + tenant + "/sessions/a%2F..%2Fb%3Fx/recordings");
  EXPECT_EQ(rec::sessions_path(Json{{"tenantId", "t"}}).error(), "机构编号无效");
}

// Sleeping moves the manual clock, so pacing shows as time passed.
struct ManualTime {
  base::ManualClock clock{0, 1'000'000};
  std::int64_t slept = 0;
  rec::LiveTiming timing() {
    return {&clock, [this](std::int64_t ms) {
              slept += ms;
              clock.advance_ms(ms);
            }};
  }
};

TEST(NetworkGate, AllowsWithoutANoteWithAStaleNoteOrAGoodOne) {
  ManualTime t;
  struct Case {
    std::uint64_t rtt, loss;
    bool allowed;
  };
  for (const Case c : {Case{350, 0, false}, Case{299, 2, true}, Case{300, 0, false},
                       Case{0, 3, false}, Case{0, 0, true}}) {
    rec::note_network_quality(c.rtt, c.loss, t.clock);
    t.clock.advance_ms(5'000);
    EXPECT_EQ(rec::network_allows_upload(t.clock), c.allowed) << c.rtt << " " << c.loss;
    t.clock.advance_ms(6'000);  // 11 s old: no longer counts
    EXPECT_TRUE(rec::network_allows_upload(t.clock));
  }
}

TEST(ThrottledReader, PacesWhileRecordingAndPausesOnABadNetwork) {
  ManualTime t;
  rec::note_network_quality(0, 0, t.clock);
  bool recording = true;
  auto bytes = std::make_shared<const std::vector<std::uint8_t>>(rec::kLivePartBytes, 7);
  rec::ThrottledReader reader(
      bytes, [&] { return recording; }, t.timing());
  std::vector<char> into(65'536);
  EXPECT_EQ(reader.read(into.data(), into.size()), 16'384u);
  EXPECT_EQ(t.slept, 0);  // the first read never waits
  while (reader.position() < 1'638'400) reader.read(into.data(), into.size());
  const std::int64_t start = 1'000'000;
  EXPECT_LE(t.clock.steady_ms() - start, 10'000);
  reader.read(into.data(), into.size());  // the read at 1,638,400 waits for 10 s
  EXPECT_EQ(t.clock.steady_ms() - start, 10'000);

  // A bad note: the reader waits in 500 ms steps, and the pause moves the pace.
  rec::note_network_quality(400, 0, t.clock);
  reader.read(into.data(), into.size());
  // 21 waits until the note is more than 10 s old, then the pace of 1,654,784 bytes from the
  // moved start: 10,500 + 10,100 ms.
  EXPECT_EQ(t.clock.steady_ms() - start, 20'600);
  rec::note_network_quality(0, 0, t.clock);
  reader.read(into.data(), into.size());
  EXPECT_EQ(t.clock.steady_ms() - start, 20'700);  // no catching up after the pause

  // Once the recording stops, the rest goes out without waiting.
  recording = false;
  const std::int64_t stopped = t.clock.steady_ms();
  std::size_t total = reader.position();
  while (std::size_t n = reader.read(into.data(), into.size())) total += n;
  EXPECT_EQ(total, rec::kLivePartBytes);
  EXPECT_EQ(t.clock.steady_ms(), stopped);
}

}  // namespace
