// Web objects with real page windows: at most four at once, occluders resent only when they
// change, and a courseware package's page talking to the board end to end.
#include <gtest/gtest.h>

#include <QWebEnginePage>
#include <QWebEngineView>
#include <cmath>
#include <csignal>
#include <fstream>

#include "core/base/digest.hpp"
#include "core/base/uuid.hpp"
#include "core/control/temp_folder.hpp"
#include "core/courseware/package/cache.hpp"
#include "core/courseware/package/writer.hpp"
#include "desktop/native/web/page.hpp"
#include "desktop/scene/check_probe.hpp"
#include "media_harness.hpp"

namespace scene {
namespace {

using testing::MediaBoard;

// Inserts a web object and returns its id. No page window exists yet at this point: the tests draw
// once before they look for a host. The position is in board units and the content gets a fresh id
// on each call.
Id add_page(Board& b, Board::Cx& cx, std::string address, WebSource source, Vec2 at,
            Vec2 size = {320, 240}) {
  return b.insert_object(WebContent{std::move(address), std::move(source), base::Uuid::new_v4()},
                         "网页", size.x, size.y, at, cx);
}

TEST(BoardPages, AFifthPageWaitsUntilOneCloses) {
  MediaBoard f;
  std::vector<Id> ids;
  f.with([&](Board& b, Board::Cx& cx) {
    for (int i = 0; i < 5; ++i) {
      // The pages start at x = 20, 220, 420, 620 and 820 and are 180 wide, so gaps of 20 keep them
      // from overlapping.
      ids.push_back(add_page(b, cx, "https://example.invalid/p" + std::to_string(i), PlainAddress{},
                             {20.0f + 200.0f * static_cast<float>(i), 20}, {180, 140}));
    }
  });
  f.d().draw();
  const Board& b = f.b();
  // Places go in the order of insertion: the first four objects get hosts and the fifth waits
  // without one.
  EXPECT_EQ(b.embedded().page_hosts.size(), 4u);
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(b.embedded().page_hosts.contains(ids[i])) << i;
  EXPECT_FALSE(b.embedded().page_hosts.contains(ids[4]));
  f.with([&](Board& board, Board::Cx& cx) { board.delete_object(ids[1], cx); });
  // Looked at before the next draw, which shows that the deletion itself closed the host. The
  // waiting page takes the free place at the draw that follows.
  EXPECT_FALSE(f.b().embedded().page_hosts.contains(ids[1]));  // closed with its object
  f.d().draw();
  EXPECT_TRUE(f.b().embedded().page_hosts.contains(ids[4]));
  EXPECT_TRUE(f.b().embedded().page_hosts.at(ids[4]).loading);
  EXPECT_EQ(f.b().embedded().page_hosts.size(), 4u);
}

TEST(BoardPages, OrdinaryPagesCloseWhenMinimizedAndNeedTheWholePageInViewToOperate) {
  MediaBoard f;
  Id page;
  f.with([&](Board& b, Board::Cx& cx) {
    page = add_page(b, cx, "https://example.invalid/x", PlainAddress{}, {20, 20});
  });
  f.d().draw();
  ASSERT_TRUE(f.b().embedded().page_hosts.contains(page));
  // An ordinary page loses its host within this call, without a draw. Passing an empty set
  // restores it, but the host is made anew at the next draw.
  f.with([&](Board& b, Board::Cx& cx) { b.media().set_minimized(b, {page}, cx); });
  EXPECT_FALSE(f.b().embedded().page_hosts.contains(page));
  f.with([&](Board& b, Board::Cx& cx) { b.media().set_minimized(b, {}, cx); });
  f.d().draw();
  ASSERT_TRUE(f.b().embedded().page_hosts.contains(page));

  EXPECT_TRUE(f.b().embedded().page_hosts.at(page).visible);
  // A page being dragged is hidden until the drop.
  f.with([&](Board& b, Board::Cx&) {
    b.model.gesture =
        gesture::MoveOne{false, 1, page, make_rect(20, 20, 320, 240), {0, 0}, {1, 1}, {}};
  });
  // The gesture is written straight into the model, so a draw is needed before the host's
  // visibility follows it.
  f.d().draw();
  EXPECT_FALSE(f.b().embedded().page_hosts.at(page).visible);
  f.with([&](Board& b, Board::Cx&) { b.model.gesture = gesture::Idle{}; });
  f.d().draw();
  EXPECT_TRUE(f.b().embedded().page_hosts.at(page).visible);

  f.with([&](Board& b, Board::Cx& cx) { b.media().activate_web_page(b, page, 4, cx); });
  EXPECT_TRUE(f.b().embedded().operating);
  EXPECT_EQ(f.b().model.picked, page);
  // The pen tool ends the operation at the next frame.
  f.with([&](Board& b, Board::Cx&) { b.model.set_tool(Tool::Pen); });
  // Changing the tool does not reach the embedded page by itself; the draw is what ends the
  // operation.
  f.d().draw();
  EXPECT_FALSE(f.b().embedded().operating);
  // Partly outside the board: a notice, no operation.
  f.with([&](Board& b, Board::Cx& cx) {
    b.model.set_tool(Tool::Select);
    // The pick left by the earlier activation is cleared, so the last check can tell that a
    // refused activation picks nothing. With x = -200 and a width of 320 the page spans -200 to
    // 120, partly left of the board's origin.
    b.model.picked.reset();
    b.model.doc.objects.find_mut(page)->frame.position.x = -200;
    b.media().activate_web_page(b, page, 4, cx);
  });
  EXPECT_FALSE(f.b().embedded().operating);
  EXPECT_EQ(f.b().notice, "请先将网页完整移入画布视野，再点击操作网页");
  EXPECT_FALSE(f.b().model.picked);
}

TEST(BoardPages, OccludersAreSentWhenTheyChangeOnly) {
  MediaBoard f;
  Id page;
  f.with([&](Board& b, Board::Cx& cx) {
    page = add_page(b, cx, "https://example.invalid/o", PlainAddress{}, {0, 0}, {512, 384});
    b.model.pan = {0, 0};
  });
  f.d().draw();
  ASSERT_TRUE(f.b().embedded().page_hosts.contains(page));
  // The hash stands for the occluder list last sent to the page. It is kept here because later
  // steps must come back to exactly this value.
  const std::uint64_t empty = f.b().embedded().page_hosts.at(page).occluder_hash;
  EXPECT_EQ(empty, occluder_hash({}));  // the first list, even empty, is sent
  Id above;
  f.with([&](Board& b, Board::Cx& cx) {
    above = b.insert_object(ImageContent{base::Uuid::new_v4()}, "图", 100, 100, Vec2{50, 50}, cx);
  });
  f.d().draw();
  const Board& b = f.b();
  // Works out the page's placement from the same frame, zoom, pan and bounds as the board has, so
  // the expected list can be computed apart from the drawing.
  const PagePlacement p = place_page(b.model.doc.get(page)->frame, b.model.zoom, b.model.pan,
                                     b.bounds, b.embedded().page_hosts.at(page).design_height);
  const Rect af = *b.model.doc.frame(*b.model.doc.get(above));
  // Occluders are given in window coordinates: the board position times the zoom, plus the pan,
  // plus the origin of the board's area. Sizes take the zoom alone.
  const gui::Bounds above_rect{{af.position.x * b.model.zoom + b.model.pan.x + b.bounds.origin.x,
                                af.position.y * b.model.zoom + b.model.pan.y + b.bounds.origin.y},
                               {af.size.x * b.model.zoom, af.size.y * b.model.zoom}};
  // Without this check an empty cut list on both sides would make the hash comparison below pass
  // while proving nothing.
  ASSERT_EQ(page_occluders(p, {above_rect}).size(), 5u);  // the picture does overlap the page
  const std::uint64_t cut = occluder_hash(page_occluders(p, {above_rect}));
  EXPECT_EQ(b.embedded().page_hosts.at(page).occluder_hash, cut);
  // A second draw with nothing changed must leave the hash as it was.
  f.d().draw();
  EXPECT_EQ(f.b().embedded().page_hosts.at(page).occluder_hash, cut);
  // Dragging the object above stops cutting it out.
  f.with([&](Board& board, Board::Cx&) {
    board.model.gesture =
        gesture::MoveOne{false, 1, above, make_rect(50, 50, 100, 100), {0, 0}, {1, 1}, {}};
  });
  f.d().draw();
  // While the picture is dragged it drops out of the list, so the hash returns to that of the
  // empty list although the picture is still in the document.
  EXPECT_EQ(f.b().embedded().page_hosts.at(page).occluder_hash, empty);
  // A text placed on its own lies below every page in drawing order: nothing is cut out.
  f.with([&](Board& board, Board::Cx& cx) {
    // The drag names the picture, so it is ended before that object is deleted.
    board.model.gesture = gesture::Idle{};
    board.delete_object(above, cx);
    board.insert_object(TextContent{"字", 20, 0, false, TextFont::Sans}, "文字", 100, 40,
                        Vec2{60, 60}, cx);
  });
  f.d().draw();
  EXPECT_EQ(f.b().embedded().page_hosts.at(page).occluder_hash, empty);
}

// The script is the other half of the tests below. It connects with {n: 1} and 12 pages, commits
// {n: 2} when told it is the controller, and adds up its turns in the body's dataset, where a test
// can read the sum. The audio element exists so that its volume can be read.
constexpr char kCourseware[] = R"(<!doctype html><meta charset="utf-8"><title>课件</title>
<body style="margin:0;background:#3366cc"><audio id="a"></audio><script>
let n = 1;
pelu.onrole = r => { if (r === 'controller') pelu.commit({n: 2}); };
pelu.connect({state() { return {n}; }, restore(d) { n = d.n; }, pages: 12,
              turn(d) { document.body.dataset.turned = Number(document.body.dataset.turned || 0) + d; }});
</script></body>)";

// A package as the courseware tools make it, unpacked into the local cache.
std::filesystem::path make_package(const std::filesystem::path& root) {
  // Builds the archive, reads it back and unpacks those bytes under their own SHA-256 digest.
  // Failures are reported with EXPECT because ASSERT cannot be used in a function that returns a
  // value. An empty path tells the caller to stop, so callers assert that it is not empty.
  const auto source = root / "source";
  std::filesystem::create_directories(source);
  // The stream is a temporary, so the file is flushed and closed at the end of this statement,
  // before the package is built from it.
  std::ofstream(source / "index.html", std::ios::binary) << kCourseware;
  auto packed = courseware::package::build(source);
  EXPECT_TRUE(packed) << (packed ? "" : packed.error());
  if (!packed) return {};
  std::ifstream in(packed->archive, std::ios::binary);
  // The extra parentheses around the first iterator keep this from being read as a function
  // declaration.
  const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                        std::istreambuf_iterator<char>());
  const std::string digest = base::hex_lower(base::sha256(bytes));
  auto folder =
      courseware::package::unpack(root / "cache", base::Uuid::new_v4().to_string(), digest, bytes);
  EXPECT_TRUE(folder) << (folder ? "" : folder.error());
  return folder ? *folder : std::filesystem::path();
}

