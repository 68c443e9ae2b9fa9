// The materials library against the local classroom service's asset API and store: paging,
// the newest assets across courses, preparations, manifests, read grants and thumbnails.
#include <gtest/gtest.h>

#include <fstream>

#include "../core/control/temp_folder.hpp"
#include "core/base/digest.hpp"
#include "core/control/control_client.hpp"
#include "core/control/dev_login.hpp"
#include "core/control/materials/library.hpp"
#include "core/control/materials/reads.hpp"
#include "core/control/materials/thumbnails.hpp"
#include "local_service.hpp"

namespace {

namespace fs = std::filesystem;
namespace mat = control::materials;
using control::ControlClient;
using control::Json;
using testing_support::LocalService;

// Runs the materials calls against the local service's asset API and its store, checking results,
// error texts and the requests logged. A test adds assets through the service's own `assets`
// command, which also sets the page size and switches on faulty behaviour, then calls the library
// as a client would. Metadata goes through paths under /asset-api/, while picture bytes come from
// /store/ after a read grant. Course ids must be UUIDs to get past the client's own check, which
// is why these two are written out in full.
constexpr const char* kCourse = "0b6f8a3e-1c2d-4e5f-8a9b-0c1d2e3f4a5b";
constexpr const char* kOtherCourse = "7d1e2f3a-4b5c-4d6e-8f7a-9b0c1d2e3f4a";

class AssetLibrary : public ::testing::Test {
 protected:
  void SetUp() override {
    service.reset();
    client.emplace(*ControlClient::create(service.address()));
    ASSERT_TRUE(control::dev_login(*client, "teacher"));
    // Drops the login from the log, since some tests look at the first entry or at the exact
    // number of requests.
    service.reset();
  }
  // The service's record of an added asset, read back as the client reads it.
  mat::Asset asset_of(Json record) {
    // The manifest is taken off before parsing. The record is passed by value, so the caller's
    // copy keeps it.
    record.erase("manifest");
    auto asset = mat::Asset::from_slice(record.dump());
    if (!asset) ADD_FAILURE() << record.dump();
    // A record that cannot be read marks the test as failed but still gives back an empty asset,
    // so the helper can return a value.
    return asset.value_or(mat::Asset{});
  }
  // Each spec an object: {"courseId", "name", "createdAt", "original", "thumbnailSha", ...}.
  std::vector<mat::Asset> add(const std::vector<Json>& specs) {
    std::vector<mat::Asset> out;
    for (const auto& record : added(specs)) out.push_back(asset_of(record));
    if (out.size() != specs.size()) ADD_FAILURE() << "assets not added";
    return out;
  }
  // Returns the service's raw records, manifest included, for tests that need to alter a manifest;
  // `add` turns the same records into assets.
  Json added(const std::vector<Json>& specs) {
    Json list = Json::array();
    for (const auto& spec : specs) list.push_back(spec);
    return service.assets(Json{{"add", list}})["assets"];
  }
  // Counts calls to the asset API alone; reads from the store have other paths and are left out.
  std::size_t asset_requests() {
    std::size_t n = 0;
    for (const auto& r : service.requests())
      if (r["path"].get<std::string>().starts_with("/asset-api/")) ++n;
    return n;
  }

