// Sharing new assets into a running class against the local classroom service: the course's
// one "课堂导入" preparation found by its exact title or made, an item appended, saved and
// published per share, one share after the other, and the published entry read back.
#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include "core/control/dev_login.hpp"
#include "core/control/materials/library.hpp"
#include "core/control/temp_folder.hpp"  // tests/core/control
#include "desktop/cloud_scene/material_files.hpp"
#include "desktop/cloud_scene/operations.hpp"
#include "desktop/cloud_scene/share.hpp"
#include "desktop/cloud_scene/share_jobs.hpp"
#include "local_service.hpp"
#include "support/fake_realtime.hpp"
#include "support/upload_files.hpp"

namespace cloud_scene {
namespace {

namespace mat = control::materials;
using model::preparation::LessonStage;
using testing_support::Json;
using testing_support::LocalService;

constexpr const char* kCourse = "0b6f8a3e-1c2d-4e5f-8a9b-0c1d2e3f4a5b";

struct ShareFixture : ::testing::Test {
  ShareFixture() {
    // The login comes before the reset, so that a test which expects no requests does not find
    // those of its own fixture.
    EXPECT_TRUE(control::dev_login(client, "teacher"));
    service.reset();
  }
  control::room::RoomHandle room() const {
    // There is no realtime client in this handle; the test that needs one puts it in afterwards.
    return control::room::RoomHandle{nullptr,
                                     client,
                                     service.tenant(),
                                     "00000000-0000-4000-8000-000000000902",
                                     "00000000-0000-4000-8000-000000000900",
                                     "1"};
  }
  // The course's assets by name after adding these.
  std::map<std::string, mat::Asset> add(Json assets) {
    // Adds the assets, then reads the library back, because a share needs the complete asset with
    // its current version. The map also holds assets added earlier in the same test; of two with
    // the same name it keeps the first.
    service.assets(Json{{"add", std::move(assets)}});
    auto library = mat::list_course_library(client, service.tenant(), kCourse);
    EXPECT_TRUE(library.has_value());
    std::map<std::string, mat::Asset> out;
    for (auto& a : library->assets) out.emplace(a.name, a);
    return out;
  }
  // Matches the beginning of the title and not the whole, so that a near match is counted beside
  // the real import. The test of the exact title depends on this.
  std::vector<mat::Summary> imports() {
    auto library = mat::list_course_library(client, service.tenant(), kCourse);
    std::vector<mat::Summary> out;
    for (auto& p : library->preparations)
      if (p.title.starts_with(kClassImportTitle)) out.push_back(p);
    return out;
  }
  // Counts the publish requests the service has recorded for one preparation, which shows how
  // often it was published, whatever its final content.
  std::size_t publishes(const std::string& preparation) {
    return service
        .requests_to("/asset-api/v1/tenants/" + service.tenant() + "/preparations/" + preparation +
                     "/publish")
        .size();
  }
  // Must stay above the client, because members are initialised in the order of declaration and
  // the client takes its address from the service.
  LocalService& service = LocalService::get();
  control::ControlClient client = *control::ControlClient::create(service.address());
  materials::ProgressText progress;
};

TEST_F(ShareFixture, TheFirstShareMakesTheImportAndTheNextAppendsToIt) {
  auto assets = add(Json::array({{{"courseId", kCourse}, {"name", "字卡.png"}},
                                 {{"courseId", kCourse}, {"name", "课文.pdf"}, {"kind", "pdf"}}}));
  // No import exists yet, so this share has to make one before it can append to it.
  auto first =
      share_into_class(room(), kCourse, LessonStage::review, assets.at("字卡.png"), progress);
  ASSERT_TRUE(first.has_value()) << first.error();
  EXPECT_EQ(progress.read(), "正在共享到课堂…");
  EXPECT_EQ(first->label, "字卡.png");
  EXPECT_EQ(first->stage, LessonStage::review);
  const auto* file = std::get_if<model::board::Source::File>(&first->source.value);
  ASSERT_NE(file, nullptr);
  // The material refers to the version that was current when the asset was read, and not to the
  // asset itself.
  EXPECT_EQ(file->asset_version_id.to_string(), *assets.at("字卡.png").current_version_id);

  auto second =
      share_into_class(room(), kCourse, LessonStage::teach, assets.at("课文.pdf"), progress);
  ASSERT_TRUE(second.has_value()) << second.error();
  const auto made = imports();
  // Two shares and still one import: the second found the first's by its title.
  ASSERT_EQ(made.size(), 1u);
  const auto preparation = mat::get_preparation(client, service.tenant(), made[0].id);
  ASSERT_TRUE(preparation.has_value());
  ASSERT_EQ(preparation->items.size(), 2u);
  EXPECT_EQ(preparation->items[1].label, "课文.pdf");
  EXPECT_EQ(publishes(made[0].id), 2u);
  const auto* later = std::get_if<model::board::Source::File>(&second->source.value);
  ASSERT_NE(later, nullptr);
  // Each share publishes a version of its own, so the second material names another snapshot than
  // the first, although both items are in the same preparation.
  EXPECT_NE(later->source_preparation_snapshot_id, file->source_preparation_snapshot_id);
  // Ties the returned material to the saved item: the second share must answer with the entry it
  // appended and not with the one already there.
  EXPECT_EQ(later->source_item_id.to_string(), preparation->items[1].id);
}

TEST_F(ShareFixture, OnlyTheExactTitleIsTheImport) {
  auto assets = add(Json::array({{{"courseId", kCourse}, {"name", "图.png"}}}));
  // The title differs from the import's by a trailing space alone, so a comparison that trims or
  // matches the beginning would take this one.
  auto lookalike = mat::create_preparation(client, service.tenant(), kCourse, "课堂导入 ");
  ASSERT_TRUE(lookalike.has_value());
  ASSERT_TRUE(share_into_class(room(), kCourse, LessonStage::teach, assets.at("图.png"), progress));
  // The lookalike and the import that the share made for itself.
  ASSERT_EQ(imports().size(), 2u);
  EXPECT_EQ(publishes(lookalike->id), 0u);
  EXPECT_TRUE(mat::get_preparation(client, service.tenant(), lookalike->id)->items.empty());
}

TEST_F(ShareFixture, AnAssetWithoutAVersionTouchesNoPreparation) {
  auto assets =
      add(Json::array({{{"courseId", kCourse}, {"name", "未就绪.png"}, {"noVersion", true}}}));
  // Counted after the asset has been added and listed, so that any later request can only come
  // from the share.
  const auto before = service.requests().size();
  const auto shared =
      share_into_class(room(), kCourse, LessonStage::teach, assets.at("未就绪.png"), progress);
  EXPECT_EQ(shared.error(), "素材尚未就绪，请刷新后重试");
  EXPECT_EQ(service.requests().size(), before);
  EXPECT_TRUE(imports().empty());
}

TEST_F(ShareFixture, TwoSharesAtOnceEndWithTwoItemsAndTwoVersions) {
  auto assets = add(Json::array(
      {{{"courseId", kCourse}, {"name", "一.png"}}, {{"courseId", kCourse}, {"name", "二.png"}}}));
  // Both start as failures and each thread overwrites its own, so a share that did not finish
  // could not pass for a success.
  std::expected<ClassMaterial, std::string> a = std::unexpected(std::string()), b = a;
  materials::ProgressText other;
  {
    // The threads are joined at the end of this block, in their destructors, so the results are
    // complete before they are read below. Each thread has its own result and progress text.
    std::jthread one([&] {
      a = share_into_class(room(), kCourse, LessonStage::teach, assets.at("一.png"), progress);
    });
    std::jthread two([&] {
      b = share_into_class(room(), kCourse, LessonStage::teach, assets.at("二.png"), other);
    });
  }
  ASSERT_TRUE(a.has_value()) << a.error();
  ASSERT_TRUE(b.has_value()) << b.error();
  const auto made = imports();
  // Shares that overlapped could each make an import, or save over the other's item. One import
  // with two items and two publishes shows that they took turns.
  ASSERT_EQ(made.size(), 1u);
  EXPECT_EQ(mat::get_preparation(client, service.tenant(), made[0].id)->items.size(), 2u);
  EXPECT_EQ(publishes(made[0].id), 2u);
}

TEST_F(ShareFixture, ASnapshotIdThatIsNoUuidSendsNothing) {
  // The id is checked before anything is sent, so the error comes from the program and not from
  // the service.
  EXPECT_EQ(class_materials(room(), "snap-1").error(), "备课版本编号无效");
  EXPECT_TRUE(service.requests().empty());
}

// --- the two jobs

using upload_files::png_bytes;
using upload_files::zip_with;

struct JobFixture : ShareFixture {
  std::filesystem::path file(const std::string& name, const std::string& bytes) {
    const auto path = files.path() / name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  // A job with the fixture's room, course and cache and a cancel flag that stays false. The tests
  // change single members of the returned value.
  LocalFileJob job(const std::filesystem::path& path, bool is_folder) {
    return LocalFileJob{room(),
                        path,
                        kCourse,
                        shared_progress,
                        std::make_shared<materials::CancelFlag>(false),
                        is_folder,
                        LessonStage::teach,
                        cache.path()};
  }
  // Two separate folders, so that a check for an empty cache is not disturbed by the files being
  // shared.
  TempFolder files, cache;
  std::shared_ptr<materials::ProgressText> shared_progress =
      std::make_shared<materials::ProgressText>();
};

TEST_F(JobFixture, AFileIsUploadedSharedAndReadableLocallyUnlessAPresentation) {
  const auto picture = file("字卡.png", png_bytes(2000));
  auto shared = share_local_file(job(picture, false));
  ASSERT_TRUE(shared.has_value()) << shared.error();
  EXPECT_EQ(shared->material.label, "字卡.png");
  EXPECT_EQ(shared->material.stage, LessonStage::teach);
  EXPECT_EQ(shared->path, picture.string());
  EXPECT_TRUE(shared->readable_locally);
  EXPECT_TRUE(std::filesystem::is_empty(cache.path()));  // a single file is never unpacked

  // The single entry ppt/presentation.xml is enough for the archive to be taken as a presentation.
  // It is shared like the picture but not reported as readable from the local file.
  auto slides = share_local_file(job(file("lesson.pptx", zip_with("ppt/presentation.xml")), false));
  ASSERT_TRUE(slides.has_value()) << slides.error();
  EXPECT_FALSE(slides->readable_locally);
  ASSERT_EQ(imports().size(), 1u);
  // Both jobs appended to the same import, one item each.
  EXPECT_EQ(mat::get_preparation(client, service.tenant(), imports()[0].id)->items.size(), 2u);
}

TEST_F(JobFixture, AFolderIsPackedSharedAndSeededUnlessTheCheckVariableIsSet) {
  TempFolder folder;
  std::ofstream(folder.path() / "index.html") << "<html><body>课件</body></html>";
  {
    ScopedEnv unset(kDownloadCheckVariable.data(), std::nullopt);
    auto shared = share_local_file(job(folder.path(), true));
    ASSERT_TRUE(shared.has_value()) << shared.error();
    EXPECT_FALSE(shared->readable_locally);
    // The unpacked copy lies in a folder named after the manifest id, so the id in the returned
    // material leads straight to it.
    const auto& file = std::get<model::board::Source::File>(shared->material.source.value);
    EXPECT_TRUE(
        std::filesystem::exists(cache.path() / file.manifest_id.to_string() / "index.html"));
  }
  {
    // With the variable set the share itself still succeeds, but nothing is unpacked.
    ScopedEnv empty(kDownloadCheckVariable.data(), "");
    TempFolder other_cache;
    auto j = job(folder.path(), true);
    // A fresh folder is needed, as the first share has already filled the fixture's cache.
    j.courseware_cache = other_cache.path();
    ASSERT_TRUE(share_local_file(j).has_value());
    EXPECT_TRUE(std::filesystem::is_empty(other_cache.path()));
  }
}

TEST_F(JobFixture, ACacheThatCannotBeSeededStillReportsTheShare) {
  TempFolder folder;
  std::ofstream(folder.path() / "index.html") << "<html></html>";
  ScopedEnv unset(kDownloadCheckVariable.data(), std::nullopt);
  auto j = job(folder.path(), true);
  // A regular file stands where the cache folder should be. By the time unpacking fails the share
  // is already published, so reporting an error would invite a second share of the same folder.
  j.courseware_cache = file("not-a-folder", "x");  // unpacking into it fails
  auto shared = share_local_file(j);
  ASSERT_TRUE(shared.has_value()) << shared.error();  // one share, no retry, no second item
  EXPECT_EQ(mat::get_preparation(client, service.tenant(), imports()[0].id)->items.size(), 1u);
}

TEST_F(JobFixture, AWebLinkIsRegisteredAndSharedAndABadTenantSendsNothing) {
  WebLinkJob link{room(),
                  kCourse,
                  web_page_title("https://example.com/lesson"),
                  "https://example.com/lesson",
                  shared_progress,
                  LessonStage::review};
  auto shared = save_web_link(link);
  ASSERT_TRUE(shared.has_value()) << shared.error();
  // The label is the host of the address, as web_page_title derives it, without the scheme or the
  // path.
  EXPECT_EQ(shared->label, "example.com");
  EXPECT_EQ(shared->stage, LessonStage::review);
  const auto sent = service.requests_to("/asset-api/v1/tenants/" + service.tenant() + "/web-links");
  ASSERT_EQ(sent.size(), 1u);
  // Parsed and dumped again, so that spacing in the sent body does not matter while its members
  // and their order do.
  EXPECT_EQ(
      Json::parse(sent[0]["body"].get<std::string>()).dump(),
      Json({{"courseId", kCourse}, {"name", "example.com"}, {"url", "https://example.com/lesson"}})
          .dump());

  // Not a UUID, so the job ends with an error of its own. The count taken next shows that not even
  // the registration was sent.
  link.room.tenant = "tenant-1";
  const auto before = service.requests().size();
  EXPECT_EQ(save_web_link(link).error(), "机构编号无效");
  EXPECT_EQ(service.requests().size(), before);
}

// Inserting a shared item: the session's answer for the item goes into the document's add, and
// the add's answer must be the material asked for, under the job's id with the same four source
// ids; any other is refused after the add and the scene is read back. The class document is
// sequenced in the teacher's own process and always answers with the object asked for, so the
// other answers come from the scripted realtime client.
TEST_F(ShareFixture, AnAddAnsweredByAnotherMaterialIsRefused) {
  const auto id = [](int n) {
    char text[40];
    std::snprintf(text, sizeof text, "00000000-0000-4000-8000-%012d", n);
    return std::string(text);
  };
  // The two middle ids are the same throughout, so a case differs from the job in its asset
  // version or its item alone.
  const auto file = [&](int version, int item) {
    return model::board::Source{
        model::board::Source::File{*base::Uuid::parse(id(version)), *base::Uuid::parse(id(20)),
                                   *base::Uuid::parse(id(30)), *base::Uuid::parse(id(item))}};
  };
  control::scene_replica::Job job;
  job.id = *base::Uuid::parse(id(1));
  job.kind = control::scene_replica::JobKind::Insert;
  // The job expects revision 8, while the answers and the scene carry 9, the revision after the
  // add.
  job.expected = "8";
  job.source = file(10, 40);
  // Builds an answer in the service's form: the source ids stand beside the object's id and
  // placement, not in a member of their own.
  const auto material = [&](const std::string& object, const model::board::Source& source) {
    Json answer{{"id", object},
                {"placement", {{"x", 0}, {"y", 0}, {"width", 420}, {"height", 315}, {"zIndex", 1}}},
                {"sceneRevision", "9"}};
    // Kept in a named variable, because items() only refers to the value it walks over.
    const Json ids = source.serialize();
    for (const auto& [key, value] : ids.items()) answer[key] = value;
    return answer;
  };
  // An answer that is a material but has the wrong id or source gets one message, and one that is
  // no material at all gets another. The call picture carries the job's item id, 40, and is
  // refused because its source is of another kind.
  const struct {
    const char* name;
    Json answer;
    const char* failure;  // none: accepted
  } cases[] = {
      {"the material asked for", material(id(1), job.source), nullptr},
      {"another id", material(id(2), job.source), "服务器返回的对象来源不符"},
      {"another item", material(id(1), file(10, 41)), "服务器返回的对象来源不符"},
      {"another asset version", material(id(1), file(11, 40)), "服务器返回的对象来源不符"},
      {"a call picture",
       material(id(1),
                model::board::Source{model::board::Source::Live{*base::Uuid::parse(id(40))}}),
       "服务器返回的对象来源不符"},
      {"no material", Json{{"sceneRevision", "9"}}, "服务器返回的素材无效"},
      {"not an object", Json("done"), "服务器返回的素材无效"},
  };
  const Json scene{{"revision", "9"}, {"materials", Json::array()}, {"liveVideos", Json::array()}};
  service.set_classroom();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto fake = std::make_shared<testing_support::FakeRealtime>();
    fake->resources["scene"] = scene;
    // The one scripted answer, given to the add. The scene set above is what a later read returns.
    fake->script.push_back(c.answer);
    auto handle = room();
    handle.realtime = fake;
    const auto result = send_object_operation({handle, job, {}});
    // The add goes out in the refused cases too, so the refusal is a judgement on the answer and
    // does not prevent the sending.
    ASSERT_EQ(fake->submitted.size(), 1u);
    EXPECT_EQ(fake->submitted[0].first, "materials/from-preparation");
    // The add carries the session's manifest of the item.
    EXPECT_EQ(fake->submitted[0].second["manifest"]["manifestId"], "m-" + id(40));
    if (c.failure == nullptr) {
      ASSERT_TRUE(result.outcome) << result.outcome.error();
      // An accepted answer is passed on unchanged, and the scene is not read again.
      EXPECT_EQ(*result.outcome, c.answer);
      EXPECT_FALSE(result.scene.has_value());
    } else {
      ASSERT_FALSE(result.outcome);
      EXPECT_EQ(result.outcome.error(), c.failure);
      // After a refusal the scene is read back and returned with the error, so the caller can show
      // what the class really holds.
      EXPECT_EQ(result.scene, scene);
    }
  }
}

TEST(SharedEntry, TheItemsOwnIdElseTheLastOfItsVersion) {
  const auto id = [](int n) {
    char text[40];
    std::snprintf(text, sizeof text, "00000000-0000-4000-8000-%012d", n);
    return *base::Uuid::parse(text);
  };
  const auto entry = [&](std::string label, int version, int item) {
    return ClassMaterial{std::move(label), model::board::Source{model::board::Source::File{
                                               id(version), id(50), id(60), id(item)}}};
  };
  // 乙 and 丙 share version 2 but are different items, which makes the two ways of finding an entry
  // give different results.
  const std::vector<ClassMaterial> entries{entry("甲", 1, 11), entry("乙", 2, 12),
                                           entry("丙", 2, 13)};
  // Item 12 is found although version 9 matches nothing, so the item's id is enough by itself.
  EXPECT_EQ(shared_entry(entries, id(12), id(9))->label, "乙");
  // Item 99 is unknown, so version 2 decides. It fits both 乙 and 丙, and the later one is taken.
  EXPECT_EQ(shared_entry(entries, id(99), id(2))->label, "丙");
  EXPECT_EQ(shared_entry(entries, id(99), id(9)).error(), "备课版本中找不到刚共享的素材");
  // A live picture is no file entry and must not be found, even though its id equals both ids
  // asked for.
  const std::vector<ClassMaterial> live{
      ClassMaterial{"画面", model::board::Source{model::board::Source::Live{id(12)}}}};
  EXPECT_FALSE(shared_entry(live, id(12), id(12)).has_value());
}

}  // namespace
}  // namespace cloud_scene