// A value of the page's script, waited for on the event loop.
std::optional<QVariant> eval(void* page, const char* script) {
  // The engine answers later, through a callback that runs while the event loop is being waited
  // on. Even a script without a value fills the optional, so nullopt means that no answer came
  // within 20 seconds.
  std::optional<QVariant> result;
  // The handle is untyped here and must come from a page host, whose handle is a
  // native::web::Page.
  static_cast<native::web::Page*>(page)->view()->page()->runJavaScript(
      QString::fromUtf8(script), [&](const QVariant& v) { result = v; });
  if (!QTest::qWaitFor([&] { return result.has_value(); }, 20000)) return std::nullopt;
  return result;
}

// -1 lies outside the range of an audio volume, so a missing answer cannot match an expected one.
double audio_volume(void* page) {
  auto v = eval(page, "document.getElementById('a').volume");
  return v ? v->toDouble() : -1;
}

// Searches from the newest event back and returns null if none has that type. The pointer goes
// into the recorded vector, so it is good only until another event is recorded; fetch it again
// after polling.
template <class T>
const T* last_event(const testing::MediaHeard& h) {
  for (auto it = h.pages.rbegin(); it != h.pages.rend(); ++it) {
    if (const auto* e = std::get_if<T>(&it->event)) return e;
  }
  return nullptr;
}