  LocalService& service = LocalService::get();
  std::optional<ControlClient> client;
  // Holds the thumbnail cache, so each test starts without cached pictures.
  TempFolder temp;
};

// Capitals and braces are accepted as forms of a tenant id, and the id goes into the path as the
// caller wrote it. A text that is no UUID is refused before any request, for the tenant and the
// course alike.
TEST_F(AssetLibrary, TenantFormsPassVerbatimAndABadTenantSendsNothing) {
  service.assets(Json{{"seed", {{"courseId", kCourse}, {"count", 3}}}});
  std::string upper = service.tenant();
  for (auto& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  for (const std::string& tenant : {upper, "{" + service.tenant() + "}"}) {
    auto library = mat::list_course_library(*client, tenant, kCourse);
    ASSERT_TRUE(library) << tenant << ": " << library.error();
    EXPECT_EQ(library->assets.size(), 3u);
  }
  // The prefix "/asset-api/v1/tenants/" has 22 characters and the id 36, so the first 58 cover
  // both exactly.
  EXPECT_EQ(service.requests()[0]["target"].get<std::string>().substr(0, 58),
            "/asset-api/v1/tenants/" + upper);
  service.reset();
  EXPECT_EQ(mat::list_course_library(*client, "studio-1", kCourse).error(), "机构编号无效");
  EXPECT_EQ(mat::list_course_library(*client, service.tenant(), "c1").error(), "课程编号无效");
  EXPECT_EQ(asset_requests(), 0u);
}

// At one asset per page, 100 assets fill exactly 100 pages and still load. The next seed adds one
// more, so page 100 names a further page and the load fails instead of returning a part.
TEST_F(AssetLibrary, PagingStopsAtOneHundredPagesAndARepeatedCursor) {
  service.assets(Json{{"seed", {{"courseId", kCourse}, {"count", 100}}}, {"pageSize", 1}});
  auto hundred = mat::list_course_library(*client, service.tenant(), kCourse);
  ASSERT_TRUE(hundred) << hundred.error();
  EXPECT_EQ(hundred->assets.size(), 100u);
  service.assets(Json{{"seed", {{"courseId", kCourse}, {"count", 1}}}});
  EXPECT_EQ(mat::list_course_library(*client, service.tenant(), kCourse).error(),
            "列表超过当前加载上限，请按课程查看");
  // A cursor seen before gets its own error, so a service that loops is reported as such and not
  // as a list that is too long.
  service.assets(Json{{"switches", {{"repeatCursor", true}}}});
  EXPECT_EQ(mat::list_course_library(*client, service.tenant(), kCourse).error(),
            "服务返回了重复分页");
}

// Times are compared as moments, not as text: "10:00+08:00" sorts as 02:00 UTC, although as text
// it would come after "02:00Z". A date that cannot be read does not fail the list.
TEST_F(AssetLibrary, NewestFirstAcrossCourses) {
  add({Json{{"courseId", kCourse}, {"name", "utc"}, {"createdAt", "2026-01-01T02:00:00Z"}},
       Json{{"courseId", kCourse}, {"name", "undated"}, {"createdAt", "yesterday"}},
       Json{{"courseId", kCourse}, {"name", "newest"}, {"createdAt", "2026-03-01T00:00:00Z"}},
       Json{{"courseId", kOtherCourse},
            {"name", "beijing"},
            {"createdAt", "2026-01-01T10:00:00+08:00"}}});
  auto all = mat::list_course_assets(*client, service.tenant(), {kCourse, kOtherCourse}, 10);
  ASSERT_TRUE(all) << all.error();
  std::vector<std::string> names;
  for (const auto& entry : *all) names.push_back(entry.asset.name);
  // +08:00 at ten is two o'clock UTC: a tie, kept in course order; the undated one comes last.
  EXPECT_EQ(names, (std::vector<std::string>{"newest", "utc", "beijing", "undated"}));
  EXPECT_EQ((*all)[2].course_id, kOtherCourse);
  // A limit of zero is a valid request for nothing and succeeds with an empty list.
  auto none = mat::list_course_assets(*client, service.tenant(), {kCourse, kOtherCourse}, 0);
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->empty());
  EXPECT_EQ(mat::list_course_assets(*client, service.tenant(), {kCourse, "bad"}, 3).error(),
            "课程编号无效");
}

// Follows a preparation from creation to publishing, then an asset through a rename. Each write
// hands over the revision its caller holds, so using an object from before the last write is
// refused; the value returned by the save is the one to go on with.
TEST_F(AssetLibrary, PreparationsAndAssetWritesKeepRevisions) {
  auto made = mat::create_preparation(*client, service.tenant(), kCourse, "第 2 课");
  ASSERT_TRUE(made) << made.error();
  auto assets = add({Json{{"courseId", kCourse}, {"name", "字卡.png"}}});
  ASSERT_EQ(assets.size(), 1u);
  auto item = mat::get_manifest(*client, service.tenant(), assets[0]);
  ASSERT_TRUE(item) << item.error();
  EXPECT_EQ(item->label, "字卡.png");
  EXPECT_EQ(item->stage, model::preparation::LessonStage::teach);
  EXPECT_FALSE(item->teacher_note);
  made->items.push_back(*item);
  auto saved = mat::save_preparation(*client, service.tenant(), *made);
  ASSERT_TRUE(saved) << saved.error();
  EXPECT_EQ(saved->items.size(), 1u);
  const auto save_request = service.requests_to("/asset-api/v1/tenants/" + service.tenant() +
                                                "/preparations/" + made->id + "/save");
  ASSERT_EQ(save_request.size(), 1u);
  std::vector<std::string> keys;
  const Json sent = Json::parse(save_request[0]["body"].get<std::string>());
  for (const auto& [key, value] : sent.items()) keys.push_back(key);
  // The keys are compared as a list, so their order counts as well: sorted by name, "items" would
  // come before "title".
  EXPECT_EQ(keys, (std::vector<std::string>{"expectedRevision", "title", "stages", "items"}));
  // The first revision is stale now.
  EXPECT_EQ(mat::publish_preparation(*client, service.tenant(), *made).error(),
            "数据已改变，请刷新后重试");
  EXPECT_TRUE(mat::publish_preparation(*client, service.tenant(), *saved));
  auto fetched = mat::get_preparation(*client, service.tenant(), made->id);
  ASSERT_TRUE(fetched) << fetched.error();
  // Publishing has not moved the revision: a fresh read still gives the one from the save.
  EXPECT_EQ(fetched->revision, saved->revision);
  EXPECT_EQ(mat::get_preparation(*client, service.tenant(), "p/1").error(), "备课编号无效");

  ASSERT_TRUE(mat::rename_asset(*client, service.tenant(), assets[0], "新名字"));
  // The rename moved the asset's revision on, and `assets[0]` still holds the old one.
  EXPECT_EQ(mat::delete_asset(*client, service.tenant(), assets[0]).error(),
            "数据已改变，请刷新后重试");
  // An asset without a current version has no manifest to ask for, so the call fails on the client
  // and the request count stays the same.
  mat::Asset no_version = assets[0];
  no_version.current_version_id.reset();
  const auto before = asset_requests();
  EXPECT_EQ(mat::get_manifest(*client, service.tenant(), no_version).error(),
            "素材尚未就绪，请刷新后重试");
  EXPECT_EQ(asset_requests(), before);
}

// The delete fails, but what matters is where it went: the "/", "?" and "#" in the id are encoded,
// so the path still ends in this asset's own delete.
TEST_F(AssetLibrary, AnswerIdsBecomeEncodedSegments) {
  mat::Asset odd;
  odd.id = "a/b?c#d";
  odd.revision = "1";
  EXPECT_FALSE(mat::delete_asset(*client, service.tenant(), odd));
  const auto requests = service.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0]["target"],
            "/asset-api/v1/tenants/" + service.tenant() + "/assets/a%2Fb%3Fc%23d/delete");
}

