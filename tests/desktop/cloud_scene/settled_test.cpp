// The shared board's status record and its settled check over a real board in an offscreen
// window: the record's members in their order, the stored failures that end a run before any
// pending work is looked at, pending work that only answers false, and the board's own part
// (ink in view, drawn PDF pages and videos, web pages).
#include <gtest/gtest.h>

#include <functional>

#include "desktop/check_support/failure.hpp"
#include "desktop/scene/check_probe.hpp"
#include "scene_fixture.hpp"
#include "support/board_probe.hpp"

namespace cloud_scene::testing {
namespace {

using scene::BoardProbe;

// The check's answer, or the sentence it ended the run with.
struct Outcome {
  bool settled = false;
  // Tells a run that was ended from a view that is merely busy, since settled is false in both.
  std::string failure;
};

// Runs the real check and turns a failure that would end the run into a value, so that a test can
// go on and compare its sentence.
Outcome check(SceneFixture& f) {
  return f.with_scene([](CloudScene& s, CloudScene::Cx& cx) {
    const auto answer = check_support::caught([&] { return s.is_settled(cx); });
    return answer ? Outcome{*answer, ""} : Outcome{false, answer.error().sentence};
  });
}

// Puts an object straight into the document, without the shared scene, and returns its id. It does
// not settle, so the caller decides whether a frame is drawn before the next check.
scene::Id add(SceneFixture& f, scene::Content content, scene::Rect frame) {
  return f.with([&](scene::Board& b, scene::Board::Cx& cx) {
    const scene::Id object =
        b.model.doc.insert_object(std::move(content), "对象", frame, std::nullopt);
    // Leaves no object picked, so that a selection plays no part in what the check sees. The board
    // is told of the change after the model is complete.
    b.model.picked.reset();
    b.objects_changed(cx);
    return object;
  });
}

// The ink member of an idle record. It is compared as dumped text, so the order of its keys counts
// as well as their values.
constexpr std::string_view kIdleInk =
    R"({"creates":0,"changes":0,"history":null,"failed":null,"legacy":false,"error":""})";

TEST(BoardStatus, AFreshViewIsIdleInThisOrderAndAPendingReadingAloneShows) {
  SceneFixture f;
  f.settle();
  const std::string idle =
      std::string(R"({"reading":false,"ink":)") + std::string(kIdleInk) +
      R"(,"text":{"active":false,"pending":[],"error":""},"courseware":false,)"
      R"("replica":{"active":false,"failure":false,"desired":0,"playback":0,"minimized":0}})";
  EXPECT_EQ(f.s().status_json().dump(), idle);
  EXPECT_TRUE(check(f).settled);

  // One pending entry is enough to turn "reading" true, and no other member may change with it.
  f.with_scene([](CloudScene& s, CloudScene::Cx&) { s.reading.pending[id(7)] = 1; });
  // The expected record is the idle one with a single value replaced. The key keeps its place, so
  // the dumped texts can still be compared.
  Json busy = Json::parse(idle);
  busy["reading"] = true;
  EXPECT_EQ(f.s().status_json().dump(), busy.dump());

  // Clears the reading first, then puts work into the other parts together, as each part reports
  // to its own member.
  f.with_scene([](CloudScene& s, CloudScene::Cx&) {
    s.reading.pending.clear();
    s.texts.pending[id(8)] = texts::PendingTextSave{};
    s.texts.saving = true;
    s.courseware.controls[id(9)].pending = Json::object();
    s.replica.minimize_requests.emplace_back(id(9), true);
  });
  const Json text = f.s().status_json();
  // The pending texts are listed by object id and not merely counted, while the running save shows
  // as "active".
  EXPECT_EQ(text["text"].dump(),
            R"({"active":true,"pending":[")" + id_text(8) + R"("],"error":""})");
  // The courseware part is one flag for the whole view: a single control with a waiting state
  // turns it on.
  EXPECT_TRUE(text["courseware"].get<bool>());
  // This member is a count of the waiting minimize requests, here one, and not a flag.
  EXPECT_EQ(text["replica"]["minimized"], 1);
}

// --- the stored failures and the pending work, in the check's order

struct SettledCase {
  const char* name;
  // Applied to a view that has already settled, so whatever it stores is the only reason for the
  // check to change its answer.
  std::function<void(CloudScene&)> set;
  std::string failure;  // empty: the check answers false without ending the run
};

class SettledOrder : public ::testing::TestWithParam<SettledCase> {};

TEST_P(SettledOrder, FailuresEndTheRunBeforePendingWorkIsLookedAt) {
  SceneFixture f;
  f.settle();
  // The baseline must be settled, or a false answer below could come from something other than the
  // case's own state.
  ASSERT_TRUE(check(f).settled);
  f.with_scene([&](CloudScene& s, CloudScene::Cx&) { GetParam().set(s); });
  // Checked at once, with no settle() in between, so that no task can finish or clear what the
  // case has just stored.
  const Outcome o = check(f);
  EXPECT_EQ(o.failure, GetParam().failure);
  EXPECT_FALSE(o.settled);
}

// Pending work of every kind that comes before the ink failures, so that a failure found
// behind it shows it was looked at first.
void everything_pending(CloudScene& s) {
  // This placeholder has no failure stored on it, so it counts as pending work and not as a failed
  // insert.
  s.pending_inserts.push_back(PendingInsert::make(id(50), "图片", "上传中"));
  s.texts.saving = true;
  s.reading.busy = true;
  s.loading.busy = true;
}

// Only the id is given and the other members keep their defaults, which is enough where a case
// needs some job to be present.
control::scene_replica::Job job() {
  return control::scene_replica::Job{.id = id(3)};
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SettledOrder,
    ::testing::Values(
        SettledCase{"preparation",
                    [](CloudScene& s) {
                      // All pending work is in place, and yet the preparation's failure must come
                      // out. The reading failure "later" is the decoy: its text would appear if
                      // the two were looked at in the other order.
                      everything_pending(s);
                      s.lesson.preparation_error = "备课读取失败";
                      s.reading.failure = "later";
                    },
                    "备课读取失败"},
        SettledCase{"reading",
                    [](CloudScene& s) {
                      everything_pending(s);
                      // Comes out behind the prefix "PDF view: ", ahead of the text failure that
                      // is stored with it.
                      s.reading.failure = "视野冲突";
                      s.texts.failure = "later";
                    },
                    "PDF view: 视野冲突"},
        SettledCase{"replica",
                    [](CloudScene& s) {
                      everything_pending(s);
                      // The failed job is stored together with its message, and the sentence
                      // carries the message alone.
                      s.replica.failed = std::pair(job(), std::string("版本冲突"));
                    },
                    "scene save failed: 版本冲突"},
        SettledCase{"hydration",
                    [](CloudScene& s) {
                      // Stored in the order 5, 4 but reported as 4, 5, so the sentence follows the
                      // ids and not the order of arrival. Quotation marks inside a message are
                      // escaped.
                      s.load_failures[id(5)] = "下载\"失败\"";
                      s.load_failures[id(4)] = "坏";
                    },
                    "image hydration failed: {" + id_text(4) + ": \"坏\", " + id_text(5) +
                        ": \"下载\\\"失败\\\"\"}"},
        SettledCase{"text",
                    [](CloudScene& s) {
                      everything_pending(s);
                      s.texts.failure = "文字保存失败";
                    },
                    "文字保存失败"},
        SettledCase{"insert",
                    [](CloudScene& s) {
                      // The first insert is merely pending and the second has failed. The check
                      // must look through the whole list for a failure before a pending entry may
                      // answer false.
                      s.pending_inserts.push_back(PendingInsert::make(id(51), "a", ""));
                      s.pending_inserts.push_back(PendingInsert::make(id(52), "b", ""));
                      s.pending_inserts.back().failure = "文件太大";
                    },
                    "local file send failed: 文件太大"},
        SettledCase{"placeholder",
                    [](CloudScene& s) {
                      // A placeholder answers false before the ink is looked at, so the ink
                      // failure stored behind it must not end the run.
                      s.pending_inserts.push_back(PendingInsert::make(id(51), "a", "上传中"));
                      s.ink.failure = "behind the placeholder";
                    },
                    ""},
        SettledCase{"ink save",
                    [](CloudScene& s) {
                      // Fixes the order inside the ink part: the save failure comes before the
                      // load failure, and both come before the running task, which alone would
                      // only answer false.
                      s.ink.failure = "笔迹冲突";
                      s.ink.load_failure = "later";
                      s.ink.active = true;
                    },
                    "ink save: 笔迹冲突"},
        SettledCase{"ink load",
                    [](CloudScene& s) {
                      // With no save failure in front of it the load failure is reported, still
                      // ahead of the running task.
                      s.ink.load_failure = "读不到";
                      s.ink.active = true;
                    },
                    "ink load: 读不到"},
        SettledCase{"ink task", [](CloudScene& s) { s.ink.active = true; }, ""},
        SettledCase{"ink unprojected", [](CloudScene& s) { s.ink.projected.push_back(id(60)); },
                    ""},
        SettledCase{"courseware",
                    [](CloudScene& s) {
                      // The statuses of several controls are gathered into one sentence, here
                      // those of 71 and 72, with quotation marks escaped. The busy loading stored
                      // last is pending work and must not hide them.
                      s.courseware.controls[id(71)].status = "保存失败";
                      s.courseware.controls[id(70)].status = "";
                      s.courseware.controls[id(72)].status = "页面\"崩溃\"";
                      s.loading.busy = true;
                    },
                    "courseware: [\"保存失败\", \"页面\\\"崩溃\\\"\"]"},
        SettledCase{"pending texts",
                    [](CloudScene& s) { s.texts.pending[id(8)] = texts::PendingTextSave{}; }, ""},
        SettledCase{"preparation busy", [](CloudScene& s) { s.lesson.preparation_busy = true; },
                    ""},
        SettledCase{"replica in flight", [](CloudScene& s) { s.replica.in_flight = job(); }, ""},
        SettledCase{"desired",
                    [](CloudScene& s) { s.replica.local_placements[id(3)] = std::nullopt; }, ""},
        SettledCase{"playback", [](CloudScene& s) { s.replica.playback_requests[id(3)] = {}; }, ""},
        SettledCase{"minimize",
                    [](CloudScene& s) { s.replica.minimize_requests.emplace_back(id(3), false); },
                    ""},
        SettledCase{"load", [](CloudScene& s) { s.loading.busy = true; }, ""}),
    [](const ::testing::TestParamInfo<SettledCase>& p) {
      // GoogleTest takes only letters, digits and underscores in these names, so "ink save"
      // becomes "ink_save". Two cases must not end up with the same name.
      std::string n = p.param.name;
      std::ranges::replace(n, ' ', '_');
      return n;
    });

// --- the board's part

TEST(BoardSettled, LoadedMaterialsSettleAndAnUnloadedOneDoesNot) {
  SceneFixture f;
  // Lets the scripted loader answer each request with a picture; without it, or a queued result,
  // each load would fail.
  f.script->pictures = true;
  f.apply(handle(), true, student(),
          snapshot("1", Json::array({material(1, placement(10, 10, 100, 80)),
                                     material(2, placement(150, 10, 100, 80))})));
  f.settle();
  ASSERT_EQ(f.b().model.doc.objects.size(), 2u);
  EXPECT_TRUE(check(f).settled);
  // The picture is keyed by asset version, and material 2 shows version 100 + 2. The check follows
  // at once, before a new load could bring the picture back.
  f.with_scene([](CloudScene& s, CloudScene::Cx&) { s.images.erase(id(102)); });
  EXPECT_FALSE(check(f).settled);
}

TEST(BoardSettled, OnlyUnreadyInkInViewHoldsTheCheckAndNotDuringAGesture) {
  SceneFixture f;
  const scene::InkContent stroke{scene::make_points({{0, 0}, {20, 20}}), {20, 20}, 0x204080, 3};
  // Far outside the window. The stroke stays undrawn even after settle(), and the check must still
  // pass, or a large board could never settle.
  const scene::Id outside = add(f, stroke, scene::make_rect(-5000, -5000, 20, 20));
  f.settle();
  EXPECT_FALSE(scene::CheckProbe::ink_object_ready(f.b(), outside));
  EXPECT_TRUE(check(f).settled);

  // The same stroke within view does get drawn, which gives the drawn state that the next step
  // takes away.
  const scene::Id inside = add(f, stroke, scene::make_rect(100, 100, 20, 20));
  f.settle();
  ASSERT_TRUE(scene::CheckProbe::ink_object_ready(f.b(), inside));
  EXPECT_TRUE(check(f).settled);
  // Removes the stroke's tessellation, its mesh and the list of tiled ids together, so that no
  // remaining drawing can make it count as ready.
  f.with([&](scene::Board& b, scene::Board::Cx&) {
    b.ink_cache().tessellations.erase(inside);
    b.ink_cache().meshes.erase(inside);
    b.ink_cache().tiled_ids = {};
  });
  ASSERT_FALSE(scene::CheckProbe::ink_object_ready(f.b(), inside));
  EXPECT_FALSE(check(f).settled);
  // Nothing is redrawn here: the stroke is still undrawn, and the gesture alone changes the answer
  // from false to true.
  f.with([](scene::Board& b, scene::Board::Cx&) { b.model.gesture = scene::gesture::SelectBox{}; });
  EXPECT_TRUE(check(f).settled);
}

// A board whose every stroke is drawn answers from its remembered reading, which still sees a
// stroke in view lose its tessellation, or a new stroke that is not yet drawn.
TEST(BoardSettled, AnAllDrawnBoardAnswersAtOnceAndStillSeesAStrokeLoseItsDrawing) {
  SceneFixture f;
  const scene::InkContent stroke{scene::make_points({{0, 0}, {20, 20}}), {20, 20}, 0x204080, 3};
  add(f, stroke, scene::make_rect(100, 100, 20, 20));
  const scene::Id second = add(f, stroke, scene::make_rect(160, 100, 20, 20));
  f.settle();
  // The shortcut under test applies when all strokes are drawn, so this state has to be reached
  // before the remembered answer can mean anything.
  ASSERT_TRUE(scene::CheckProbe::all_ink_ready(f.b()));
  EXPECT_TRUE(check(f).settled);
  EXPECT_TRUE(check(f).settled);  // unchanged: the remembered answer

  // Changes the cache behind the document's back: no object is added or altered, so a memory that
  // watched the document alone would miss it.
  f.with([&](scene::Board& b, scene::Board::Cx&) {
    b.ink_cache().tessellations.erase(second);
    b.ink_cache().meshes.erase(second);
    b.ink_cache().tiled_ids = {};
  });
  EXPECT_FALSE(scene::CheckProbe::all_ink_ready(f.b()));
  EXPECT_FALSE(check(f).settled);
  f.settle();  // drawn again
  EXPECT_TRUE(check(f).settled);

  // A stroke that arrives is not drawn until the next frame.
  add(f, stroke, scene::make_rect(220, 100, 20, 20));
  // The two older strokes are still drawn; the new one by itself must undo the remembered answer
  // until a frame has drawn it.
  EXPECT_FALSE(check(f).settled);
  f.settle();
  EXPECT_TRUE(check(f).settled);
}

TEST(BoardSettled, AShownPdfPageNeedsItsImageAndAShownVideoItsPlayer) {
  SceneFixture f;
  const scene::Id document = scene::Id::new_v4();
  // One page of 600 by 800, shown as page 0 in a frame of half that size.
  const scene::Id pdf = add(f,
                            scene::PdfContent{std::make_shared<const std::vector<scene::Vec2>>(
                                                  std::vector<scene::Vec2>{{600, 800}}),
                                              document, 0},
                            scene::make_rect(100, 100, 300, 400));
  f.settle();
  // No image for the page has been supplied, so settling the fixture does not help.
  EXPECT_FALSE(check(f).settled);
  // The image is put in by hand under the document's id and the page number, the key under which
  // the board looks for it. The object's own id would not be found.
  f.with([&](scene::Board& b, scene::Board::Cx&) {
    BoardProbe::pages(b).page_images[scene::PageKey{document, 0}] =
        scene::PageImage{picture(6, 8), 192};
  });
  EXPECT_TRUE(check(f).settled);
  // The page stays 0 and its image is present, so the moved view is what makes the check answer
  // false. notify() asks for the frame that settle() then draws.
  f.with([&](scene::Board& b, scene::Board::Cx& cx) {
    b.model.doc.set_pdf_page(pdf, 0);
    b.model.pan = {3, 0};  // a view the board has not drawn yet
    cx.notify();
  });
  EXPECT_FALSE(check(f).settled);
  f.settle();
  EXPECT_TRUE(check(f).settled);

  const scene::Id video =
      add(f, scene::VideoContent{scene::Id::new_v4()}, scene::make_rect(500, 100, 160, 90));
  f.settle();
  ASSERT_FALSE(f.b().embedded().videos.contains(video));
  EXPECT_FALSE(check(f).settled);
  // Indexing the map creates a default player record. Its presence is what the check asks for;
  // nothing has to play.
  f.with([&](scene::Board& b, scene::Board::Cx&) { BoardProbe::media(b).videos[video]; });
  EXPECT_TRUE(check(f).settled);
}

// A shown courseware instance: listed, with a package entry, its page window ready, connected
// and showing the shared hash.
void show_courseware(SceneFixture& f, Json shared) {
  // Three records have to agree: the listing ties object 80 to source 180, the source's web page
  // carries the package, and the control and the page window are stored under the object's id.
  f.with_scene([&](CloudScene& s, CloudScene::Cx&) {
    s.listed_objects.push_back(ListedObject{.id = id(80), .source_id = id(180), .title = "课件"});
    s.web_pages[id(180)] =
        scene::SharedWebSource{"index.html", scene::CoursewarePackage{"/tmp/package", false}};
    CoursewareControl& c = s.courseware.controls[id(80)];
    // Starts with the shown hash equal to the shared one, which is the state of rest. If the
    // shared hash is not text, no hash counts as shown. This reads the record before it is moved
    // away below.
    if (shared.contains("hash") && shared["hash"].is_string())
      c.applied_hash = shared["hash"].get<std::string>();
    c.connected = true;
    c.record = std::move(shared);
  });
  f.with([](scene::Board& b, scene::Board::Cx&) {
    // Stored under object 80 and not source 180. Marked ready by hand, so that no real page has to
    // load.
    BoardProbe::media(b).page_hosts[id(80)].status.ready = true;
  });
}

TEST(BoardSettled, AShownCoursewareNeedsASavedRevisionFromOneAndNoSaveUnderway) {
  struct Revision {
    Json value;
    bool settled;
  };
  // A revision is text holding a whole number from 1 to 18446744073709551615, the largest that 64
  // bits hold, with a leading plus allowed. One more than that, zero, a negative number, a lone
  // sign, a trailing letter, the bare number 7 and null are all refused.
  for (const Revision& r : {Revision{"+7", true}, Revision{"18446744073709551615", true},
                            Revision{"0", false}, Revision{"-1", false}, Revision{"+", false},
                            Revision{"", false}, Revision{"18446744073709551616", false},
                            Revision{"7a", false}, Revision{7, false}, Revision{nullptr, false}}) {
    SceneFixture f;
    f.settle();
    show_courseware(f, Json{{"revision", r.value}, {"hash", "h1"}});
    EXPECT_EQ(check(f).settled, r.settled) << r.value.dump();
  }
  // A record without a hash also rests, as long as none is shown. The save flag is then the only
  // change.
  SceneFixture f;
  f.settle();
  show_courseware(f, Json{{"revision", "3"}});
  ASSERT_TRUE(check(f).settled);
  f.with_scene([](CloudScene& s, CloudScene::Cx&) { s.courseware.controls[id(80)].saving = true; });
  EXPECT_FALSE(check(f).settled);
  // With a plain address the source is no longer a courseware package. The control and its record
  // stay in place and must no longer be asked about.
  f.with_scene([](CloudScene& s, CloudScene::Cx&) {
    s.courseware.controls[id(80)].saving = false;
    s.web_pages[id(180)].entry = scene::PlainAddress{};  // no longer a shown courseware
  });
  f.with([](scene::Board& b, scene::Board::Cx&) { BoardProbe::media(b).page_hosts.clear(); });
  EXPECT_TRUE(check(f).settled);
}

TEST(BoardSettled, AShownCoursewareRestsOnlyConnectedWithNothingOutgoingAndTheSharedHashShown) {
  struct Case {
    const char* what;
    Json shared;
    std::function<void(CoursewareControl&)> change;
    bool settled;
  };
  const Json hashed{{"revision", "4"}, {"hash", "h4"}};
  // The hash here is the number 4 and not text, so it is treated as absent: the page rests with
  // nothing shown, and showing "4" does not match it.
  const Json unhashed{{"revision", "4"}, {"hash", 4}};
  const Case cases[] = {
      {"at rest", hashed, [](CoursewareControl&) {}, true},
      {"page not connected", hashed, [](CoursewareControl& c) { c.connected = false; }, false},
      {"a state waiting", hashed, [](CoursewareControl& c) { c.pending = Json::object(); }, false},
      {"a state sent", hashed, [](CoursewareControl& c) { c.saved_hash = "h5"; }, false},
      {"another hash shown", hashed, [](CoursewareControl& c) { c.applied_hash = "h3"; }, false},
      {"nothing shown yet", hashed, [](CoursewareControl& c) { c.applied_hash.reset(); }, false},
      {"no hash text, nothing shown", unhashed, [](CoursewareControl&) {}, true},
      {"no hash text, a hash shown", unhashed, [](CoursewareControl& c) { c.applied_hash = "4"; },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SceneFixture f;
    f.settle();
    show_courseware(f, c.shared);
    // Applied after the state of rest is set up, so each case differs from it in one member.
    f.with_scene([&](CloudScene& s, CloudScene::Cx&) { c.change(s.courseware.controls[id(80)]); });
    EXPECT_EQ(check(f).settled, c.settled);
  }
}

// --- the board's web pages

TEST(WebPagesReady, EveryHostedPageReadyWithoutErrorAndCaptured) {
  SceneFixture f;
  EXPECT_TRUE(scene::CheckProbe::web_pages_ready(f.b()));  // no objects
  // The record of a page window is made before its object, so that no real page opens.
  const auto web = [&](int n, scene::WebSource source, bool minimized) {
    f.with([&](scene::Board& b, scene::Board::Cx& cx) {
      // A minimized page gets no window record here, while any other gets one that is not ready
      // yet; the loop below then sets its state.
      if (minimized)
        b.minimized.push_back(id(n));
      else
        BoardProbe::media(b).page_hosts[id(n)].status.ready = false;
      b.model.doc.add_object(scene::SceneObject{
          .title = "网页",
          .content = scene::WebContent{"https://example.invalid/", source, id(100 + n)},
          .id = id(n),
          .frame = scene::make_rect(100, 100, 400, 300)});
      b.objects_changed(cx);
    });
    return id(n);
  };
  web(1, scene::PlainAddress{}, true);
  EXPECT_TRUE(scene::CheckProbe::web_pages_ready(f.b()));  // a minimized plain page keeps no window
  const scene::Id page = web(2, scene::HostedCourseware{}, false);
  struct HostCase {
    const char* name;
    bool ready;
    std::string error;
    bool captured;
    bool answer;
  };
  // Each of the first three rows lacks one requirement and meets the other two, so none of them
  // can be dropped from the check unnoticed.
  for (const HostCase& c :
       {HostCase{"not ready", false, "", true, false},
        HostCase{"error", true, "加载失败", true, false},
        HostCase{"no picture", true, "", false, false}, HostCase{"ready", true, "", true, true}}) {
    f.with([&](scene::Board& b, scene::Board::Cx&) {
      scene::WebPageHost& host = BoardProbe::media(b).page_hosts[page];
      host.status.ready = c.ready;
      host.status.error = c.error;
      host.snapshot = c.captured ? picture(4, 4) : gui::Image();
    });
    EXPECT_EQ(scene::CheckProbe::web_pages_ready(f.b()), c.answer) << c.name;
  }
  // A minimized courseware keeps its window, so it is looked at; without its window record it
  // is not ready (put back in the same turn, before a frame could open a real page).
  f.with([&](scene::Board& b, scene::Board::Cx&) {
    // Relies on the last row of the loop, which left the window ready, free of error and captured.
    b.minimized.push_back(page);
    EXPECT_TRUE(scene::CheckProbe::web_pages_ready(b));
    auto& hosts = BoardProbe::media(b).page_hosts;
    // extract() takes the record out whole, so that it can go back unchanged.
    auto kept = hosts.extract(page);
    EXPECT_FALSE(scene::CheckProbe::web_pages_ready(b));
    hosts.insert(std::move(kept));
  });
}

}  // namespace
}  // namespace cloud_scene::testing