TEST(BoardPages, ACoursewarePackagesPageTalksToTheBoard) {
  TempFolder temp;
  const auto folder = make_package(temp.path());
  ASSERT_FALSE(folder.empty());
  MediaBoard f;
  Id page;
  f.with([&](Board& b, Board::Cx& cx) {
    page = add_page(b, cx, "index.html", CoursewarePackage{folder.string(), false}, {20, 20});
  });
  f.d().draw();
  ASSERT_TRUE(f.b().embedded().page_hosts.contains(page));
  ASSERT_TRUE(f.poll_until([&] { return last_event<CoursewareConnect>(f.m()) != nullptr; }));
  // This reference points into the recorded events, so it is used up before the next poll can add
  // one and move them.
  const CoursewareConnect& connect = *last_event<CoursewareConnect>(f.m());
  EXPECT_TRUE(connect.was_loading);
  EXPECT_EQ(connect.path, "index.html");
  EXPECT_EQ(connect.data, web::Json({{"n", 1}}));
  EXPECT_EQ(f.m().pages.back().object_id, page);
  EXPECT_FALSE(f.b().embedded().page_hosts.at(page).loading);
  // The count comes from the "pages: 12" the script gave on connecting.
  EXPECT_EQ(f.b().embedded().page_hosts.at(page).turn_pages, 12u);

  // Its pages: turned only with the page's operation grant.
  auto pages = f.b().media().courseware_page_info(page);
  ASSERT_TRUE(pages);
  EXPECT_EQ(pages->page, 1u);
  EXPECT_EQ(pages->count, 12u);
  EXPECT_FALSE(pages->operable);
  f.with([&](Board& b, Board::Cx& cx) {
    // If the refused turn by 5 got through, the page's sum would run 5, 6, 7 and never equal the 2
    // awaited below. The two turns by 1 after the grant make that 2.
    b.media().turn_courseware_page(page, 5);  // no grant: never reaches the page
    b.media().set_interaction_grants({{page, true}}, cx);
    b.media().turn_courseware_page(page, 1);
    b.media().turn_courseware_page(page, 1);
    b.media().set_courseware_page(page, 4, cx);
  });
  EXPECT_TRUE(QTest::qWaitFor(
      [&] {
        // Dataset values are strings, and the fallback to '' covers the time before the first turn
        // arrives. The script is asked again until the sum is there.
        auto turned = eval(f.b().embedded().page_hosts.at(page).handle(),
                           "document.body.dataset.turned || ''");
        return turned && turned->toString() == "2";
      },
      20000));
  // The page number reported by the board is the one set with set_courseware_page, not a sum of
  // the turns.
  EXPECT_EQ(f.b().media().courseware_page_info(page)->page, 4u);
  EXPECT_TRUE(f.b().media().courseware_page_info(page)->operable);
  // The grant is withdrawn before the messages are posted: role and read messages get through
  // without it.
  f.with([&](Board& b, Board::Cx& cx) { b.media().set_interaction_grants({}, cx); });

  // Courseware control's messages reach the page and its answers come back as events.
  bool posted = false;
  f.with([&](Board& b, Board::Cx&) {
    // The role message makes the script commit {n: 2}, and the read is answered with a page state
    // that carries the same id 7. The read is posted only if the role message was accepted.
    posted = b.media().post_courseware_message(
                 page, {{"type", "role"}, {"role", "controller"}, {"offset", 0}}) &&
             b.media().post_courseware_message(page, {{"type", "read"}, {"id", 7}});
  });
  ASSERT_TRUE(posted);
  ASSERT_TRUE(f.poll_until(
      [&] { return last_event<web::Commit>(f.m()) && last_event<web::PageState>(f.m()); }));
  EXPECT_EQ(last_event<web::Commit>(f.m())->data, web::Json({{"n", 2}}));
  EXPECT_EQ(last_event<web::PageState>(f.m())->id, 7u);
  EXPECT_EQ(last_event<web::PageState>(f.m())->path, "index.html");

  // A renderer that dies is counted, the page reloads by itself once and connects again.
  ASSERT_TRUE(f.poll_until([&] { return f.b().embedded().page_hosts.at(page).status.ready; }));
  auto* native_page =
      static_cast<native::web::Page*>(f.b().embedded().page_hosts.at(page).handle());
  const qint64 pid = native_page->view()->page()->renderProcessPid();
  // A pid of 0 would make the kill below hit the process group of this test program, so it must be
  // ruled out first.
  ASSERT_GT(pid, 0);
  // Counted before the kill, so the connect from the first load cannot be taken for the one after
  // the reload.
  const std::size_t events_before = f.m().pages.size();
  ::kill(static_cast<pid_t>(pid), SIGKILL);
  ASSERT_TRUE(
      f.poll_until([&] { return f.b().embedded().page_hosts.at(page).status.crashes == 1; }));
  // The newest event must be a connect that came after the kill; finding just any connect would
  // also match the old one.
  ASSERT_TRUE(f.poll_until([&] {
    return f.m().pages.size() > events_before && last_event<CoursewareConnect>(f.m()) &&
           std::holds_alternative<CoursewareConnect>(f.m().pages.back().event);
  }));
  // The reload put the page back into its loading state, as at the first connect. The crash count
  // staying at 1 shows that the new renderer did not die too.
  EXPECT_TRUE(last_event<CoursewareConnect>(f.m())->was_loading);
  EXPECT_EQ(f.b().embedded().page_hosts.at(page).status.crashes, 1u);
  EXPECT_GT(f.m().embedded, 0);
}