// The preview comes back with the original's bytes. The grant asks for that one rendition and
// names the course as its context, and reads from the store carry no authorization, so the login
// token stays with the service.
TEST_F(AssetLibrary, PreviewReadsTheOriginalAfterTheThumbnail) {
  auto assets = add({Json{{"courseId", kCourse}, {"original", "the picture"}}});
  auto preview = mat::read_asset_preview(*client, service.tenant(), kCourse, assets[0]);
  ASSERT_TRUE(preview) << preview.error();
  EXPECT_EQ(std::string(preview->second.begin(), preview->second.end()), "the picture");
  const auto grant =
      service.requests_to("/asset-api/v1/tenants/" + service.tenant() + "/read-grants");
  ASSERT_EQ(grant.size(), 1u);
  const Json body = Json::parse(grant[0]["body"].get<std::string>());
  EXPECT_EQ(body["renditionIds"], Json::array({assets[0].id + "-original"}));
  EXPECT_EQ(body["context"], (Json{{"kind", "course"}, {"courseId", kCourse}}));
  for (const auto& r : service.requests_to("/store/assets/" + assets[0].id + "/original"))
    EXPECT_EQ(r["authorization"], "");
}

// Starts from a manifest that reads correctly and spoils one thing at a time, so each error
// belongs to one check. The content is ten bytes long.
TEST_F(AssetLibrary, GrantedReadsCheckSizeDigestAndStore) {
  const std::string content = "0123456789";
  const Json record = added({Json{{"courseId", kCourse}, {"original", content}}})[0];
  const Json manifest = record["manifest"];
  const auto read = [&](const Json& m) {
    return mat::image_read_grant(*client, service.tenant(), m, mat::course_context(kCourse));
  };
  ASSERT_TRUE(read(manifest));
  const auto with_bytes = [&](const Json& bytes) {
    Json m = manifest;
    // Rendition 1 is the original: taking it out further down gives the "no original" error.
    m["renditions"][1]["blob"]["bytes"] = bytes;
    return m;
  };
  // The size must be text: the number 10 is refused as a malformed answer although the value is
  // right.
  EXPECT_EQ(read(with_bytes(10)).error(), "素材服务响应格式错误");
  EXPECT_EQ(read(with_bytes("0")).error(), "图片大小超出限制");
  // 67,108,865 is one byte over 64 MiB, the largest size allowed.
  EXPECT_EQ(read(with_bytes("67108865")).error(), "图片大小超出限制");
  EXPECT_EQ(read(with_bytes("+11")).error(), "图片内容校验失败");
  EXPECT_EQ(read(with_bytes("9")).error(), "图片内容校验失败");
  Json upper = manifest;
  std::string digest = upper["renditions"][1]["blob"]["sha256"];
  for (auto& c : digest) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  upper["renditions"][1]["blob"]["sha256"] = digest;
  // The digest is the same value in capitals, yet it fails: it is compared as text against the
  // lowercase form.
  EXPECT_EQ(read(upper).error(), "图片内容校验失败");
  Json no_original = manifest;
  no_original["renditions"].erase(1);
  EXPECT_EQ(read(no_original).error(), "图片清单缺少原图");

  // A store that sends far more than the size is cut at size + 1 and refused.
  service.assets(Json{{"switches", {{"extraBytes", 100000}}}});
  EXPECT_EQ(read(manifest).error(), "图片内容校验失败");
  // Sets the extra bytes back to 0, so the 403 is the only thing wrong with this read.
  service.assets(Json{{"switches", {{"extraBytes", 0}, {"storeStatus", 403}}}});
  EXPECT_EQ(read(manifest).error(), "图片读取失败（HTTP 403）");
  service.assets(Json{{"switches", {{"storeStatus", 0}, {"redirect", true}}}});
  EXPECT_EQ(read(manifest).error(), "图片读取失败（HTTP 307）");
  EXPECT_TRUE(service.requests_to("/store/elsewhere").empty());  // no redirect followed
}

