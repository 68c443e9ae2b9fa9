// The library's operations against the local classroom service: the requests each makes and in
// which order, the first failure stopping the rest, changes kept when only the reload fails,
// and the upload's entries, progress and processing wait on a clock the test moves.
#include <gtest/gtest.h>

#include "core/courseware/package/writer.hpp"
#include "library_fixture.hpp"

namespace library::testing {
namespace {

// These tests call the library's operations directly, with no window, and check both the outcome
// and the requests the local service recorded. The fixture inherits the course with its client and
// service: a test seeds materials, marks the request log, runs an operation and reads what was
// sent since the mark. An outcome is a variant, so a refused change is Failed, while a change that
// went through keeps its own alternative even if the reload after it fails. Failures of single
// upload entries travel inside Uploaded. GoogleTest builds a new fixture for each test, so
// progress and cancel start afresh.
class LibraryOperations : public ::testing::Test, protected ServiceCourse {
 protected:
  // The result is dereferenced unchecked, so the service must accept the request. It also lands in
  // the log, so call this before forget_requests.
  Preparation created() {
    return *control::materials::create_preparation(*client, service.tenant(), kCourse, "备课一");
  }
  // Needs a seeded course, as at(0) throws on an empty list.
  Asset first_asset() { return listed().assets.at(0); }
  // Moves the mark to the present end of the log, so requests sent while setting up are not
  // counted. Call it right before the operation under test.
  void forget_requests() { since = mark(); }
  std::size_t since = 0;
  materials::ProgressText progress;
  materials::CancelFlag cancel{false};
};

TEST_F(LibraryOperations, EachSendsItsRequestsInOrder) {
  seed(Json::array({{{"name", "图一"}}}));
  const Asset asset = first_asset();
  Preparation plan = created();
  const std::string assets = "GET assets", preps = "GET preparations";
  // The outcome is an index into the LibraryOutcome variant and so depends on the order of its
  // alternatives: 2 is an opened preparation and 4 an added item.
  struct Case {
    const char* name;
    std::function<LibraryOutcome()> run;
    std::vector<std::string> calls;
    std::size_t outcome;
  };
  // The lambdas capture by reference and run later in the loop, so the asset and the plan have to
  // outlive it.
  const std::vector<Case> cases = {
      {"reload", [&] { return reload(course()); }, {assets, preps}, 0},
      {"rename",
       [&] { return rename_and_reload(course(), asset, "新名字"); },
       {"POST assets/" + asset.id + "/rename", assets, preps},
       0},
      {"new preparation, nothing unsaved",
       [&] { return open_preparation(course(), std::nullopt, std::nullopt); },
       {"POST preparations", assets, preps},
       2},
      {"open with unsaved changes saves first",
       [&] { return open_preparation(course(), plan.id, plan); },
       {"POST preparations/" + plan.id + "/save", "GET preparations/" + plan.id, assets, preps},
       2},
      {"add to a stage writes nothing",
       [&] { return add_to_preparation(course(), asset, LessonStage::warmup, plan); },
       {"GET assets/" + asset.id + "/versions/" + *asset.current_version_id + "/manifest"},
       4},
      {"web link",
       [&] { return add_web_link(course(), " 课件网站 ", "https://example.com/"); },
       {"POST web-links", assets, preps},
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    forget_requests();
    const LibraryOutcome outcome = c.run();
    // A failure's message is printed with the mismatch, since the index alone would not say what
    // went wrong.
    EXPECT_EQ(outcome.index(), c.outcome)
        << (std::holds_alternative<Failed>(outcome) ? std::get<Failed>(outcome).message : "");
    auto calls = asset_calls(since);
    // The list's paging reads carry their query; compare the paths.
    for (auto& call : calls) call = call.substr(0, call.find('?'));
    // Whole lists are compared, so an extra request fails the case just as a missing or misplaced
    // one does.
    EXPECT_EQ(calls, c.calls);
  }
  // The bodies: the new preparation's title, the link's name as typed.
  forget_requests();
  (void)open_preparation(course(), std::nullopt, std::nullopt);
  EXPECT_EQ(bodies_since(since, "preparations").at(0)["title"], "新备课");
  forget_requests();
  (void)add_web_link(course(), " 课件网站 ", "https://example.com/");
  const Json link = bodies_since(since, "web-links").at(0);
  // Comparing the whole object also rules out any further field in the body.
  EXPECT_EQ(link,
            (Json{{"courseId", kCourse}, {"name", " 课件网站 "}, {"url", "https://example.com/"}}));
  EXPECT_EQ(listed().assets.back().kind, "web_link");
}

TEST_F(LibraryOperations, TheFirstFailureStopsTheRest) {
  seed(Json::array({{{"name", "图一"}}}));
  Asset stale = first_asset();
  // A revision the service does not hold makes it refuse the delete, and the two reads of the
  // reload must then not follow.
  stale.revision = "999";
  forget_requests();
  const LibraryOutcome deleted = delete_and_reload(course(), stale);
  ASSERT_TRUE(std::holds_alternative<Failed>(deleted));
  EXPECT_EQ(asset_calls(since), (std::vector<std::string>{"POST assets/" + stale.id + "/delete"}));

  // A save refused as stale opens nothing.
  Preparation plan = created();
  // Keeps the revision from before the save below raises it, which is what makes this copy stale.
  Preparation old = plan;
  ASSERT_TRUE(control::materials::save_preparation(*client, service.tenant(), plan));
  forget_requests();
  // No id is given, so a successful save would be followed by the creation of a new preparation;
  // the log must show the save alone.
  const LibraryOutcome opened = open_preparation(course(), std::nullopt, old);
  ASSERT_TRUE(std::holds_alternative<Failed>(opened));
  EXPECT_EQ(asset_calls(since),
            (std::vector<std::string>{"POST preparations/" + plan.id + "/save"}));

  // A material with no ready version asks nothing.
  Asset pending = first_asset();
  // The version is checked before anything is sent, which is why the log stays empty.
  pending.current_version_id.reset();
  forget_requests();
  const LibraryOutcome added = add_to_preparation(course(), pending, LessonStage::teach, plan);
  ASSERT_TRUE(std::holds_alternative<Failed>(added));
  EXPECT_EQ(std::get<Failed>(added).message, "素材尚未就绪，请刷新后重试");
  EXPECT_TRUE(asset_calls(since).empty());

  // The service refuses to delete what a preparation uses, with its message.
  Preparation using_it = created();
  auto item = control::materials::get_manifest(*client, service.tenant(), first_asset());
  ASSERT_TRUE(item);
  // Saving a preparation that holds the material is what makes the service count it as in use.
  using_it.items.push_back(*item);
  ASSERT_TRUE(control::materials::save_preparation(*client, service.tenant(), using_it));
  // The asset is read afresh so that its revision is current, leaving its use in a preparation as
  // the ground for the refusal.
  const LibraryOutcome refused = delete_and_reload(course(), first_asset());
  ASSERT_TRUE(std::holds_alternative<Failed>(refused));
  EXPECT_EQ(std::get<Failed>(refused).message, "素材正在备课中使用，请先从备课中移除");
}

TEST_F(LibraryOperations, AChangeMadeIsKeptWhenOnlyTheReloadFails) {
  Preparation plan = created();
  plan.title = "改过的标题";
  const Json fault = {{"path", asset_path("assets")},
                      {"status", 503},
                      {"body", R"({"message":"素材库暂时无法读取"})"}};
  service.set_fault(fault);
  const LibraryOutcome saved = save_and_reload(course(), plan);
  ASSERT_TRUE(std::holds_alternative<Saved>(saved));
  const Saved& s = std::get<Saved>(saved);
  // The raised revision has to reach the caller although the reload failed: a caller still holding
  // "1" would have its next save refused as stale.
  EXPECT_EQ(s.preparation.revision, "2");
  EXPECT_EQ(s.preparation.title, "改过的标题");
  // Checked first, because error() has a meaning only when there is no library.
  ASSERT_FALSE(s.library);
  EXPECT_EQ(s.library.error(), "素材库暂时无法读取");

  // The fault was set without a limit on its uses, so it still strikes the reload here.
  const LibraryOutcome opened = open_preparation(course(), plan.id, std::nullopt);
  ASSERT_TRUE(std::holds_alternative<Opened>(opened));
  EXPECT_EQ(std::get<Opened>(opened).preparation.revision, "2");
  EXPECT_FALSE(std::get<Opened>(opened).library);

  // The upload's own asset creation goes through; the list after it fails.
  Json after_creation = fault;
  // Creating an asset and listing them share one path, so the first matching request is let
  // through; otherwise the fault would strike the creation of a.png.
  after_creation["skip"] = 1;
  service.set_fault(after_creation);
  const fs::path bad = file("b.png", "a text file named like a picture");
  const LibraryOutcome uploaded =
      upload_materials(course(), {file("a.png", picture_bytes(8, 8)), bad}, progress, cancel);
  ASSERT_TRUE(std::holds_alternative<Uploaded>(uploaded));
  const Uploaded& u = std::get<Uploaded>(uploaded);
  EXPECT_FALSE(u.library);
  // One failure belongs to an entry and carries its file name; the other is the reload's, which
  // belongs to no entry and comes last without a prefix.
  ASSERT_EQ(u.failures.size(), 2u);
  EXPECT_TRUE(u.failures[0].starts_with("b.png：")) << u.failures[0];
  EXPECT_EQ(u.failures[1], "素材库暂时无法读取");
  service.clear_faults();
}

TEST_F(LibraryOperations, AddedItemGoesLastInItsStage) {
  seed(Json::array({{{"name", "新图"}}}));
  Preparation plan = created();
  auto make = [&](const char* id, LessonStage stage) {
    Item i;
    i.id = id;
    i.label = id;
    i.source.value = model::preparation::Source::AssetVersion{"x", "v", "m"};
    i.stage = stage;
    return i;
  };
  // The list starts out of stage order, with teach before warm-up. The result must be B, 新图, A:
  // items are grouped by stage, and the new one follows those already in its stage.
  plan.items = {make("A", LessonStage::teach), make("B", LessonStage::warmup)};
  const LibraryOutcome added =
      add_to_preparation(course(), first_asset(), LessonStage::warmup, plan);
  ASSERT_TRUE(std::holds_alternative<Added>(added));
  const auto& items = std::get<Added>(added).preparation.items;
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0].id, "B");
  // The new item is recognised by its label, taken from the material's name, as its id is not
  // known beforehand.
  EXPECT_EQ(items[1].label, "新图");
  EXPECT_EQ(items[1].stage, LessonStage::warmup);
  EXPECT_EQ(items[2].id, "A");
}

// Entries count from 1, and a single entry gets no prefix at all. Skipped files are mentioned only
// when there are some.
TEST(UploadTexts, PrefixAndPackedLine) {
  EXPECT_EQ(upload_prefix(1, 1, "a.png"), "");
  EXPECT_EQ(upload_prefix(1, 2, "a.png"), "（1/2）a.png · ");
  EXPECT_EQ(upload_prefix(2, 2, "课件"), "（2/2）课件 · ");
  EXPECT_EQ(packed_text(3, 0), "已打包 3 个文件，正在上传…");
  EXPECT_EQ(packed_text(3, 2), "已打包 3 个文件（跳过 2 个非网页文件），正在上传…");
}

TEST_F(LibraryOperations, UploadEntriesFailAloneAndFoldersArePacked) {
  const fs::path folder = temp.path() / "课件包";
  file("课件包/index.html", "<html><body>hi</body></html>");
  file("课件包/app.js", "console.log(1)");
  file("课件包/style.css", "body{}");
  const fs::path bad = file("b.png", "a text file named like a picture");
  // A bad entry does not turn the outcome into Failed: it stays Uploaded, with the message in its
  // list.
  const LibraryOutcome one = upload_materials(course(), {bad}, progress, cancel);
  ASSERT_TRUE(std::holds_alternative<Uploaded>(one));
  ASSERT_EQ(std::get<Uploaded>(one).failures.size(), 1u);
  // One entry: the bare message.
  EXPECT_EQ(std::get<Uploaded>(one).failures[0].find("b.png"), std::string::npos);

  // The bad file stands between two good entries, so the folder's arrival shows that a failure
  // does not end the run.
  const LibraryOutcome mixed = upload_materials(
      course(), {file("a.png", picture_bytes(64, 48)), bad, folder}, progress, cancel);
  ASSERT_TRUE(std::holds_alternative<Uploaded>(mixed));
  const Uploaded& u = std::get<Uploaded>(mixed);
  ASSERT_EQ(u.failures.size(), 1u);
  EXPECT_TRUE(u.failures[0].starts_with("b.png：")) << u.failures[0];
  ASSERT_TRUE(u.library);
  std::vector<std::string> kinds;
  for (const auto& a : u.library->assets) kinds.push_back(a.kind + " " + a.name);
  EXPECT_EQ(kinds, (std::vector<std::string>{"image a.png", "web_package 课件包"}));
  // The failed entry keeps its number, so the folder is still the third of three.
  EXPECT_TRUE(progress.read().starts_with("（3/3）课件包 · ")) << progress.read();
}

TEST_F(LibraryOperations, AFolderIsPackedWithoutFollowingLinksOutOfIt) {
  // Two links inside the folder lead to this file, one straight to it and one through its
  // directory, so both kinds are tried.
  const fs::path secret = file("outside/secret.txt", "not for the class");
  file("课件/index.html", "<html></html>");
  fs::create_symlink(secret, temp.path() / "课件" / "secret.txt");
  fs::create_directory_symlink(secret.parent_path(), temp.path() / "课件" / "more");
  auto packed = courseware::package::build(temp.path() / "课件");
  ASSERT_TRUE(packed) << packed.error();
  EXPECT_EQ(packed->files, 1u);
  // Each link counts as one skipped entry; the linked directory is not opened to count its
  // contents.
  EXPECT_EQ(packed->skipped, 2u);
  std::ifstream archive(packed->archive, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(archive)), {});
  EXPECT_EQ(bytes.find("not for the class"), std::string::npos);
  // File contents may be compressed and so escape the search above; this one also looks for the
  // name of the link.
  EXPECT_EQ(bytes.find("secret"), std::string::npos);
}