TEST(BoardPages, CoursewareVolumeGrantsAndPointerPresses) {
  TempFolder temp;
  const auto folder = make_package(temp.path());
  ASSERT_FALSE(folder.empty());
  MediaBoard f;
  Id page, other, picture;
  f.with([&](Board& b, Board::Cx& cx) {
    // Two pages from the same package folder let the grants below be checked apart. They span 20
    // to 340 and 400 to 720, and the picture lies lower down, clear of both.
    page = add_page(b, cx, "index.html", CoursewarePackage{folder.string(), false}, {20, 20});
    other = add_page(b, cx, "index.html", CoursewarePackage{folder.string(), false}, {400, 20});
    picture = b.insert_object(ImageContent{base::Uuid::new_v4()}, "图", 60, 60, Vec2{700, 400}, cx);
  });
  f.d().draw();
  ASSERT_TRUE(f.poll_until([&] {
    return !f.b().embedded().page_hosts.at(page).loading &&
           !f.b().embedded().page_hosts.at(other).loading;
  }));
  // The raw handle is kept for the whole test. That works because minimizing a courseware page
  // does not close its host, unlike an ordinary page.
  void* handle = f.b().embedded().page_hosts.at(page).handle();
  EXPECT_DOUBLE_EQ(audio_volume(handle), 1.0);

  // Minimized: hidden and silent; the stored volume comes back on restore.
  f.with([&](Board& b, Board::Cx& cx) { b.media().set_minimized(b, {page}, cx); });
  f.d().draw();
  EXPECT_TRUE(f.b().embedded().page_hosts.contains(page));  // a courseware page keeps its window
  EXPECT_FALSE(f.b().embedded().page_hosts.at(page).visible);
  EXPECT_TRUE(QTest::qWaitFor([&] { return audio_volume(handle) == 0.0; }, 20000));
  // The new volume is stored while the page is minimized, but the page must stay silent until it
  // is restored.
  f.with([&](Board& b, Board::Cx& cx) { b.media().set_page_volume(page, false, 30, cx); });
  EXPECT_TRUE(QTest::qWaitFor([&] { return audio_volume(handle) == 0.0; }, 20000));
  f.with([&](Board& b, Board::Cx& cx) { b.media().set_minimized(b, {}, cx); });
  f.d().draw();
  // The stored 30 reaches the page as 30 / 100 = 0.3. It is compared with a tolerance since 0.3
  // has no exact binary form.
  EXPECT_TRUE(QTest::qWaitFor([&] { return std::fabs(audio_volume(handle) - 0.3) < 1e-6; }, 20000));

  // Grants: an empty map lets no courseware page take input.
  ASSERT_TRUE(f.poll_until([&] { return f.b().embedded().page_hosts.at(page).status.shown; }));
  // No grants have been set so far, and that already means no input even though the page is shown.
  EXPECT_FALSE(f.b().embedded().page_hosts.at(page).status.interactive);
  f.with([&](Board& b, Board::Cx& cx) {
    // A page listed with false is as closed to input as one that is not listed.
    b.media().set_interaction_grants({{page, true}, {other, false}}, cx);
  });
  ASSERT_TRUE(
      f.poll_until([&] { return f.b().embedded().page_hosts.at(page).status.interactive; }));
  EXPECT_FALSE(f.b().embedded().page_hosts.at(other).status.interactive);
  f.with([&](Board& b, Board::Cx& cx) { b.media().set_interaction_grants({}, cx); });
  ASSERT_TRUE(
      f.poll_until([&] { return !f.b().embedded().page_hosts.at(page).status.interactive; }));

  // A press in a page picks it and raises it above the picture; once per poll.
  f.with([&](Board& b, Board::Cx&) { b.model.picked = picture; });
  // Counted first, so that the press made next is told apart from earlier pointer events.
  const int pointers = f.m().pointers;
  // The press is made inside the page by its own script. Waiting for the script's result means the
  // event has been dispatched before polling starts.
  ASSERT_TRUE(eval(handle, "window.dispatchEvent(new PointerEvent('pointerdown')); 1"));
  ASSERT_TRUE(f.poll_until([&] { return f.m().pointers > pointers; }));
  // A further poll must not report the same press again, which is why the count is checked after
  // it.
  f.poll();
  EXPECT_EQ(f.m().pointers, pointers + 1);
  EXPECT_EQ(f.b().model.picked, page);
  // The last object in the document is drawn topmost, so raising the page means moving it behind
  // the picture in this list.
  EXPECT_EQ(f.b().model.doc.objects.back().id, page);
  EXPECT_EQ(f.b().embedded().courseware_pointer_polls, 1u);
}

