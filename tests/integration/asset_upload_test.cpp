// Uploads into the asset service with faults of the local classroom service and its store:
// tickets, the PUT, abort after a failed transfer, cancel points and the processing wait.
#include <gtest/gtest.h>

#include <fstream>

#include "../core/control/temp_folder.hpp"
#include "core/base/clock.hpp"
#include "core/base/digest.hpp"
#include "core/control/control_client.hpp"
#include "core/control/dev_login.hpp"
#include "core/control/materials/upload.hpp"
#include "local_service.hpp"
#include "support/upload_files.hpp"

namespace {

namespace fs = std::filesystem;
namespace mat = control::materials;
using control::ControlClient;
using control::Json;
using testing_support::LocalService;

constexpr const char* kCourse = "0b6f8a3e-1c2d-4e5f-8a9b-0c1d2e3f4a5b";

using upload_files::png_bytes;
using upload_files::zip_with;

// The service is one shared object, while the client, clock, flag, texts and folder are built anew
// for each test. Whatever a test leaves behind in the service therefore has to be cleared in
// SetUp.
class AssetUpload : public ::testing::Test {
 protected:
  void SetUp() override {
    service.reset();
    // The client gets a pointer to the fixture's clock. The clock is declared before the client,
    // so it is destroyed after it.
    client.emplace(
        *ControlClient::create(service.address(), control::ClientOptions{.clock = &clock}));
    ASSERT_TRUE(control::dev_login(*client, "teacher"));
    // Drops the requests of the login itself, because some tests assert that the service saw no
    // request at all. The login stays usable after a reset, which lets a test reset between two
    // uploads.
    service.reset();
  }
  fs::path file(const std::string& name, const std::string& bytes) {
    const fs::path path = temp.path() / name;
    // The temporary stream closes at the end of this statement, so the bytes are written out
    // before the path is handed on.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  mat::UploadInput input(const fs::path& path) {
    // The last argument is the pause between polls: it moves the manual clock on by 1000 ms
    // instead of sleeping, so a wait of many minutes costs no real time.
    return mat::UploadInput{
        *client, tenant, kCourse, path, cancel, progress, [this] { clock.advance_ms(1000); }};
  }
  std::expected<mat::Asset, std::string> upload(const fs::path& path) {
    // Texts pile up over all uploads of a test and a service reset leaves them, so an index into
    // them counts from the first upload.
    return mat::upload_asset(input(path), [this](std::string_view t) { texts.emplace_back(t); });
  }
  std::vector<Json> to(const std::string& tail) {
    // Matches the path itself and not what lies below it: "uploads" finds the creation of an
    // upload but not its tickets or completion.
    return service.requests_to("/asset-api/v1/tenants/" + service.tenant() + "/" + tail);
  }
  std::string upload_id() {
    const auto uploads = service.asset_state()["uploads"];
    // Takes the first key, which names the right upload only while the service holds a single one.
    // Tests with several uploads reset the service in between.
    return uploads.empty() ? "" : uploads.begin().key();
  }

