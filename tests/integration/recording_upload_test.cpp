// The pending pass and the live upload of class recordings against the local classroom service
// and its file store.
#include <gtest/gtest.h>

#include <fstream>
#include <latch>
#include <thread>

#include "../core/control/temp_folder.hpp"
#include "core/base/digest.hpp"
#include "core/base/uuid.hpp"
#include "core/control/control_client.hpp"
#include "core/control/dev_login.hpp"
#include "core/control/recordings/live.hpp"
#include "core/control/recordings/pending.hpp"
#include "core/control/recordings/store.hpp"
#include "local_service.hpp"

namespace {

namespace fs = std::filesystem;
namespace rec = control::recordings;
using control::ControlClient;
using control::Json;
using testing_support::LocalService;

constexpr std::uint64_t kMiB = 1 << 20;

// A file of `size` bytes whose content depends on `seed`, so parts differ.
void write_mp4(const fs::path& path, std::uint64_t size, std::uint8_t seed = 1) {
  // The folder must exist before the stream opens, since std::ofstream creates no folders.
  // add_recording relies on this call too when it writes the record after the video.
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  std::vector<char> block(kMiB);
  // The last block is cut to what is left, so a size of 1024 still fills a whole block in memory
  // but writes 1024 bytes, and a size of 0 leaves an empty file. The block number moves the
  // pattern: byte 0 of the file is 1 with the default seed, while byte 0 of the second 8 MiB part
  // is 8 * 31 + 1 = 249.
  for (std::uint64_t at = 0; at < size; at += block.size()) {
    for (std::size_t i = 0; i < block.size(); ++i)
      block[i] = static_cast<char>((at / kMiB) * 31 + i * 7 + seed);
    out.write(block.data(),
              static_cast<std::streamsize>(std::min<std::uint64_t>(block.size(), size - at)));
  }
}

// Hashes a range as the store should have received it, for comparison with the "sha256" it
// reports. The range must lie inside the file: after a short read the rest of the buffer stays
// zero and would be hashed as well.
std::string sha_of_range(const fs::path& path, std::uint64_t offset, std::uint64_t length) {
  std::ifstream in(path, std::ios::binary);
  in.seekg(static_cast<std::streamoff>(offset));
  std::vector<std::uint8_t> bytes(length);
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(length));
  return base::hex_lower(base::sha256(bytes));
}

// Each test writes recordings into its own temporary folder, runs a pass over it, then compares
// three things: the record on disk, the state the service reports and the events gathered here.
// The service outlives a single test, so SetUp has to clear it.
class RecordingUpload : public ::testing::Test {
 protected:
  void SetUp() override {
    service.reset();
    // The client is optional because it can only be made once the service's address is known, and
    // the login below needs it.
    client.emplace(*ControlClient::create(service.address()));
    ASSERT_TRUE(control::dev_login(*client, "teacher"));
    // The second reset drops the login's own requests. Tests that expect service.requests() to be
    // empty would otherwise fail before they did anything.
    service.reset();
    // The network note is kept outside the fixture, so a bad value left by an earlier test would
    // carry over into this one.
    rec::note_network_quality(0, 0);
  }

  // A finished recording of `size` bytes in session "c1"; returns its record path.
  fs::path add_recording(std::uint64_t size, Json extra = Json::object(),
                         const std::string& stem = "20250301T080000Z") {
    // The stem names both the record and its video, so a test that adds several recordings must
    // give each its own stem or the later one overwrites the earlier.
    const fs::path record = temp.path() / "c1" / (stem + ".json");
    write_mp4(rec::mp4_of(record), size);
    Json value{{"server", client->address_text()},
               {"tenantId", service.tenant()},
               {"classSessionId", "c1"},
               {"startedAt", "2025-03-01T08:00:00+00:00"},
               {"endedAt", "2025-03-01T08:45:00+00:00"}};
    // Extra fields go in last and replace the defaults. Passing another "server", for example,
    // makes the recording belong to a different service.
    for (auto& [key, v] : extra.items()) value[key] = v;
    // The temporary stream closes at the end of the statement, so the record is complete on disk
    // before a pass can read it.
    std::ofstream(record) << value.dump();
    return record;
  }
  Json record_at(const fs::path& path) { return *rec::read_record(path); }