// A board not drawn in a frame can have its pages parked: they leave the window, so that they
// cover nothing of what is drawn there now, and come back on the board's next draw.
TEST(BoardPages, ParkedPagesLeaveTheWindowUntilTheirBoardDrawsAgain) {
  TempFolder temp;
  const auto folder = make_package(temp.path());
  ASSERT_FALSE(folder.empty());
  MediaBoard f;
  Id page, other;
  f.with([&](Board& b, Board::Cx& cx) {
    page = add_page(b, cx, "index.html", CoursewarePackage{folder.string(), false}, {20, 20});
    other = add_page(b, cx, "index.html", CoursewarePackage{folder.string(), false}, {400, 20});
  });
  // Reads the status as the last poll left it, so a poll has to come between a change and this
  // check.
  const auto shown = [&](const Id& id) { return f.b().embedded().page_hosts.at(id).status.shown; };
  ASSERT_TRUE(f.poll_until([&] { return shown(page) && shown(other); }));

  CheckProbe::park_pages(f.b());
  // poll_until cannot be used here because it also draws, and a draw brings the pages back.
  f.poll();  // reads the status without drawing
  EXPECT_FALSE(shown(page));
  EXPECT_FALSE(shown(other));
  EXPECT_TRUE(f.b().embedded().page_hosts.contains(page));  // parked, not closed

  // Polling with draws is enough to show the pages again; nothing else undoes the parking.
  ASSERT_TRUE(f.poll_until([&] { return shown(page) && shown(other); }));
}