  LocalService& service = LocalService::get();
  const std::string tenant = service.tenant();
  base::ManualClock clock{1'800'000'000'000, 0};
  std::optional<ControlClient> client;
  TempFolder temp;
  mat::CancelFlag cancel{false};
  mat::TransferProgress progress;
  std::vector<std::string> texts;
};

TEST_F(AssetUpload, SendsTheFileAndWaitsForTheNewVersion) {
  // The service reports these states one after another, and the ticket demands two headers that
  // the PUT has to repeat; both are looked up in the recorded PUT below.
  service.assets(Json{
      {"switches",
       {{"states", Json::array({"sealing", "processing", "ready"})},
        {"requiredHeaders", Json::array({Json{{"name", "Content-Type"}, {"value", "image/png"}},
                                         Json{{"name", "x-oss-meta-a"}, {"value", "1"}}})}}}});
  const std::string bytes = png_bytes(300'000);
  auto asset = upload(file("cat.png", bytes));
  ASSERT_TRUE(asset) << asset.error();
  ASSERT_TRUE(asset->current_version_id);
  EXPECT_EQ(asset->name, "cat.png");
  EXPECT_EQ(progress.total.load(), bytes.size());
  EXPECT_EQ(progress.sent.load(), bytes.size());
  // The whole sequence is compared, so an additional or repeated text fails the test. Two polls
  // find the upload unfinished, yet only one waiting line is expected.
  EXPECT_EQ(texts,
            (std::vector<std::string>{
                "正在校验素材…", "正在上传素材…", "正在确认上传…", "上传完成，服务器正在处理…",
                "排队等待服务器处理…（已等待 0 秒）", "素材已保存到课程素材库"}));
  const auto creations = to("uploads");
  ASSERT_EQ(creations.size(), 1u);
  const Json created = Json::parse(creations[0]["body"].get<std::string>());
  // The size travels as a decimal string, not as a JSON number.
  EXPECT_EQ(created["bytes"], std::to_string(bytes.size()));
  EXPECT_EQ(created["fileName"], "cat.png");
  EXPECT_EQ(created["declaredMime"], "image/png");
  EXPECT_EQ(created["sha256"], base::hex_lower(base::sha256(bytes)));
  const std::string id = upload_id();
  const auto tickets = to("uploads/" + id + "/tickets");
  ASSERT_EQ(tickets.size(), 1u);
  // The file goes up as a single part, so one ticket for part 1 is requested and the completion
  // below names the same part.
  EXPECT_EQ(tickets[0]["body"], R"({"partNumbers":[1]})");
  const Json state = service.asset_state();
  // This digest is of the bytes that arrived, whereas the one in the creation request is what the
  // client declared; together they show that the file was neither misread nor altered on the way.
  EXPECT_EQ(state["uploads"][id]["receivedSha256"], base::hex_lower(base::sha256(bytes)));
  const Json headers = state["lastPutHeaders"];
  EXPECT_EQ(headers.value("content-length", ""), std::to_string(bytes.size()));
  EXPECT_EQ(headers.value("content-type", ""), "image/png");
  EXPECT_EQ(headers.value("x-oss-meta-a", ""), "1");
  // The PUT goes to the store, which must not be given the login's token.
  EXPECT_FALSE(headers.contains("authorization"));
  const auto completions = to("uploads/" + id + "/complete");
  ASSERT_EQ(completions.size(), 1u);
  const Json complete = Json::parse(completions[0]["body"].get<std::string>());
  EXPECT_EQ(complete["parts"], Json::array({1}));
}

TEST_F(AssetUpload, PresentationsKeepTheirFileNameAndReportTheConversion) {
  service.assets(Json{
      {"switches",
       {{"states", Json::array({"converting", "failed"})}, {"failureCode", "PPTX2H5_ENCRYPTED"}}}});
  auto failed = upload(file("lesson.pptx", zip_with("ppt/presentation.xml")));
  // The message joins the reason for the failure code, the code itself and the hint for an upload
  // that had already been handed over.
  EXPECT_EQ(
      failed.error(),
      "PPT 转换未完成：PPT 设置了打开密码，请取消密码后另存为 .pptx 再上传（PPTX2H5_ENCRYPTED）"
      "；若后台处理已完成，可在素材卡片点击恢复版本");
  const Json created = Json::parse(to("assets")[0]["body"].get<std::string>());
  // A presentation's asset loses the extension while its upload keeps it; the image in the test
  // above keeps its extension as asset name too.
  EXPECT_EQ(created["name"], "lesson");
  EXPECT_EQ(created["kind"], "presentation");
  EXPECT_EQ(Json::parse(to("uploads")[0]["body"].get<std::string>())["fileName"], "lesson.pptx");
  EXPECT_EQ(texts.at(3), "上传完成，正在转换 PPT…");
  EXPECT_EQ(texts.at(4), "正在转换 PPT…（已等待 0 秒）");
  service.reset();
  // Not a ZIP: a damaged .pptx never reaches the service.
  EXPECT_EQ(upload(file("deck.pptx", png_bytes(100))).error(),
            "PPTX 文件已损坏，请在 PowerPoint 中重新保存后再上传");
  EXPECT_TRUE(to("assets").empty());
}

TEST_F(AssetUpload, ARequiredContentLengthOtherThanTheSizeSendsNothing) {
  // The ticket demands a length of 5 for a file of another size. Sending either length would break
  // a promise, so the transfer has to fail before the PUT.
  service.assets(Json{
      {"switches",
       {{"requiredHeaders", Json::array({Json{{"name", "Content-Length"}, {"value", "5"}}})}}}});
  auto result = upload(file("a.png", png_bytes(1000)));
  EXPECT_EQ(result.error(), "文件上传未完成；可以刷新素材库后重试；未提交的上传已取消，可重新上传");
  EXPECT_EQ(service.asset_state()["storePuts"], 0);
  // The upload record already existed when the transfer was refused, so it has to be aborted and
  // not merely left.
  EXPECT_EQ(service.asset_state()["uploads"][upload_id()]["state"], "aborted");
}

TEST_F(AssetUpload, AStoreRefusalAbortsOnlyAnUploadStillUploading) {
  service.assets(Json{{"switches", {{"storeStatus", 403}}}});
  EXPECT_EQ(upload(file("a.png", png_bytes(1000))).error(),
            "文件上传失败（HTTP 403）；未提交的上传已取消，可重新上传");
  EXPECT_EQ(service.asset_state()["uploads"][upload_id()]["state"], "aborted");

  service.reset();
  // Here the upload has moved on to sealing although the store answered 500. Aborting could throw
  // away a file that did arrive, so no abort may be sent and the message points to recovery
  // instead.
  service.assets(Json{{"switches", {{"storeStatus", 500}, {"stateAfterStoreFailure", "sealing"}}}});
  EXPECT_EQ(upload(file("b.png", png_bytes(1000))).error(),
            "文件上传失败（HTTP 500）；若后台处理已完成，可在素材卡片点击恢复版本");
  EXPECT_TRUE(to("uploads/" + upload_id() + "/abort").empty());

  service.reset();
  // The connection breaks part of the way through the 2,000,000 bytes, so there is no HTTP status
  // to report and the general message appears.
  service.assets(Json{{"switches", {{"resetAfter", 200'000}}}});
  EXPECT_EQ(upload(file("c.png", png_bytes(2'000'000))).error(),
            "文件上传未完成；可以刷新素材库后重试；未提交的上传已取消，可重新上传");
}

TEST_F(AssetUpload, AFailedUploadRecordTakesTheNewAssetBack) {
  // The asset is created before its upload record. When the second step fails, the asset would
  // stay in the library without a file, so the client has to delete it again.
  service.set_fault(
      Json{{"path", "/asset-api/v1/tenants/" + service.tenant() + "/uploads"}, {"status", 500}});
  auto result = upload(file("a.png", png_bytes(1000)));
  ASSERT_FALSE(result);
  Json assets = service.asset_state()["assets"];
  ASSERT_EQ(assets.size(), 1u);
  EXPECT_TRUE(assets[0]["deleted"].get<bool>());
  service.clear_faults();
}

TEST_F(AssetUpload, CancelAtEachPoint) {
  const fs::path path = file("a.png", png_bytes(1000));
  cancel = true;
  EXPECT_EQ(upload(path).error(), "已取消等待，已提交的上传任务仍可在刷新后核对");
  EXPECT_TRUE(service.requests().empty());
  cancel = false;
  // Set during the transfer: noticed once the store answered, and the upload is aborted.
  auto sending = mat::upload_asset(input(path), [this](std::string_view t) {
    // The callback runs inside the upload, so setting the flag here hits the point just before the
    // transfer without a second thread.
    if (t == "正在上传素材…") cancel = true;
  });
  EXPECT_EQ(sending.error(),
            "已取消等待，已提交的上传任务仍可在刷新后核对；未提交的上传已取消，可重新上传");
  EXPECT_EQ(service.asset_state()["uploads"][upload_id()]["state"], "aborted");
  EXPECT_TRUE(to("uploads/" + upload_id() + "/progress").empty());
  service.reset();
  cancel = false;
  // Set while waiting: the upload goes on at the service.
  service.assets(Json{{"switches", {{"states", Json::array({"processing"})}}}});
  auto waiting = mat::upload_asset(input(path), [this](std::string_view t) {
    if (t.starts_with("上传完成")) cancel = true;
  });
  EXPECT_EQ(waiting.error(), "已取消等待，文件仍在后台处理，稍后刷新素材库即可看到");
}

TEST_F(AssetUpload, TheWaitEndsAfter900Seconds) {
  service.assets(Json{{"switches", {{"states", Json::array({"processing"})}}}});
  auto result = upload(file("a.png", png_bytes(1000)));
  EXPECT_EQ(result.error(), "处理仍在后台进行，稍后刷新素材库即可看到");
  // One poll per pause of 1000 ms gives 900 polls in 900 seconds.
  EXPECT_EQ(
      service.requests_to("/asset-api/v1/tenants/" + service.tenant() + "/uploads/" + upload_id())
          .size(),
      900u);
}

TEST_F(AssetUpload, FilesOutsideTheLimitsOrLinksSendNothing) {
  const std::string choose = "请选择不超过 64 MiB 的 PNG、JPEG、PDF、MP4、PPTX 或课件文件夹";
  EXPECT_EQ(upload(file("empty.png", "")).error(), choose);
  EXPECT_EQ(upload(temp.path()).error(), choose);
  const fs::path target = file("real.png", png_bytes(100));
  // The link points to an acceptable PNG, so the refusal can only come from its being a link.
  fs::create_symlink(target, temp.path() / "link.png");
  EXPECT_EQ(upload(temp.path() / "link.png").error(), choose);
  EXPECT_EQ(upload(temp.path() / "missing.png").error(), "无法打开所选文件");
  EXPECT_TRUE(service.requests().empty());
}

TEST_F(AssetUpload, LibraryReturnsThePendingUploadWithPrefixedTexts) {
  service.assets(Json{{"switches", {{"states", Json::array({"sealing", "ready"})}}}});
  mat::ProgressText text;
  // Returns once the upload is confirmed and leaves the waiting to the caller. The first query
  // below still finds the first state, sealing, which shows that no poll was made in here.
  auto pending = mat::upload_asset_from_library(input(file("b.png", png_bytes(500))), text, "1/2 ");
  ASSERT_TRUE(pending) << pending.error();
  EXPECT_EQ(text.read(), "1/2 正在确认上传…");
  auto first = mat::get_asset(*client, service.tenant(), *pending);
  ASSERT_TRUE(first) << first.error();
  EXPECT_TRUE(std::holds_alternative<mat::Queued>(*first));
  auto second = mat::get_asset(*client, service.tenant(), *pending);
  ASSERT_TRUE(second) << second.error();
  ASSERT_TRUE(std::holds_alternative<mat::Ready>(*second));
  EXPECT_TRUE(std::get<mat::Ready>(*second).asset.current_version_id);
}

}  // namespace