  // Runs one pass with no check for an active recording, so every record in the folder is a
  // candidate. The value is the number of recordings finished in this pass, and the error is the
  // text shown for a failure.
  std::expected<std::size_t, std::string> pass() {
    return rec::upload_pending(*client, temp.path(), nullptr,
                               [this](std::string_view event, Json fields) {
                                 events.push_back(Json{{"event", event}, {"data", fields}});
                               });
  }
  std::string recordings_path() const {
    return "/v1/tenants/" + service.tenant() + "/sessions/c1/recordings";
  }

  LocalService& service = LocalService::get();
  std::optional<ControlClient> client;
  TempFolder temp;
  std::vector<Json> events;
};

TEST_F(RecordingUpload, SendsEveryPartAndCompletes) {
  const fs::path record = add_recording(20 * kMiB);
  // The report comes before the pass ends, while the progress is still shown.
  std::optional<rec::RecordingUploadProgress> shown;
  // The pass is called directly here rather than through pass(), because the progress has to be
  // read inside the event callback. Once the pass has returned, it is no longer active.
  auto done =
      rec::upload_pending(*client, temp.path(), nullptr, [&](std::string_view event, Json fields) {
        shown = rec::upload_progress();
        events.push_back(Json{{"event", event}, {"data", fields}});
      });
  ASSERT_TRUE(shown);
  EXPECT_TRUE(shown->active);
  EXPECT_EQ(shown->sent, 20 * kMiB);
  EXPECT_EQ(shown->total, 20 * kMiB);
  ASSERT_TRUE(done) << done.error();
  EXPECT_EQ(*done, 1u);
  const Json saved = record_at(record);
  EXPECT_TRUE(saved["uploaded"].get<bool>());
  const std::string id = saved["recordingId"];
  // The record was written without an id, so the pass made this one and saved it.
  EXPECT_TRUE(base::Uuid::parse_canonical(id));
  const Json state = service.recordings();
  // 20 MiB in parts of 8 MiB gives 8 + 8 + 4, hence three puts and a third part of 4 MiB.
  EXPECT_EQ(state["puts"], 3);
  EXPECT_EQ(state["completes"], 1);
  const Json parts = state["recordings"][id]["parts"];
  const fs::path mp4 = rec::mp4_of(record);
  EXPECT_EQ(parts["1"]["bytes"], 8 * kMiB);
  EXPECT_EQ(parts["3"]["bytes"], 4 * kMiB);
  EXPECT_EQ(parts["2"]["sha256"], sha_of_range(mp4, 8 * kMiB, 8 * kMiB));
  EXPECT_TRUE(state["recordings"][id]["complete"].get<bool>());
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0], (Json{{"event", "recording-uploaded"},
                             {"data", {{"recordingId", id}, {"bytes", 20 * kMiB}}}}));
  for (const auto& r : service.requests_to("/store/recordings/" + id + "/1"))
    EXPECT_EQ(r["authorization"], "");  // never the bearer token
  EXPECT_FALSE(rec::upload_progress().active);
  // Uploaded: a second pass sends nothing.
  EXPECT_EQ(*pass(), 0u);
  EXPECT_EQ(service.recordings()["puts"], 3);
}

TEST_F(RecordingUpload, ASecondPassWhileOneRunsReturnsAtOnce) {
  add_recording(1 * kMiB);
  // The first pass is held inside its check for an active recording, which makes the overlap
  // certain instead of a matter of timing. A latch may not be counted below zero, so the check
  // must run just once, and the folder holds one recording.
  std::latch inside(1), release(1);
  std::optional<std::expected<std::size_t, std::string>> first;
  std::thread running([&] {
    first = rec::upload_pending(
        *client, temp.path(),
        [&](const fs::path&) {
          inside.count_down();
          release.wait();
          return false;
        },
        nullptr);
  });
  inside.wait();
  EXPECT_TRUE(rec::upload_running());
  // The second pass must return without waiting for the first. If it waited, the test would hang,
  // because the release comes only afterwards.
  EXPECT_EQ(*pass(), 0u);
  EXPECT_EQ(service.recordings()["puts"], 0);
  release.count_down();
  // The join must come before `first` is read, as the other thread writes it. The double
  // dereference then unwraps the optional and the expected inside it.
  running.join();
  EXPECT_EQ(**first, 1u);
  EXPECT_FALSE(rec::upload_running());
}