// Thumbnails are looked up in the cache folder first, and the missing ones are asked for at most
// 200 at a time. 450 assets give batches of 200, 200 and 50. The added asset without a version is
// passed over: 451 go in and 450 come out.
TEST_F(AssetLibrary, ThumbnailsComeFromTheCacheOrInBatchesOf200) {
  const fs::path cache = temp.path() / "thumbs";
  service.assets(Json{{"seed", {{"courseId", kCourse}, {"count", 450}}}, {"pageSize", 500}});
  auto library = mat::list_course_library(*client, service.tenant(), kCourse);
  ASSERT_TRUE(library) << library.error();
  auto assets = library->assets;
  mat::Asset pending = assets[0];
  pending.current_version_id.reset();
  assets.push_back(pending);

  auto first = mat::thumbnail_grants(*client, service.tenant(), kCourse, assets, cache);
  ASSERT_TRUE(first) << first.error();
  ASSERT_EQ(first->size(), 450u);
  for (const auto& t : *first) EXPECT_TRUE(t.bytes) << t.asset_version_id;
  const auto batches =
      service.requests_to("/asset-api/v1/tenants/" + service.tenant() + "/thumbnail-grants");
  ASSERT_EQ(batches.size(), 3u);
  std::vector<std::size_t> sizes;
  for (const auto& b : batches)
    sizes.push_back(Json::parse(b["body"].get<std::string>())["assetIds"].size());
  EXPECT_EQ(sizes, (std::vector<std::size_t>{200, 200, 50}));

  // Everything cached: no request at all, even with a tenant that is no UUID.
  const std::size_t before = service.requests().size();
  // The invalid tenant is a probe: it would be refused as soon as something had to be fetched, so
  // success shows that the cache answered everything.
  auto cached = mat::thumbnail_grants(*client, "not-a-tenant", kCourse, assets, cache);
  ASSERT_TRUE(cached) << cached.error();
  EXPECT_EQ(*cached, *first);
  EXPECT_EQ(service.requests().size(), before);

  // A removed file is fetched again; a digest that does not match is neither returned nor kept.
  fs::remove(cache / (*assets[5].current_version_id + ".jpg"));
  // With one file gone the tenant is needed again, and now the invalid one is refused.
  EXPECT_EQ(mat::thumbnail_grants(*client, "not-a-tenant", kCourse, assets, cache).error(),
            "机构编号无效");
  auto bad = add({Json{{"courseId", kCourse}, {"thumbnailSha", std::string(64, 'a')}}});
  // The result keeps an entry for both assets in the order asked. The one whose digest does not
  // match comes without bytes, so a single bad picture does not fail the whole call.
  auto again =
      mat::thumbnail_grants(*client, service.tenant(), kCourse, {assets[5], bad[0]}, cache);
  ASSERT_TRUE(again) << again.error();
  ASSERT_EQ(again->size(), 2u);
  EXPECT_TRUE((*again)[0].bytes);
  EXPECT_FALSE((*again)[1].bytes);
  EXPECT_FALSE(fs::exists(cache / (*bad[0].current_version_id + ".jpg")));
}

}  // namespace
