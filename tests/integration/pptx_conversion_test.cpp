// The local service's stand-in conversion of PowerPoint uploads: a .pptx becomes a courseware
// deck of the service's own, one page per slide, served as a package the client can unpack.
#include <gtest/gtest.h>
#include <httplib.h>

#include <fstream>
#include <set>

#include "../core/control/temp_folder.hpp"
#include "core/control/control_client.hpp"
#include "core/control/dev_login.hpp"
#include "core/control/materials/paths.hpp"
#include "core/control/materials/upload.hpp"
#include "core/courseware/package/reader.hpp"
#include "core/scene/web_address.hpp"
#include "local_service.hpp"
#include "support/upload_files.hpp"

namespace {

namespace fs = std::filesystem;
namespace mat = control::materials;
using control::ControlClient;
using control::Json;
using testing_support::LocalService;

constexpr const char* kCourse = "0b6f8a3e-1c2d-4e5f-8a9b-0c1d2e3f4a5b";

// Signs in as a teacher and has the service report an asset first as converting, then as ready, so
// an upload passes through both states.
class PptxConversion : public ::testing::Test {
 protected:
  void SetUp() override {
    service.reset();
    client.emplace(*ControlClient::create(service.address()));
    ASSERT_TRUE(control::dev_login(*client, "teacher"));
    service.reset();
    service.assets(Json{{"switches", {{"states", Json::array({"converting", "ready"})}}}});
  }
  std::expected<mat::Asset, std::string> upload(const std::string& name, const std::string& bytes) {
    const fs::path path = temp.path() / name;
    // The stream is a temporary, closed at the end of this statement, so the bytes are written out
    // before upload_asset opens the path.
    std::ofstream(path, std::ios::binary) << bytes;
    const std::string tenant = service.tenant();  // the input holds it by reference
    mat::UploadInput input{*client, tenant, kCourse, path, cancel, progress, [] {}};
    return mat::upload_asset(input, [](std::string_view) {});
  }
  // Callers must have checked current_version_id, which is dereferenced here. A path or request
  // that fails gives an empty object, so the caller's checks on kind and pages fail with a
  // message.
  Json manifest(const mat::Asset& asset) {
    const auto path =
        mat::asset_path(service.tenant(), "assets/" + asset.id + "/versions/" +
                                              *asset.current_version_id + "/manifest");
    if (!path) return Json::object();
    auto answer = client->request<Json>("GET", *path);
    if (!answer) ADD_FAILURE() << answer.error();
    return answer ? *answer : Json::object();
  }
  // The original as the store serves it to a granted read.
  std::string original(const mat::Asset& asset) {
    // Asks over plain HTTP, beside the signed-in client. No answer, or a status other than 200,
    // gives an empty string.
    httplib::Client http("127.0.0.1", service.port());
    auto got = http.Get("/store/assets/" + asset.id + "/original", {{"x-oss-date", "now"}});
    return got && got->status == 200 ? got->body : std::string();
  }

  LocalService& service = LocalService::get();
  std::optional<ControlClient> client;
  TempFolder temp;
  mat::CancelFlag cancel{false};
  mat::TransferProgress progress;
};

// Uploads a zip with the named entries and follows it to the served package: manifest pages, blob
// size and archive contents must agree.
TEST_F(PptxConversion, ADeckOfOnePagePerSlideServedAsAPackage) {
  struct Case {
    const char* name;
    std::vector<std::string> entries;
    std::size_t pages;
  };
  // What counts is a file named slide plus a number directly in ppt/slides, so the second case
  // finds one slide among its five entries.
  const std::vector<Case> cases = {
      {"three slides",
       {"[Content_Types].xml", "ppt/presentation.xml", "ppt/slides/slide1.xml",
        "ppt/slides/slide2.xml", "ppt/slides/slide3.xml"},
       3},
      // The slides' relation files and layouts are not slides.
      {"one slide beside its relations",
       {"ppt/presentation.xml", "ppt/slides/slide1.xml", "ppt/slides/_rels/slide1.xml.rels",
        "ppt/slideLayouts/slideLayout1.xml", "ppt/slides/slide.xml"},
       1},
      // A presentation without slides still becomes a deck of one page.
      {"no slides", {"ppt/presentation.xml"}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto asset = upload("lesson.pptx", upload_files::zip_of(c.entries));
    ASSERT_TRUE(asset) << asset.error();
    EXPECT_EQ(asset->kind, "presentation");
    ASSERT_TRUE(asset->current_version_id);
    const Json m = manifest(*asset);
    EXPECT_EQ(m.value("kind", ""), "web_package") << m.dump();
    ASSERT_TRUE(m.contains("pages")) << m.dump();
    // A set, so two pages with the same id would count once and fail the size check.
    std::set<std::string> ids;
    for (const Json& page : m["pages"]) ids.insert(page.value("pageId", ""));
    EXPECT_EQ(ids.size(), c.pages);

    const std::string bytes = original(*asset);
    const Json& blob = m["renditions"][1]["blob"];
    // The manifest gives the size as a decimal string, and it must be the size of what the store
    // really serves.
    EXPECT_EQ(blob.value("bytes", ""), std::to_string(bytes.size()));
    const auto entries = courseware::package::read_archive(
        std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
    ASSERT_TRUE(entries) << entries.error();
    // The package holds index.html and deck.js, in that order; the checks below read them by
    // position.
    ASSERT_EQ(entries->size(), 2u);
    EXPECT_EQ((*entries)[0].name, "index.html");
    const std::string page((*entries)[0].bytes.begin(), (*entries)[0].bytes.end());
    // The page count is also written into the page's script and must match the manifest: three
    // slides give "const pages = 3;".
    EXPECT_NE(page.find("const pages = " + std::to_string(c.pages) + ";"), std::string::npos);
    EXPECT_NE(page.find("pelu.connect"), std::string::npos);
    // A slide's shape, which the page host reads from the package.
    EXPECT_EQ((*entries)[1].name, "deck.js");
    const std::string deck((*entries)[1].bytes.begin(), (*entries)[1].bytes.end());
    EXPECT_EQ(scene::web_address::deck_height_from_text(deck), 576u);
  }
}

}  // namespace