TEST_F(RecordingUpload, LeavesTheActiveRecordingAndOtherServicesAlone) {
  const fs::path active = add_recording(kMiB, Json::object(), "20250301T090000Z");
  // This one is marked uploaded and its video is made 900 days old, so the clean-up after thirty
  // days would delete it if the pass did not first compare the server.
  const fs::path other =
      add_recording(kMiB, Json{{"server", "https://other.example/"}, {"uploaded", true}});
  fs::last_write_time(rec::mp4_of(other),
                      fs::file_time_type::clock::now() - std::chrono::days(900));
  auto done = rec::upload_pending(
      *client, temp.path(), [&](const fs::path& mp4) { return mp4 == rec::mp4_of(active); },
      nullptr);
  ASSERT_TRUE(done);
  EXPECT_EQ(*done, 0u);
  EXPECT_TRUE(fs::exists(rec::mp4_of(other)));
  // Skipping must happen before an id is made: the active recording's file is left without one.
  EXPECT_FALSE(record_at(active).contains("recordingId"));
  EXPECT_TRUE(service.requests().empty());
}

TEST_F(RecordingUpload, KeepsTheIdAndEndTimeAcrossAFailedRegistration) {
  const fs::path record = add_recording(kMiB);
  Json value = record_at(record);
  // Without an end time in the record, the pass takes the video's modification time. That is read
  // before the pass so both can be compared.
  value.erase("endedAt");
  std::ofstream(record) << value.dump();
  const auto modified = fs::last_write_time(rec::mp4_of(record));
  // The fault answers one request, so the first pass fails at registration and the second gets
  // through.
  service.set_fault({{"path", recordings_path()}, {"status", 500}, {"times", 1}});
  EXPECT_EQ(pass().error(), "服务暂时无法完成请求");
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0]["event"], "recording-upload-failed");
  const Json after = record_at(record);
  // The end time and the id are saved even though the registration failed. The retry therefore
  // names the same recording and does not create a second one on the service.
  EXPECT_EQ(after["endedAt"], rec::time_text(modified));
  const std::string id = after["recordingId"];
  ASSERT_TRUE(pass());
  const auto registrations = service.requests_to(recordings_path());
  ASSERT_EQ(registrations.size(), 2u);
  for (const auto& r : registrations) {
    const Json body = Json::parse(r["body"].get<std::string>());
    EXPECT_EQ(body["recordingId"], id);
    EXPECT_EQ(body["endedAt"], rec::time_text(modified));
  }
}

TEST_F(RecordingUpload, AReadyPlanSendsNothing) {
  const fs::path record = add_recording(kMiB);
  service.set_recording_switches({{"ready", true}});
  // A plan that says the recording is ready counts as finished: the record is marked and the event
  // sent, with no part put and no completion asked for.
  EXPECT_EQ(*pass(), 1u);
  EXPECT_TRUE(record_at(record)["uploaded"].get<bool>());
  EXPECT_EQ(service.recordings()["puts"], 0);
  EXPECT_EQ(service.recordings()["completes"], 0);
  EXPECT_EQ(events.at(0)["event"], "recording-uploaded");
}

TEST_F(RecordingUpload, PlansWithoutAUsablePartSizeFail) {
  const fs::path record = add_recording(kMiB);
  // The sizes are zero, text, null, negative and one byte above 64 MiB. Each pass fails before
  // marking the record, so the same recording can be tried again with the next value.
  for (const Json& part_bytes :
       {Json(0), Json("8388608"), Json(nullptr), Json(-1), Json(64 * kMiB + 1)}) {
    service.set_recording_switches({{"partBytes", part_bytes}});
    EXPECT_EQ(pass().error(), "录像上传计划无效") << part_bytes.dump();
  }
  EXPECT_FALSE(record_at(record).contains("uploaded"));
  EXPECT_EQ(service.recordings()["puts"], 0);
}