TEST(BoardPages, OnlyCoursewarePagesAreToldTheirVolume) {
  MediaBoard f;
  Id link;
  f.with([&](Board& b, Board::Cx& cx) {
    link = add_page(b, cx, "https://example.invalid/v", PlainAddress{}, {20, 20});
  });
  f.d().draw();
  // Starts as true, so the false expected below has to come from the refused message.
  bool posted = true;
  f.with([&](Board& b, Board::Cx& cx) {
    b.media().set_page_volume(link, true, 30, cx);
    posted = b.media().post_courseware_message(link, {{"type", "read"}, {"id", 1}});
  });
  EXPECT_FALSE(posted);
  EXPECT_FALSE(f.b().embedded().page_hosts.at(link).muted);  // an ordinary page takes no volume
}

}  // namespace
}  // namespace scene

namespace scene {
namespace {

// The page window's cut-out, in the coordinates of the board's window.
QRegion page_mask(const testing::MediaBoard& f, const Id& page) {
  // Qt gives the mask relative to the widget, so it is moved by the widget's position to match
  // on_screen points. A widget without a mask returns an empty region, which would look like a
  // page wholly cut away; the test below therefore first checks that the middle of the page is
  // inside.
  const auto* view =
      static_cast<native::web::Page*>(f.b().embedded().page_hosts.at(page).handle())->view();
  return view->mask().translated(view->geometry().topLeft());
}

// Counts the pixels of the rectangle that lie outside the mask, which is where the board shows
// through the page. The right and bottom edges are excluded, so a box of 300 by 60 is tested at
// 18000 points.
int uncovered(const QRegion& mask, const gui::Bounds& r) {
  int n = 0;
  for (int y = static_cast<int>(r.top()); y < static_cast<int>(r.bottom()); ++y)
    for (int x = static_cast<int>(r.left()); x < static_cast<int>(r.right()); ++x)
      if (!mask.contains(QPoint(x, y))) ++n;
  return n;
}

TEST(BoardPages, InkAndTextOnACoursewarePageAreCutOutOfItsWindowWhereTheyCover) {
  TempFolder temp;
  const auto folder = make_package(temp.path());
  ASSERT_FALSE(folder.empty());
  MediaBoard f;
  Id page;
  f.with([&](Board& b, Board::Cx& cx) {
    page = add_page(b, cx, "index.html", CoursewarePackage{folder.string(), false}, {0, 0},
                    {512, 384});
    b.model.pan = {0, 0};
  });
  ASSERT_TRUE(f.poll_until([&] { return f.b().embedded().page_hosts.at(page).status.shown; }));
  // Half of 512 by 384. The stroke and the text below both stay clear of this height, so the point
  // must remain inside the mask.
  const gui::Point middle = f.on_screen({256, 192});
  EXPECT_TRUE(page_mask(f, page).contains(QPoint(int(middle.x), int(middle.y))));

  // A stroke drawn on the page: its line is cut out, the page beside it is not.
  const Attachment on_page{std::nullopt, page, {512, 384}};
  Id ink, text;
  f.with([&](Board& b, Board::Cx& cx) {
    // The points are relative to the box at (100, 95), so the line runs at y = 95 + 5 = 100 from x
    // = 100 to 400. With a width of 10 it covers y = 95 to 105.
    ink = b.model.doc.insert_object(
        InkContent{make_points({{0, 5}, {300, 5}}), {300, 10}, 0xD02020, 10}, "笔迹",
        make_rect(100, 95, 300, 10), on_page);
    text = b.model.doc.insert_object(TextContent{"批注", 40, 0x2040C0, true, {}}, "文字",
                                     make_rect(100, 250, 300, 60), on_page);
    // The objects went straight into the document, bypassing the board's own insert, so the board
    // has to be told of the change.
    b.objects_changed(cx);
  });
  f.d().draw();
  QRegion mask = page_mask(f, page);
  const gui::Point on_line = f.on_screen({250, 100});
  // Ten units below the stroke's lower edge at y = 105: a cut made much too wide would reach this
  // point.
  const gui::Point beside = f.on_screen({250, 115});
  EXPECT_FALSE(mask.contains(QPoint(int(on_line.x), int(on_line.y))));
  EXPECT_TRUE(mask.contains(QPoint(int(beside.x), int(beside.y))));
  EXPECT_TRUE(mask.contains(QPoint(int(middle.x), int(middle.y))));
  // The text's glyphs, not its box.
  const gui::Bounds text_box{f.on_screen({100, 250}), {300, 60}};
  const int glyphs = uncovered(mask, text_box);
  EXPECT_GT(glyphs, 200);
  // Cutting out the whole box would give all 18000 pixels. The limit of 6000 leaves room for the
  // strokes of the glyphs, and the lower limit of 200 shows that something was cut.
  EXPECT_LT(glyphs, 300 * 60 / 3);

  // Gone with their objects; the list sent again only when it changes.
  const std::uint64_t sent = f.b().embedded().page_hosts.at(page).occluder_hash;
  f.d().draw();
  EXPECT_EQ(f.b().embedded().page_hosts.at(page).occluder_hash, sent);
  f.with([&](Board& b, Board::Cx& cx) {
    b.delete_object(ink, cx);
    b.delete_object(text, cx);
  });
  f.d().draw();
  // The region is a copy taken at an earlier draw, so it has to be fetched again after each
  // change.
  mask = page_mask(f, page);
  EXPECT_TRUE(mask.contains(QPoint(int(on_line.x), int(on_line.y))));
  EXPECT_EQ(uncovered(mask, text_box), 0);

  // Another participant's stroke and text in progress on the page are cut out as they come.
  f.with([&](Board& b, Board::Cx& cx) {
    LiveStrokePreview s;
    s.id = base::Uuid::new_v4();
    s.parent = page;
    s.points = {{100, 100}, {400, 100}};
    // The anchor and the base size are equal, so the points are not scaled: the line lies where
    // the deleted ink was, and the same two probe points can be used again.
    s.anchor = make_rect(0, 0, 512, 384);
    s.base_size = {512, 384};
    s.color = 0xD02020;
    s.width = 10;
    b.live().set_strokes({s}, cx);
    LiveTextPreview t;
    // The same text in the same box as before, attached to the page, but held as a preview instead
    // of being inserted into the document.
    t.object = SceneObject{on_page, "文字", TextContent{"批注", 40, 0x2040C0, true, {}},
                           base::Uuid::new_v4(), make_rect(100, 250, 300, 60)};
    t.author = "老师";
    b.live().set_texts({t}, cx);
  });
  f.d().draw();
  mask = page_mask(f, page);
  EXPECT_FALSE(mask.contains(QPoint(int(on_line.x), int(on_line.y))));
  EXPECT_TRUE(mask.contains(QPoint(int(beside.x), int(beside.y))));
  EXPECT_GT(uncovered(mask, text_box), 200);
}

}  // namespace
}  // namespace scene

