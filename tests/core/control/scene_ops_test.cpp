// Board operations as realtime submissions, over a scripted realtime client, and the local
// copy of a material checked against the board's manifest.
#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include "core/control/scene/materials.hpp"
#include "core/control/scene/objects.hpp"
#include "core/control/stage_start.hpp"
#include "support/fake_realtime.hpp"
#include "temp_folder.hpp"

namespace {

using control::room::Json;
using control::scene::ObjectKind;
using testing_support::FakeRealtime;

// Parsed from mixed case on purpose: the paths below must contain the lower-case form in kIdText.
const base::Uuid kId = *base::Uuid::parse("0A1B2C3D-4E5F-4a6b-8c7d-9e0f1a2b3c4d");
constexpr std::string_view kIdText = "0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d";

// The handle is put together by hand, so these tests need no joined room. Calls go to fake_, which
// answers from its script and records what was submitted.
class SceneOps : public ::testing::Test {
 protected:
  control::room::RoomHandle handle() {
    // Filled by position: realtime client, control client, tenant, session, connection, lease
    // term. The last four are all given as text, so swapping two of them would still compile.
    return {fake_,
            *control::ControlClient::create("https://classroom.example.com"),
            "5f0c2a8e-3b1d-4c6e-9a7f-2d4b6e8c0a11",
            "s-1",
            "c-1",
            "3"};
  }
  // Needs at least one earlier submission, because back() on an empty container is undefined.
  const std::pair<std::string, Json>& last() const { return fake_->submitted.back(); }
  std::shared_ptr<FakeRealtime> fake_ = std::make_shared<FakeRealtime>();
};

TEST_F(SceneOps, PathsAndBodies) {
  auto h = handle();
  const std::string id(kIdText);
  struct Case {
    // Each call is kept as a function so that it runs in the loop, after its reply has been
    // scripted.
    std::function<control::scene::Outcome()> call;
    std::string path, body;
  };
  const Case cases[] = {
      {[&] { return control::scene::set_placement(h, ObjectKind::live_video, kId, "17", nullptr); },
       "live-videos/" + id + "/placement", R"({"expectedObjectRevision":"17","placement":null})"},
      {[&] {
         // The expected revision is passed on as text, even when empty; it is neither parsed nor
         // left out.
         return control::scene::set_placement(h, ObjectKind::material, kId, "",
                                              Json{{"x", 1}, {"zIndex", 2}});
       },
       "materials/" + id + "/placement",
       R"({"expectedObjectRevision":"","placement":{"x":1,"zIndex":2}})"},
      {[&] { return control::scene::remove_object(h, ObjectKind::live_video, kId, "4"); },
       "live-videos/" + id + "/remove", R"({"expectedObjectRevision":"4"})"},
      {[&] { return control::scene::remove_object(h, ObjectKind::material, kId, "4"); },
       "materials/" + id + "/remove", R"({"expectedObjectRevision":"4"})"},
      {[&] { return control::scene::minimize_material(h, kId, "5", true); },
       "materials/" + id + "/minimize", R"({"expectedObjectRevision":"5","minimized":true})"},
      {[&] { return control::scene::set_playback(h, kId, "6", false, 0); },
       "materials/" + id + "/playback",
       R"({"expectedObjectRevision":"6","playing":false,"positionMs":0})"},
      {[&] {
         // The general submit sends the body as given: "b" stays before "a" and no
         // expectedObjectRevision is added.
         return control::scene::submit(h, "texts/" + id, Json{{"b", 1}, {"a", 2}});
       },
       "texts/" + id, R"({"b":1,"a":2})"},
  };
  for (const auto& c : cases) {
    // The reply names the path, so each case has its own answer and the outcome must be that
    // answer unchanged.
    fake_->script.push_back(Json{{"ok", c.path}});
    auto outcome = c.call();
    ASSERT_TRUE(outcome) << c.path;
    EXPECT_EQ(*outcome, (Json{{"ok", c.path}}));
    EXPECT_EQ(last().first, c.path);
    EXPECT_EQ(base::json::dump(last().second), c.body) << c.path;
  }
}

TEST_F(SceneOps, RefusalsAndTheReceiptLimit) {
  auto h = handle();
  // A refusal's own message reaches the caller as it is; the empty refusal that follows gets the
  // general text instead.
  fake_->script.push_back(testing_support::Refusal{"对象已更新，请重试"});
  EXPECT_EQ(control::scene::remove_object(h, ObjectKind::material, kId, "1").error(),
            "对象已更新，请重试");
  fake_->script.push_back(testing_support::Refusal{});
  EXPECT_EQ(control::scene::remove_object(h, ObjectKind::material, kId, "1").error(), "操作被拒绝");
  fake_->queue_full = true;
  EXPECT_EQ(control::scene::remove_object(h, ObjectKind::material, kId, "1").error(),
            "同步队列繁忙");
  // Must be cleared, or the next submission would fail at the queue and never wait for a receipt.
  fake_->queue_full = false;

  fake_->script.push_back(testing_support::Silence{});
  control::scene::Outcome outcome;
  // The call blocks until a receipt or the time limit, so it runs on its own thread while the test
  // moves the time. outcome is written there and read only after join().
  std::thread waiter([&] { outcome = control::scene::minimize_material(h, kId, "1", false); });
  // Time may move only once the submission is waiting; advanced earlier, it might not count toward
  // that wait and join() could hang.
  fake_->wait_for_silent(1);
  // 59,999 ms and 1 ms add up to 60,000 ms, at which a silent submission ends as unconfirmed. That
  // differs from a refusal: the operation may still have taken effect.
  fake_->advance(59'999);
  fake_->advance(1);
  waiter.join();
  EXPECT_EQ(outcome.error(), "操作尚未确认，请核对同步状态");
}

TEST_F(SceneOps, Reads) {
  auto h = handle();
  fake_->resources["scene"] = Json{{"revision", "9"}};
  // Ink is read under "ink/" plus the lower-case id. Its null points are handed on as null, not
  // turned into an empty list or an error.
  fake_->resources["ink/" + std::string(kIdText)] =
      Json{{"head", {{"id", kIdText}}}, {"points", nullptr}};
  EXPECT_EQ((*control::scene::read_scene(h))["revision"], "9");
  EXPECT_TRUE((*control::scene::read_ink(h, kId))["points"].is_null());
  fake_->resources.clear();
  EXPECT_EQ(control::scene::read_ink(h, kId).error(), "未知同步资源");
}

TEST(LocalStartInstant, RunningTimeFromTheServiceClocks) {
  // The wall time is 0 and the steady time 1,000,000 ms. Results are steady times, and the wall
  // time, decades away from the service's, must not affect them.
  base::ManualClock clock(0, 1'000'000);
  using model::service::ClassStage;
  const auto at = [&](std::string started, std::string now) {
    ClassStage stage;
    stage.started_at = std::move(started);
    stage.server_now = std::move(now);
    return control::local_start_instant(stage, clock);
  };
  // The class has run 90 s by the service's own two times, so it started at 1,000,000 - 90,000 =
  // 910,000 on the local steady clock.
  EXPECT_EQ(at("2026-12-21T10:05:00Z", "2026-12-21T10:06:30Z"), 1'000'000 - 90'000);
  // A start later than the service's present would lie in the local future, so the present is
  // used. An empty or unreadable start gives the same result.
  EXPECT_EQ(at("2026-12-21T10:06:30Z", "2026-12-21T10:05:00Z"), 1'000'000);
  EXPECT_EQ(at("", "2026-12-21T10:05:00Z"), 1'000'000);
  EXPECT_EQ(at("yesterday", "2026-12-21T10:05:00Z"), 1'000'000);
  // The steady clock reaches back only 1,000 s here, so decades of running time would give a
  // negative instant; the present is used instead.
  EXPECT_EQ(at("1970-01-01T00:00:00Z", "2026-12-21T10:05:00Z"), 1'000'000);  // before the origin
}

// The materials calls, answering from a table.
class FakeFiles : public control::scene::MaterialFiles {
 public:
  // Notes the manifest and source of each call and returns fixed bytes, whatever the arguments.
  std::expected<std::vector<std::uint8_t>, std::string> image_read_grant(
      const control::ControlClient&, std::string_view, const Json& manifest, const Json& source,
      control::scene::Progress&) override {
    grants.push_back({manifest, source});
    return std::vector<std::uint8_t>{1, 2, 3};
  }
  std::expected<control::scene::Rendition, std::string> original_rendition(
      const Json& manifest) override {
    // The expected length comes from the manifest's "size", so a test sets the accepted file size
    // there.
    if (!manifest.is_object() || !manifest.contains("size"))
      return std::unexpected(std::string("素材清单缺少原文件"));
    return control::scene::Rendition{"r", manifest["size"].get<std::uint64_t>(), "abc"};
  }
  std::expected<void, std::string> check_rendition(const Json&,
                                                   std::span<const std::uint8_t> bytes) override {
    // Counted before the verdict, so failed checks count too. LocalCopy uses this to show that a
    // check was not reached.
    ++checks;
    // A first byte of 'o' stands for valid content. The empty test comes first because bytes[0]
    // needs at least one byte.
    if (bytes.empty() || bytes[0] != 'o') return std::unexpected(std::string("图片内容校验失败"));
    return {};
  }
  std::optional<std::filesystem::path> cached_folder(std::string_view manifest_id,
                                                     std::string_view sha256) override {
    // "abc" is the hash original_rendition() returns, so the two must be changed together or the
    // cached folder is no longer found.
    if (manifest_id == "m-1" && sha256 == "abc") return std::filesystem::path("/cache/m-1");
    return std::nullopt;
  }
  std::vector<std::pair<Json, Json>> grants;
  int checks = 0;
};

TEST_F(SceneOps, LocalCopy) {
  auto h = handle();
  FakeFiles files;
  TempFolder folder;
  const auto file = folder.path() / "copy.bin";
  // The unnamed stream closes at the end of the statement, so the bytes are on disk before the
  // file is read. "wrong" has the manifest's 5 bytes and fails on content alone; "okay!" has 5 as
  // well and passes.
  std::ofstream(file, std::ios::binary) << "wrong";
  fake_->resources["materials/m"] = Json{{"manifest", {{"kind", "image"}, {"size", 5}}}};
  EXPECT_EQ(control::scene::material_manifest(h, files, "m", file).error(), "图片内容校验失败");
  std::ofstream(file, std::ios::binary) << "okay!";
  auto content = control::scene::material_manifest(h, files, "m", file);
  ASSERT_TRUE(content) << content.error();
  EXPECT_EQ(content->bytes.size(), 5u);
  // A file of another size is refused before it is read or checked.
  std::ofstream(file, std::ios::binary) << "longer than the manifest";
  // The count must stay the same over the next call, which shows that the size refusal comes
  // before the content check.
  const int checks = files.checks;
  EXPECT_EQ(control::scene::material_manifest(h, files, "m", file).error(), "素材大小无效");
  EXPECT_EQ(files.checks, checks);
  EXPECT_EQ(control::scene::material_manifest(h, files, "m", folder.path() / "none").error(),
            "无法读取本机文件");
  // The file exists this time; the error is about the material, whose manifest is not among the
  // resources.
  EXPECT_EQ(control::scene::material_manifest(h, files, "gone", file).error(), "未知同步资源");
}

TEST_F(SceneOps, UnpackedCourseware) {
  auto h = handle();
  FakeFiles files;
  // Each entry differs from the good one in one respect: the pdf has the cached manifest id but
  // the wrong kind, and "other" has the right kind but an id with no cached folder. So both
  // conditions are needed before a folder is returned.
  fake_->resources["materials/pkg"] =
      Json{{"manifest", {{"kind", "web_package"}, {"manifestId", "m-1"}, {"size", 1}}}};
  fake_->resources["materials/pdf"] =
      Json{{"manifest", {{"kind", "pdf"}, {"manifestId", "m-1"}, {"size", 1}}}};
  fake_->resources["materials/other"] =
      Json{{"manifest", {{"kind", "web_package"}, {"manifestId", "m-2"}, {"size", 1}}}};
  EXPECT_EQ(control::scene::read_material(h, files, "pkg"), std::filesystem::path("/cache/m-1"));
  EXPECT_FALSE(control::scene::read_material(h, files, "pdf"));
  EXPECT_FALSE(control::scene::read_material(h, files, "other"));
  // An unknown material also yields no folder.
  EXPECT_FALSE(control::scene::read_material(h, files, "missing"));
}

}  // namespace