TEST_F(RecordingUpload, PartsSentEarlierAreCheckedByTheirHashes) {
  // The id is fixed in advance because the path of the completion fault contains it and the fault
  // must be set before the first pass.
  const std::string id = "0d5e8c1a-6b2f-4c3d-9e4f-a1b2c3d4e5f6";
  const fs::path record = add_recording(20 * kMiB, {{"recordingId", id}});
  // The completions fail until the last step, so the service keeps waiting for the recording.
  const auto fail_completion = [&] {
    service.set_fault(
        {{"path", recordings_path() + "/" + id + "/complete"}, {"status", 500}, {"times", 1}});
  };
  fail_completion();
  ASSERT_FALSE(pass());  // the store now holds all three parts
  const fs::path mp4 = rec::mp4_of(record);
  // Puts the record back to not uploaded with a chosen set of part hashes, which the next pass
  // compares with the bytes of the video.
  const auto reopen = [&](const Json& parts) {
    Json value = record_at(record);
    value.erase("uploaded");
    value["parts"] = parts;
    std::ofstream(record) << value.dump();
  };
  // Part 2 went out live and is unchanged: neither asked for nor sent.
  reopen({{"2", sha_of_range(mp4, 8 * kMiB, 8 * kMiB)}, {"x", "ignored"}});
  service.set_recording_switches({{"parts", {1, 3}}});
  fail_completion();
  ASSERT_FALSE(pass());
  // The plan names parts 1 and 3, and the saved hash of part 2 matches the file, so two puts are
  // added to the first three. The key "x" is not a part number and has no effect.
  EXPECT_EQ(service.recordings()["puts"], 3 + 2);
  EXPECT_TRUE(service.requests_to(recordings_path() + "/" + id + "/parts").empty());
  // Its bytes changed since: asked for and sent again.
  reopen({{"2", std::string(64, '0')}});
  service.set_recording_switches({{"parts", {1, 3}}});
  fail_completion();
  ASSERT_FALSE(pass());
  const auto asked = service.requests_to(recordings_path() + "/" + id + "/parts");
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0]["body"], R"({"numbers":[2]})");
  EXPECT_EQ(service.recordings()["puts"], 5 + 3);
  // Everything in place and nothing planned: straight to complete.
  reopen(Json::object());
  service.set_recording_switches({{"parts", Json::array()}});
  // The count is taken beforehand and compared by difference, so the check does not depend on how
  // the failed completions were counted.
  const auto completes = service.recordings()["completes"].get<int>();
  ASSERT_TRUE(pass());
  EXPECT_EQ(service.recordings()["puts"], 8);
  EXPECT_EQ(service.recordings()["completes"], completes + 1);
}

TEST_F(RecordingUpload, SeventyResentPartsAreAskedForInTwoRequests) {
  Json parts = Json::object();
  // "stale" matches no hash, so all 70 parts must be sent again, while the empty plan gives no
  // address for them. One request asks for at most 64 numbers, which leaves 6 for the second.
  for (int n = 1; n <= 70; ++n) parts[std::to_string(n)] = "stale";
  const fs::path record = add_recording(70 * 1024, {{"parts", parts}});
  service.set_recording_switches({{"partBytes", 1024}, {"parts", Json::array()}});
  auto done = pass();
  ASSERT_TRUE(done) << done.error();
  const std::string id = record_at(record)["recordingId"];
  const auto asked = service.requests_to(recordings_path() + "/" + id + "/parts");
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(Json::parse(asked[0]["body"].get<std::string>())["numbers"].size(), 64u);
  EXPECT_EQ(Json::parse(asked[1]["body"].get<std::string>())["numbers"].size(), 6u);
  EXPECT_EQ(service.recordings()["puts"], 70);
}

