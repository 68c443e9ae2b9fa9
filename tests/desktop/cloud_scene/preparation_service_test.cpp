// The lesson-preparation jobs against the local classroom service: the course's library, and
// publishing the lesson's preparation with the read of the version it published.
#include <gtest/gtest.h>

#include "core/control/dev_login.hpp"
#include "core/control/materials/library.hpp"
#include "desktop/cloud_scene/operations.hpp"
#include "local_service.hpp"

namespace cloud_scene {
namespace {

namespace mat = control::materials;
using testing_support::Json;
using testing_support::LocalService;

constexpr const char* kCourse = "0b6f8a3e-1c2d-4e5f-8a9b-0c1d2e3f4a5b";

// The local teacher signed in on the service as it starts.
control::ControlClient teacher_on_fresh(LocalService& service) {
  service.reset();
  auto client = *control::ControlClient::create(service.address());
  EXPECT_TRUE(control::dev_login(client, "teacher"));
  return client;
}

TEST(PreparationJobs, TheLibraryThenAPublishedVersionReadBack) {
  LocalService& service = LocalService::get();
  const auto client = teacher_on_fresh(service);
  const std::string tenant = service.tenant();

  auto prep = mat::create_preparation(client, tenant, kCourse, "第 3 课");
  ASSERT_TRUE(prep) << prep.error();
  Json added =
      service.assets(Json{{"add", Json::array({{{"courseId", kCourse}, {"name", "字卡.png"}},
                                               {{"courseId", kCourse}, {"name", "课文.pdf"}}})}});
  auto library = fetch_course_library(client, tenant, kCourse);
  ASSERT_TRUE(library) << library.error();
  ASSERT_EQ(library->assets.size(), 2u);
  EXPECT_FALSE(library->preparations.empty());
  for (const auto& asset : library->assets) {
    auto item = mat::get_manifest(client, tenant, asset);
    ASSERT_TRUE(item) << item.error();
    prep->items.push_back(*item);
  }
  auto saved = mat::save_preparation(client, tenant, *prep);
  ASSERT_TRUE(saved) << saved.error();

  auto items = publish_lesson_preparation(client, tenant, prep->id);
  ASSERT_TRUE(items) << items.error();
  ASSERT_EQ(items->size(), 2u);
  EXPECT_EQ((*items)[0].label, "字卡.png");
  EXPECT_EQ((*items)[0].id.to_string(), saved->items[0].id);
  const auto* version =
      std::get_if<model::preparation::Source::AssetVersion>(&saved->items[1].source.value);
  ASSERT_NE(version, nullptr);
  EXPECT_EQ((*items)[1].asset_version_id.to_string(), version->asset_version_id);
  EXPECT_EQ(
      service
          .requests_to("/asset-api/v1/tenants/" + tenant + "/preparations/" + prep->id + "/publish")
          .size(),
      1u);
}

// The course's seeded preparations, listed before any is made, publish as a made one does, and
// a save keeps its new revision and title for the next read and list.
TEST(PreparationJobs, SeededPreparationsPublishAndKeepTheirSaves) {
  LocalService& service = LocalService::get();
  const auto client = teacher_on_fresh(service);
  const std::string tenant = service.tenant();
  auto library = fetch_course_library(client, tenant, kCourse);
  ASSERT_TRUE(library) << library.error();
  ASSERT_FALSE(library->preparations.empty());
  for (const auto& seeded : library->preparations) {
    auto items = publish_lesson_preparation(client, tenant, seeded.id);
    ASSERT_TRUE(items) << seeded.title << ": " << items.error();
    ASSERT_EQ(items->size(), 1u);
    EXPECT_EQ((*items)[0].label, "你好 课件");
  }

  const std::string id = library->preparations.front().id;
  auto read = mat::get_preparation(client, tenant, id);
  ASSERT_TRUE(read) << read.error();
  read->title = "第 1 课 · 改过";
  read->items.clear();
  auto saved = mat::save_preparation(client, tenant, *read);
  ASSERT_TRUE(saved) << saved.error();
  EXPECT_EQ(saved->revision, "2");
  // A save at the old revision is refused now that the service keeps the new one.
  EXPECT_FALSE(mat::save_preparation(client, tenant, *read));
  auto again = mat::get_preparation(client, tenant, id);
  ASSERT_TRUE(again) << again.error();
  EXPECT_EQ(again->revision, "2");
  EXPECT_TRUE(again->items.empty());
  auto listed = fetch_course_library(client, tenant, kCourse);
  ASSERT_TRUE(listed) << listed.error();
  EXPECT_EQ(listed->preparations.front().title, "第 1 课 · 改过");
  EXPECT_EQ(listed->preparations.front().revision, "2");
  EXPECT_EQ(listed->preparations.front().item_count, 0u);
  auto published = publish_lesson_preparation(client, tenant, id);
  ASSERT_TRUE(published) << published.error();
  EXPECT_TRUE(published->empty());
}

TEST(PreparationJobs, IdsThatAreNoUuidsSendNothing) {
  LocalService& service = LocalService::get();
  auto client = *control::ControlClient::create(service.address());
  ASSERT_TRUE(control::dev_login(client, "teacher"));
  service.reset();
  EXPECT_EQ(publish_lesson_preparation(client, service.tenant(), "p/1").error(), "备课编号无效");
  EXPECT_EQ(fetch_preparation_snapshot(client, service.tenant(), "snap-1").error(),
            "备课版本编号无效");
  EXPECT_TRUE(service.requests().empty());
  // A version the service never published.
  EXPECT_FALSE(
      fetch_preparation_snapshot(client, service.tenant(), "7d1e2f3a-4b5c-4d6e-8f7a-9b0c1d2e3f4a"));
}

}  // namespace
}  // namespace cloud_scene