TEST_F(LibraryOperations, ProcessingWaitCountsQueuedAndTimesOutAfter900Seconds) {
  // Each file is given a single state, so b.png and c.png never become ready. The sealing one is
  // the one counted as queued.
  service.assets({{"switches",
                   {{"statesByName",
                     {{"a.png", {"ready"}}, {"b.png", {"sealing"}}, {"c.png", {"processing"}}}}}}});
  std::vector<std::string> texts;
  std::int64_t waited = 0;
  // The wait calls this function in place of sleeping. It records the progress text and moves the
  // test's clock, so fifteen minutes pass without real waiting.
  Waiting waiting{&clock, [&] {
                    texts.push_back(progress.read());
                    // Up to 900 s exactly, then one more millisecond.
                    const std::int64_t step = waited < 900'000 ? 5'000 : 1;
                    // 180 steps of 5,000 ms reach 900,000, and the next step adds 1, which makes
                    // the 900,001 checked below.
                    waited += step;
                    clock.advance_ms(step);
                  }};
  const LibraryOutcome outcome =
      upload_materials(course(),
                       {file("a.png", picture_bytes(8, 8)), file("b.png", picture_bytes(9, 9)),
                        file("c.png", picture_bytes(10, 10))},
                       progress, cancel, waiting);
  // Asserted first, as the two texts read next would otherwise be out of range.
  ASSERT_GE(texts.size(), 2u);
  EXPECT_EQ(texts[0], "已处理 1/3 · 服务器正在处理 「b.png」「c.png」，1 个排队中（已等待 0 秒）");
  EXPECT_EQ(texts[1], "已处理 1/3 · 服务器正在处理 「b.png」「c.png」，1 个排队中（已等待 5 秒）");
  // At 900 s it still waits; past it, it gives up.
  EXPECT_EQ(texts.back(),
            "已处理 1/3 · 服务器正在处理 「b.png」「c.png」，1 个排队中（已等待 900 秒）");
  // One more pause was taken at the 900 s mark itself, so the limit has to be exceeded and not
  // merely reached.
  EXPECT_EQ(waited, 900'001);
  ASSERT_TRUE(std::holds_alternative<Uploaded>(outcome));
  // Running out of time is reported per entry: a.png was ready and has no message.
  EXPECT_EQ(std::get<Uploaded>(outcome).failures,
            (std::vector<std::string>{"b.png：处理仍在后台进行，稍后刷新素材库即可看到",
                                      "c.png：处理仍在后台进行，稍后刷新素材库即可看到"}));
  // Takes the states by name away, so the plain list set next decides what the service reports.
  service.assets({{"switches", {{"statesByName", Json::object()}}}});

  // One entry: no counts before the names.
  service.assets({{"switches", {{"states", {"processing", "ready"}}}}});
  texts.clear();
  (void)upload_materials(course(), {file("d.png", picture_bytes(8, 8))}, progress, cancel, waiting);
  // The list is used up in order, processing and then ready, so there is one pause and one text.
  // The wait is measured from this upload's own start and shows 0 seconds, although the clock
  // already stands past 900.
  EXPECT_EQ(texts, (std::vector<std::string>{"服务器正在处理 「d.png」（已等待 0 秒）"}));
  service.assets({{"switches", {{"states", {"ready"}}}}});
}

TEST_F(LibraryOperations, ACancelStopsAfterTheCurrentEntry) {
  // Set before the call, so the flag is already up when the first entry begins.
  cancel.store(true);
  const LibraryOutcome outcome = upload_materials(
      course(), {file("a.png", picture_bytes(8, 8)), file("b.png", picture_bytes(8, 8))}, progress,
      cancel);
  ASSERT_TRUE(std::holds_alternative<Uploaded>(outcome));
  const auto& failures = std::get<Uploaded>(outcome).failures;
  // The run ends at the entry that meets the flag, so b.png is never started and gets no message
  // of its own.
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_EQ(failures[0], "a.png：已取消等待，已提交的上传任务仍可在刷新后核对");
  // The flag is noticed before an upload is registered, so the service holds none.
  EXPECT_TRUE(service.asset_state()["uploads"].empty());
}

}  // namespace
}  // namespace library::testing