// One way for the store to fail: the switches that cause it and the text expected both as the
// pass's error and in its event. The name becomes the end of the test's name.
struct StoreFault {
  const char* name;
  Json switches;
  const char* error;
};

class RecordingStoreFault : public RecordingUpload,
                            public ::testing::WithParamInterface<StoreFault> {};

TEST_P(RecordingStoreFault, StopsThePartsAndSkipsTheCompletion) {
  const fs::path record = add_recording(40 * kMiB);
  service.set_recording_switches(GetParam().switches);
  EXPECT_EQ(pass().error(), GetParam().error);
  const Json state = service.recordings();
  EXPECT_EQ(state["completes"], 0);
  // 40 MiB makes five parts of 8 MiB, so more than five puts would mean that a part was sent again
  // within the same pass.
  EXPECT_LE(state["puts"].get<int>(), 5);
  EXPECT_FALSE(record_at(record).contains("uploaded"));
  EXPECT_EQ(events.at(0),
            (Json{{"event", "recording-upload-failed"}, {"data", {{"error", GetParam().error}}}}));
}

// Two cases fail on part 5, the last one, so earlier parts may already be stored. The reset comes
// 3 MiB into a body and leaves no HTTP status to report, hence its different text. The redirect is
// reported as a failure and not followed.
INSTANTIATE_TEST_SUITE_P(
    Recordings, RecordingStoreFault,
    ::testing::Values(
        StoreFault{"forbidden", {{"partStatus", {{"5", 403}}}}, "录像上传失败（HTTP 403）"},
        StoreFault{"server_error", {{"partStatus", {{"5", 500}}}}, "录像上传失败（HTTP 500）"},
        StoreFault{"reset_mid_body", {{"resetAfter", 3 * kMiB}}, "录像上传中断，稍后会接着传"},
        StoreFault{"redirect", {{"redirect", true}}, "录像上传失败（HTTP 307）"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(RecordingUpload, UploadedRecordingsGoAfterThirtyDays) {
  const auto now = fs::file_time_type::clock::now();
  struct Case {
    const char* stem;
    std::chrono::hours age;
    bool kept;
  };
  // Age is measured on the video's modification time. The negative age puts it 400 days in the
  // future, as after a clock change, and such a file must be kept.
  const std::vector<Case> cases{{"20250301T080000Z", std::chrono::days(29), true},
                                {"20250301T090000Z", std::chrono::days(31), false},
                                {"20250301T100000Z", -std::chrono::days(400), true}};
  for (const auto& c : cases) {
    const fs::path record = add_recording(1024, {{"uploaded", true}}, c.stem);
    fs::last_write_time(rec::mp4_of(record), now - c.age);
  }
  // A record whose video is already gone has no file to take an age from, so the record stays.
  const fs::path gone = add_recording(1024, {{"uploaded", true}}, "20250301T110000Z");
  fs::remove(rec::mp4_of(gone));
  ASSERT_TRUE(pass());
  for (const auto& c : cases) {
    const fs::path record = temp.path() / "c1" / (std::string(c.stem) + ".json");
    EXPECT_EQ(fs::exists(record), c.kept) << c.stem;
    EXPECT_EQ(fs::exists(rec::mp4_of(record)), c.kept) << c.stem;
  }
  EXPECT_TRUE(fs::exists(gone));
  EXPECT_TRUE(service.requests().empty());
}

TEST_F(RecordingUpload, AMissingMp4FailsEveryPass) {
  const fs::path record = add_recording(1024);
  fs::remove(rec::mp4_of(record));
  EXPECT_EQ(pass().error(), "录像文件不见了");
  // A missing video is not remembered as settled: the next pass tries the recording again and
  // reports the same error.
  EXPECT_EQ(pass().error(), "录像文件不见了");
}

TEST_F(RecordingUpload, LessonRecordingsList) {
  const Json entry{{"recordingId", "r1"}, {"startedAt", "a"}, {"endedAt", "b"}, {"url", "u"}};
  service.set_recording_switches({{"lessonRecordings", {{"l1", {entry}}, {"l2", nullptr}}}});
  auto listed = rec::list_lesson_recordings(*client, service.tenant(), "l1");
  ASSERT_TRUE(listed) << listed.error();
  EXPECT_EQ(*listed, std::vector<Json>{entry});
  // A lesson whose list is null counts as having no recordings, not as an error.
  EXPECT_TRUE(rec::list_lesson_recordings(*client, service.tenant(), "l2")->empty());
  // Clearing the log first lets the last check prove that a malformed tenant id is refused before
  // a request goes out.
  service.reset();
  EXPECT_EQ(rec::list_lesson_recordings(*client, "not-a-tenant", "l1").error(), "机构编号无效");
  EXPECT_TRUE(service.requests().empty());
}

// The live upload on a manual clock: sleeping moves the clock, the loop ends at a set time.
class LiveUpload : public RecordingUpload {
 protected:
  void SetUp() override {
    RecordingUpload::SetUp();
    // The network note is dated by a clock, so it is set again on the manual one that the live
    // loop reads.
    rec::note_network_quality(0, 0, clock);
  }
  fs::path live_recording(std::uint64_t size, Json extra = Json::object()) {
    Json fields{{"endedAt", nullptr}};
    for (auto& [k, v] : extra.items()) fields[k] = v;
    const fs::path record = add_recording(size, fields);
    Json value = record_at(record);
    // add_recording always writes an end time, so it is removed here: a recording still under way
    // has no such key.
    value.erase("endedAt");
    std::ofstream(record) << value.dump();
    return record;
  }
  // Runs the live loop for a span of manual time counted from the clock's present value, so
  // several runs in one test follow on from each other. If stopped_by_clock is still false
  // afterwards, the loop ended for its own reasons.
  void run(const fs::path& record, std::int64_t for_ms) {
    const std::int64_t end = clock.steady_ms() + for_ms;
    stopped_by_clock = false;
    rec::upload_live(
        *client, rec::mp4_of(record),
        [&] {
          stopped_by_clock = clock.steady_ms() >= end;
          return !stopped_by_clock;
        },
        [&](std::string_view event, Json fields) {
          events.push_back(Json{{"event", event}, {"data", fields}, {"at", clock.steady_ms()}});
          if (on_event) on_event();
        },
        rec::LiveTiming{&clock, [&](std::int64_t ms) { clock.advance_ms(ms); }});
  }
  base::ManualClock clock{0, 5'000'000};
  bool stopped_by_clock = false;
  std::function<void()> on_event;
};

TEST_F(LiveUpload, SendsNothingBeforeEighteenMegabytes) {
  const fs::path record = live_recording(17 * kMiB);
  // Part 2 ends at 16 MiB but is sent only from 18 MiB, so at 17 MiB the loop registers the
  // recording and waits.
  run(record, 20'000);
  const Json saved = record_at(record);
  EXPECT_TRUE(saved["live"].get<bool>());
  EXPECT_EQ(saved["parts"], Json::object());
  EXPECT_EQ(service.recordings()["puts"], 0);
  EXPECT_TRUE(service.requests_to(recordings_path()).size() == 1);  // registered once
}

TEST_F(LiveUpload, SendsPartTwoAtEighteenMegabytesPacedAndKeepsTheStopsKeys) {
  const fs::path record = live_recording(18 * kMiB);
  const std::int64_t start = clock.steady_ms();
  run(record, 120'000);
  const Json saved = record_at(record);
  const std::string id = saved["recordingId"];
  const fs::path mp4 = rec::mp4_of(record);
  EXPECT_EQ(saved["parts"], (Json{{"2", sha_of_range(mp4, 8 * kMiB, 8 * kMiB)}}));
  const Json stored = service.recordings()["recordings"][id];
  EXPECT_TRUE(stored["live"].get<bool>());
  EXPECT_EQ(stored["parts"]["2"]["sha256"], saved["parts"]["2"]);
  EXPECT_EQ(service.recordings()["puts"], 1);
  const auto registration = service.requests_to(recordings_path());
  ASSERT_EQ(registration.size(), 1u);
  EXPECT_EQ(
      registration[0]["body"],
      R"({"recordingId":")" + id + R"(","live":true,"startedAt":"2025-03-01T08:00:00+00:00"})");
  // 8,388,608 bytes at 163,840 per second take 51.2 seconds of manual time, which fits well within
  // the run of 120 seconds.
  EXPECT_GE(clock.steady_ms() - start, 51'000);  // 8 MiB at 163,840 B/s
  EXPECT_TRUE(events.empty());
}

TEST_F(LiveUpload, FillsTheFirstGap) {
  const fs::path record = live_recording(42 * kMiB);
  run(record, 3'000);  // registers (and sends part 2 at full speed once the run ends)
  Json value = record_at(record);
  // The hashes are made up: the live loop goes by which part numbers are present, so parts 2 and 4
  // count as sent.
  value["parts"] = Json{{"2", "a"}, {"4", "b"}};
  std::ofstream(record) << value.dump();
  // Requests of the first run, including its put of part 2, are skipped by position, so only the
  // second run is judged.
  const std::size_t seen = service.requests().size();
  // Part 3 takes about 51 seconds at the set pace, so part 5 still starts within the 60. It ends
  // at 40 MiB and, with the 2 MiB margin, is due at exactly 42 MiB.
  run(record, 60'000);
  std::vector<std::string> sent;
  const auto requests = service.requests();
  for (const auto& r :
       std::vector<Json>(requests.begin() + static_cast<std::ptrdiff_t>(seen), requests.end()))
    if (r["method"] == "PUT")
      sent.push_back(
          r["path"].get<std::string>().substr(r["path"].get<std::string>().rfind('/') + 1));
  // last = 5: the gap 3 first, then 5.
  EXPECT_EQ(sent, (std::vector<std::string>{"3", "5"}));
}

TEST_F(LiveUpload, AFailedPartIsTriedAgainAfterThirtySeconds) {
  const fs::path record = live_recording(18 * kMiB);
  service.set_recording_switches({{"partStatus", {{"2", 500}}}});
  // The fault is lifted when the failure is reported, so the next try succeeds. Two paced sends
  // and the wait need at most about 51 + 30 + 51 = 132 seconds, under the 200 given.
  on_event = [&] { service.set_recording_switches(Json::object()); };
  run(record, 200'000);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0]["data"]["error"], "录像上传失败（HTTP 500）");
  const auto puts = service.requests();
  int part_puts = 0;
  for (const auto& r : puts)
    if (r["method"] == "PUT") ++part_puts;
  EXPECT_EQ(part_puts, 2);
  EXPECT_TRUE(record_at(record)["parts"].contains("2"));
}

TEST_F(LiveUpload, AWrongPartSizeStopsTheLoopWithTheIdSaved) {
  const fs::path record = live_recording(18 * kMiB);
  // 4 MiB is a valid size in itself, but the live loop works only with parts of 8 MiB. It stops
  // after reporting this, and the saved id is the one already registered.
  service.set_recording_switches({{"partBytes", 4194304}});
  run(record, 600'000);
  EXPECT_FALSE(stopped_by_clock);  // ended by itself
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0]["data"]["error"], "录像上传计划无效");
  const Json saved = record_at(record);
  EXPECT_FALSE(saved.contains("live"));
  const auto registration = service.requests_to(recordings_path());
  ASSERT_EQ(registration.size(), 1u);
  EXPECT_EQ(Json::parse(registration[0]["body"].get<std::string>())["recordingId"],
            saved["recordingId"]);
}

TEST_F(LiveUpload, ABadNetworkHoldsTheCycles) {
  const fs::path record = live_recording(18 * kMiB);
  rec::note_network_quality(350, 0, clock);
  run(record, 9'000);
  // The bad note holds back even the registration, not just the parts.
  EXPECT_TRUE(service.requests().empty());
  run(record, 60'000);  // the note grows old and stops counting
  EXPECT_EQ(service.recordings()["puts"], 1);
}

}  // namespace