namespace scene {
namespace {

// Another board of the same program, in a window of its own.
struct SecondBoard {
  // Shares the first board's application object instead of making another. The window's callback
  // creates the board and also stores it in the member, so the test can reach it directly. The
  // driver needs the window handle and so comes last.
  explicit SecondBoard(gui::App& a) : app(a) {
    gui::WindowOptions o;
    o.size = {900, 700};
    o.title = "second board";
    handle = app.open_window<Board>(o, [&](gui::Window&, gui::App& in) {
      board = in.new_entity<Board>([](Board::Cx& cx) { return Board(cx); });
      return board;
    });
    driver.emplace(app, handle);
  }
  // The media is suspended while the board can still be updated, and the driver goes after that.
  // The application is held by reference, so this object must be destroyed before the board
  // fixture that owns it; declaring it after the fixture ensures that.
  ~SecondBoard() {
    board.update(app, [](Board& b, Board::Cx& cx) { b.media().suspend_media(cx); });
    driver.reset();
  }
  template <class F>
  decltype(auto) with(F&& f) {
    return board.update(app, [&](Board& b, Board::Cx& cx) -> decltype(auto) { return f(b, cx); });
  }
  const Board& b() const { return app.read(board); }
  gui::App& app;
  gui::Entity<Board> board;
  gui::WindowHandle<Board> handle;
  // Optional because it can be built only after the constructor body has opened the window.
  std::optional<gui::TestDriver> driver;
};

TEST(BoardPages, TheFourPageLimitCountsTheBoardsOwnPagesOnly) {
  TempFolder temp;
  const auto folder = make_package(temp.path());
  ASSERT_FALSE(folder.empty());
  MediaBoard f;
  f.with([&](Board& b, Board::Cx& cx) {
    for (int i = 0; i < 4; ++i)
      add_page(b, cx, "index.html", CoursewarePackage{folder.string(), false},
               {20.0f + 200.0f * static_cast<float>(i), 20}, {180, 140});
  });
  f.d().draw();
  ASSERT_EQ(f.b().embedded().page_hosts.size(), 4u);

  // Four pages open on the first board leave the second its own four.
  SecondBoard second(f.app);
  std::vector<Id> pages;
  second.with([&](Board& b, Board::Cx& cx) {
    // The fifth page runs from 20 + 4 * 170 = 700 to 860, less than the window's width of 900.
    for (int i = 0; i < 5; ++i)
      pages.push_back(add_page(b, cx, "index.html", CoursewarePackage{folder.string(), false},
                               {20.0f + 170.0f * static_cast<float>(i), 20}, {160, 120}));
  });
  second.driver->draw();
  EXPECT_EQ(second.b().embedded().page_hosts.size(), 4u);
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(second.b().embedded().page_hosts.contains(pages[i])) << i;
  EXPECT_FALSE(second.b().embedded().page_hosts.contains(pages[4]));
  EXPECT_EQ(f.b().embedded().page_hosts.size(), 4u);

  // Its four pages loaded, the board is ready: the fifth waits for a window to close, shown by
  // its placeholder, and opens once one does.
  auto ready = [&] {
    // The fixture's own poll_until drives the first board alone, so the second is polled and drawn
    // here, for up to 60 seconds.
    return QTest::qWaitFor(
        [&] {
          second.with([](Board& b, Board::Cx& cx) { b.media().poll(b, cx); });
          second.driver->draw();
          return scene::CheckProbe::web_pages_ready(second.b());
        },
        60000);
  };
  EXPECT_TRUE(ready());
  // Readiness does not wait for a page that has no host yet; otherwise the wait above could not
  // end while the limit is reached.
  EXPECT_FALSE(second.b().embedded().page_hosts.contains(pages[4]));
  second.with([&](Board& b, Board::Cx& cx) { b.delete_object(pages[0], cx); });
  // The deletion frees a place, but the waiting page is opened by the draw.
  second.driver->draw();
  EXPECT_TRUE(second.b().embedded().page_hosts.contains(pages[4]));
  // Once it has a host, the page counts towards readiness again until it has loaded, so the board
  // goes from ready back to not ready.
  EXPECT_FALSE(scene::CheckProbe::web_pages_ready(second.b()));  // the fifth has not loaded yet
  EXPECT_TRUE(ready());
  EXPECT_EQ(f.b().embedded().page_hosts.size(), 4u);
}

}  // namespace
}  // namespace scene
