// The classroom's plain rules: the class state record, the status line's choice, the sync text,
// the popover and camera-column rules, the labels, the send sizes, the material windows' places
// and pieces, the icon wiggle, the speaker-test file and the alert beep.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <numbers>

#include "core/control/temp_folder.hpp"
#include "desktop/call_session/media_session.hpp"
#include "desktop/classroom/alert_beep.hpp"
#include "desktop/classroom/materials.hpp"
#include "desktop/classroom/notices.hpp"
#include "desktop/classroom/rows.hpp"
#include "desktop/classroom/rules.hpp"
#include "desktop/classroom/status.hpp"
#include "desktop/workspace/room/room_state.hpp"

namespace classroom {
namespace {

using namespace std::chrono_literals;
using workspace::room::ClassroomRoomState;

// Pins down the classroom's plain rules by calling them directly with made-up inputs, without a
// window or a running class. Most cases are tables whose rows give the facts and the expected
// text, size or choice, and the rows on either side of a limit show where it lies. Texts build on
// each other: sync and call texts are worked out first and then compete for the one status line.
// The file and beep cases touch things outside the process or shared within it, so they use a
// temporary folder and put the former beep entry back.
TEST(RoomStateRecord, EveryFieldCountsAndAbsentQualitiesDifferFromAnEmptyList) {
  ClassroomRoomState a;
  ClassroomRoomState b = a;
  EXPECT_EQ(a, b);
  // One changed count is enough to make two records differ.
  b.own_reward_count = 1;
  EXPECT_NE(a, b);
  b = a;
  // emplace() with no arguments makes a list that is present but empty, which must not equal an
  // absent one.
  b.recording_qualities.emplace();
  EXPECT_NE(a, b);
  b = a;
  b.participants.push_back({"u1", "p1", "学生", 0, false, true, false, false, true});
  EXPECT_NE(a, b);
}

// Without a call text, the own notice comes first, then the sync text, then the board's message. A
// call text covers these, and a board message younger than 5 seconds covers the call text.
TEST(StatusLine, NoticeThenSyncTextThenBoardMessageUnderCallTextsUnderAFreshMessage) {
  // An hour past the clock's zero leaves room to subtract message ages.
  const gui::TimePoint t0{std::chrono::hours(1)};
  struct Case {
    const char* notice;
    std::optional<std::string> sync;
    const char* message;
    // None leaves the message without a time, so it is treated as not fresh.
    std::optional<gui::Duration> message_age;
    std::optional<std::string> call;
    const char* expected;
  };
  // The limit is exclusive: at 4900 ms the message still covers the call text, at exactly 5000 ms
  // it no longer does. With no call text, the own notice then shows again.
  const Case cases[] = {
      {"自己的提示", "课堂已同步", "板上消息", std::nullopt, std::nullopt, "自己的提示"},
      {"", "课堂已同步", "板上消息", std::nullopt, std::nullopt, "课堂已同步"},
      {"", std::nullopt, "板上消息", std::nullopt, std::nullopt, "板上消息"},
      {"自己的提示", std::nullopt, "", std::nullopt, "音视频连接出错（错误码 x）",
       "音视频连接出错（错误码 x）"},
      {"自己的提示", std::nullopt, "板上消息", 4900ms, "音视频连接出错（错误码 x）", "板上消息"},
      {"自己的提示", std::nullopt, "板上消息", 5000ms, "音视频连接出错（错误码 x）",
       "音视频连接出错（错误码 x）"},
      {"自己的提示", std::nullopt, "板上消息", 5000ms, std::nullopt, "自己的提示"},
  };
  for (const Case& c : cases) {
    // The values go in by position, so a new field in the middle of StatusInputs would shift them
    // silently wherever the types still fit.
    StatusInputs in{c.notice, c.sync, c.message, std::nullopt, c.call, t0 + 10s};
    if (c.message_age) in.board_message_at = in.now - *c.message_age;
    EXPECT_EQ(status_text(in), c.expected) << c.expected;
  }
  // The lead ends 5 seconds after the message's own time, whatever the time now. At that very
  // moment there is no end left to wait for, so nullopt comes back.
  StatusInputs fresh{"", std::nullopt, "板上消息", t0, std::nullopt, t0 + 1s};
  EXPECT_EQ(board_message_lead_end(fresh), t0 + 5s);
  fresh.now = t0 + 5s;
  EXPECT_EQ(board_message_lead_end(fresh), std::nullopt);
}

// Later sources replace earlier ones: the call's error, then a failed camera's state, then the
// camera text given in words, then a missing microphone, and last the final text of the record.
TEST(StatusLine, CallTextsReplaceEachOtherInOrder) {
  using base::json::Json;
  using media_diagnostics::CameraHealth;
  struct Case {
    CallNotices call;
    std::optional<std::string> expected;
  };
  // An error may be a string or a number and is printed as it is, but a null error counts as none.
  // A status without an error, such as a bare phase, says nothing.
  const std::vector<Case> cases = {
      {{Json{{"phase", 2}}, CameraHealth::Off, "", ""}, std::nullopt},
      {{Json{{"error", "设备忙"}}, CameraHealth::Off, "", ""}, "音视频连接出错（错误码 设备忙）"},
      {{Json{{"error", -1001}}, CameraHealth::Off, "", ""}, "音视频连接出错（错误码 -1001）"},
      {{Json{{"error", nullptr}}, CameraHealth::Off, "", ""}, std::nullopt},
      // A live camera, or one still starting, says nothing; a failed one replaces the error.
      {{Json{{"error", 1}}, CameraHealth::Live, "", ""}, "音视频连接出错（错误码 1）"},
      {{Json{{"phase", 2}}, CameraHealth::Missing, "", ""},
       "未检测到摄像头 · 请连接摄像头，再点“重试摄像头”"},
      {{Json{{"error", 1}}, CameraHealth::SelectedMissing, "", ""},
       "所选摄像头未连接 · 请重新连接，或点摄像头旁的箭头选择其他设备"},
      {{Json{}, CameraHealth::SelectionFailed, "", ""},
       "无法启用所选摄像头 · 请检查设备占用，或选择其他摄像头"},
      {{Json{}, CameraHealth::NoFrames, "", ""},
       "摄像头没有画面 · 请检查连接、供电或是否被占用，再重试"},
      {{Json{}, CameraHealth::Interrupted, "", ""},
       "摄像头画面已中断 · 请检查摄像头连接，再点“重试摄像头”"},
      {{Json{{"error", 1}}, CameraHealth::Interrupted, "摄像头切换失败", ""}, "摄像头切换失败"},
      {{Json{{"micSelectionMissing", true}}, CameraHealth::Off, "摄像头切换失败", ""},
       "未检测到所选麦克风，请连接设备或在麦克风菜单中重新选择"},
      {{Json{{"micSelectionMissing", true}}, CameraHealth::Missing, "", "共享已结束"},
       "共享已结束"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(call_status_text(c.call), c.expected)
        << c.call.status.dump() << static_cast<int>(c.call.camera);
}

// "课堂已同步" stands only with the live path up and the board in step; a board of one's own has
// no path to wait for, and a failure or a save in progress keeps its own words.
TEST(SyncText, InStepOnlyWhileTheLivePathCarriesTheClass) {
  struct Case {
    const char* sync;
    // As the rows use them, the four flags say that a live class exists, that the viewer teaches
    // it, that the path is up, and that the board is in step.
    LiveLink link;
    const char* expected;
  };
  // The in-step text alone is replaced. With the path down the wording depends on the role, since
  // a teacher's writing goes unseen while a student misses it; with the path up but the board
  // behind, it says that syncing goes on. Without a live class the flags change nothing.
  const Case cases[] = {
      {"课堂已同步", {true, true, true, true}, "课堂已同步"},
      {"课堂已同步",
       {true, true, false, false},
       "实时连接中断 · 你的书写照常保存，学生暂时看不到，正在重连"},
      {"课堂已同步", {true, false, false, false}, "实时连接中断 · 暂时看不到老师的书写，正在重连"},
      {"课堂已同步", {true, false, true, false}, "正在同步课堂…"},
      {"课堂已同步", {false, false, false, false}, "课堂已同步"},
      {"共享课件 · 正在保存", {true, true, false, false}, "共享课件 · 正在保存"},
      {"保存失败 · 请在本课备课中重试",
       {true, true, false, false},
       "保存失败 · 请在本课备课中重试"},
  };
  for (const Case& c : cases) EXPECT_EQ(live_sync_text(c.sync, c.link), c.expected) << c.expected;
}

// A call that failed names its cause in words and what still works beside it.
TEST(StatusLine, AFailedCallSaysItsCauseInWordsAndWhatStillWorks) {
  using base::json::Json;
  const std::string timed_out = "音视频未连接：媒体服务器没有响应，可点“重试连接”";
  // Known codes become a sentence of their own, while other values fall back to the general
  // wording with the code in it.
  EXPECT_EQ(call_error_words(Json("ENTER_TIMEOUT")), timed_out);
  EXPECT_EQ(call_error_words(Json("SDK_MISSING")), "音视频不可用：缺少通话组件");
  EXPECT_EQ(call_error_words(Json(-1001)), "音视频连接出错（错误码 -1001）");
  const auto text = call_status_text({Json{{"phase", 0}, {"error", "ENTER_TIMEOUT"}},
                                      media_diagnostics::CameraHealth::Off, "", ""});
  // The rows below feed this text into the status line, so a wrong one ends the case here.
  ASSERT_EQ(text, timed_out);
  struct Case {
    std::optional<std::string> sync;
    bool failed;
    std::string expected;
  };
  // With the failed flag set, an in-step sync text is swapped for a note that board and chat carry
  // on, while a sync text that reports trouble is appended as it is. Without the flag, or without
  // a sync text, the cause stands alone.
  const Case cases[] = {
      {"课堂已同步", true, timed_out + " · 白板和聊天照常"},
      {"实时连接中断 · 暂时看不到老师的书写，正在重连", true,
       timed_out + " · 实时连接中断 · 暂时看不到老师的书写，正在重连"},
      {"课堂已同步", false, timed_out},
      {std::nullopt, true, timed_out},
  };
  for (const Case& c : cases) {
    StatusInputs in{"", c.sync, "", std::nullopt, text, gui::TimePoint{}, c.failed};
    EXPECT_EQ(status_text(in), c.expected) << c.expected;
  }
}

// One text is chosen from several problems at once: a failed save first, then a save in progress,
// then failed ink, then failed images. The advice at the end depends on the role, so a teacher is
// sent to the lesson's preparation and others to the sync problems button.
TEST(SyncText, AFailedSaveHidesSavingWhichHidesLoadFailures) {
  struct Case {
    SharedBoardState state;
    const char* expected;
  };
  SharedBoardState nothing;
  // The failed text write has to win over the failed image.
  SharedBoardState student_text_and_image;
  student_text_and_image.failed_text_writes = 1;
  student_text_and_image.failed_images = 1;
  // The two failed ink loads must stay unsaid while something is still being saved.
  SharedBoardState teacher_saving;
  teacher_saving.is_teacher = true;
  teacher_saving.unsaved_kinds = {"笔迹"};
  teacher_saving.failed_ink_loads = 2;
  SharedBoardState teacher_image;
  teacher_image.is_teacher = true;
  teacher_image.failed_images = 1;
  // The kind still unsaved would read as saving in progress, but the failed change comes before
  // it.
  SharedBoardState scene_change;
  scene_change.failed_scene_change = true;
  scene_change.unsaved_kinds = {"课件"};
  // One failed ink load outranks three failed images: the kind decides, not the count.
  SharedBoardState ink_load;
  ink_load.failed_ink_loads = 1;
  ink_load.failed_images = 3;
  const Case cases[] = {
      {nothing, "课堂已同步"},
      {student_text_and_image, "保存失败 · 请点左下角「同步问题」重试"},
      {teacher_saving, "共享课件 · 正在保存"},
      {teacher_image, "图片加载失败 · 请在本课备课中重试"},
      {scene_change, "保存失败 · 请点左下角「同步问题」重试"},
      {ink_load, "笔迹加载失败 · 请点左下角「同步问题」重试"},
  };
  for (const Case& c : cases) EXPECT_EQ(sync_problem_text(c.state), c.expected);
}

// A popover closes when the thing it belongs to is gone: its tool, the right to the tray, or the
// list of screens. The import menu and the quality list stay open whatever these facts say.
TEST(PopoverRules, EachClosesOnItsOwnConditionOnly) {
  using P = ClassroomPopover;
  using scene::Tool;
  struct Case {
    P open;
    // The facts are the current tool, the flag that the tray needs, and whether a screen-source
    // list is held.
    PopoverFacts facts;
    P expected;
  };
  const Case cases[] = {
      {P::PenOptions, {Tool::Pen, true, false}, P::PenOptions},
      {P::PenOptions, {Tool::Select, true, false}, P::None},
      {P::EraserOptions, {Tool::Eraser, true, false}, P::EraserOptions},
      {P::EraserOptions, {Tool::Pen, true, false}, P::None},
      {P::PrepTray, {Tool::Select, true, false}, P::PrepTray},
      {P::PrepTray, {Tool::Select, false, false}, P::None},
      {P::ScreenPicker, {Tool::Select, true, true}, P::ScreenPicker},
      {P::ScreenPicker, {Tool::Select, true, false}, P::None},
      {P::Imports, {Tool::Pen, false, false}, P::Imports},
      {P::RecordingQuality, {Tool::Eraser, false, true}, P::RecordingQuality},
      {P::None, {Tool::Pen, false, true}, P::None},
  };
  for (const Case& c : cases)
    EXPECT_EQ(settle_popover(c.open, c.facts), c.expected) << static_cast<int>(c.open);
  // A screen-source list under another popover is dropped; under the picker it is kept.
  EXPECT_TRUE(drops_screen_sources(P::Imports, {Tool::Select, true, true}));
  // With no popover open, a held list has no user left and is dropped too.
  EXPECT_TRUE(drops_screen_sources(P::None, {Tool::Select, true, true}));
  EXPECT_FALSE(drops_screen_sources(P::ScreenPicker, {Tool::Select, true, true}));
  // Without a list there is nothing to drop.
  EXPECT_FALSE(drops_screen_sources(P::None, {Tool::Select, true, false}));
}

// The column takes 236 when there is a lesson or a call phase other than 0, and there are videos
// to list, either unplaced ones or placed ones that are to be shown. It is visible when it has
// that width or when a screen is shown.
TEST(CameraColumn, ReservedWidthAndVisibilityTruthTable) {
  // lesson, phase, all placed, show placed, screen → reserved width, shown
  struct Case {
    ColumnFacts facts;
    float width;
    bool shown;
  };
  // Width and visibility can part ways: in a call with each video placed and a screen on, the
  // width is 0 and the column is still shown, so callers must not take a zero width for hidden.
  const Case cases[] = {
      {{false, 0, false, false, false}, 0, false},   // solo board, no call
      {{false, 0, false, false, true}, 0, true},     // a screen shows anyway
      {{false, 2, false, false, false}, 236, true},  // solo board in a call
      {{false, 2, true, false, false}, 0, false},    // every video placed
      {{false, 2, true, true, false}, 236, true},    // placed ones listed too
      {{false, 2, true, false, true}, 0, true},      // screen over placed videos
      {{false, 1, false, false, false}, 236, true},  // joining
      {{true, 0, false, false, false}, 236, true},   // a lesson outside a call
      {{true, 0, true, false, false}, 0, false},    {{true, 0, true, true, false}, 236, true},
      {{true, 2, true, false, false}, 0, false},    {{true, 2, true, false, true}, 0, true},
      {{true, 2, false, true, false}, 236, true},
  };
  for (const Case& c : cases) {
    const ColumnLayout got = camera_column_layout(c.facts);
    EXPECT_EQ(got.reserved_width, c.width)
        << c.facts.lesson_live << c.facts.phase << c.facts.all_placed << c.facts.show_placed_videos
        << c.facts.screen_visible;
    EXPECT_EQ(got.shown, c.shown) << c.facts.lesson_live << c.facts.phase << c.facts.all_placed
                                  << c.facts.show_placed_videos << c.facts.screen_visible;
  }
}

// Pages count from 0 inside and from 1 in the label, so {1, 2} reads 2–3, and a range of one page
// prints a single number.
TEST(BottomBarLabels, PagesAndZoomInShortestExactForm) {
  EXPECT_EQ(page_label({0, 0}), "1 / 20 页");
  EXPECT_EQ(page_label({1, 2}), "2–3 / 20 页");
  // The zoom is built up by float steps as repeated zooming would do, so rounding noise must not
  // reach the label: three steps of 1.15 make 1.520875, shown as 152.0875%.
  float z = 1;
  z *= 1.15f;
  EXPECT_EQ(zoom_label(z), "115%");
  z *= 1.15f;
  z *= 1.15f;
  EXPECT_EQ(zoom_label(z), "152.0875%");
  // The label takes the fewest digits that still identify the float, so 86.956525 becomes
  // 86.95653.
  EXPECT_EQ(zoom_label(1.0f * 0.86956525f), "86.95653%");
  EXPECT_EQ(zoom_label(1.0f), "100%");
}

// Sizes below 1,048,576 bytes are given in KB and rounded up, so one byte less than that limit
// reads 1024 KB and a single byte reads 1 KB. From the limit on they are given in MB with one
// decimal.
TEST(SendRows, SizesFractionsAndTheProgressLine) {
  EXPECT_EQ(size_text(1'048'575), "1024 KB");
  EXPECT_EQ(size_text(1'048'576), "1.0 MB");
  EXPECT_EQ(size_text(1), "1 KB");
  EXPECT_EQ(size_text(0), "0 KB");
  EXPECT_EQ(size_text(1'572'864), "1.5 MB");
  // 64-bit counts past 4 GiB.
  EXPECT_EQ(size_text(5'368'709'120ULL), "5120.0 MB");
  // A total of 0 gives 0 instead of a division by zero, and a count beyond the total, 3 of 2, is
  // held at 1.
  EXPECT_EQ(send_fraction(0, 0), 0.f);
  EXPECT_EQ(send_fraction(3, 2), 1.f);
  EXPECT_EQ(send_fraction(1, 2), 0.5f);
  // While bytes are missing, the percentage hides the state text. One of two bytes is 50%, yet
  // both sizes read 1 KB because each is rounded up.
  EXPECT_EQ(send_progress_line({"a.pdf", "正在转换", "1", 1, 2, std::nullopt}),
            "已上传 50% · 1 KB / 1 KB");
  // 512,000 of 1,572,864 is 0.3255, rounded to 33%.
  EXPECT_EQ(send_progress_line({"a.pdf", "", "1", 512'000, 1'572'864, std::nullopt}),
            "已上传 33% · 500 KB / 1.5 MB");
  // Once the upload is complete the state text takes over, and an unknown total of 0 shows it as
  // well.
  EXPECT_EQ(send_progress_line({"a.pdf", "正在转换", "1", 2, 2, std::nullopt}), "正在转换");
  EXPECT_EQ(send_progress_line({"a.pdf", "等待", "1", 0, 0, std::nullopt}), "等待");
}

// The tick goes to the row whose height equals the chosen one, even when the window is too small
// for it. Three spaces stand in for the tick in the other rows.
TEST(QualityRows, MarkLabelAndNote) {
  EXPECT_EQ(quality_option_text({"1080p", 1080, true}, 1080), "✓ 1080p");
  EXPECT_EQ(quality_option_text({"4K", 2160, false}, 1080), "   4K（窗口不够大）");
  EXPECT_EQ(quality_option_text({"4K", 2160, false}, 2160), "✓ 4K（窗口不够大）");
}

// Objects are inserted in the order given, and a later one lies above an earlier one. The viewport
// of 1000 by 700 is what the visibility checks below measure against.
scene::SceneModel model_with(std::initializer_list<scene::Rect> frames) {
  scene::SceneModel m;
  m.viewport = {1000, 700};
  int n = 0;
  for (const scene::Rect& f : frames)
    m.doc.insert_object(scene::ImageContent{}, "图" + std::to_string(++n), f, std::nullopt);
  return m;
}

TEST(MaterialWindows, PlacedGrownSkippedAndSplitIntoTheirVisibleArea) {
  scene::SceneModel narrow = model_with({scene::make_rect(100, 100, 50, 40)});
  auto placed = place_material_windows(narrow, {});
  ASSERT_EQ(placed.size(), 1u);
  // The width grows from 50 to 120 and gains 6 on each side, making 132 from x 94. The height is 6
  // + 28 + 40 + 6 = 80, so the top lies 34 above the picture, at 66.
  EXPECT_EQ(placed[0].rect, (gui::Bounds{{94, 66}, {132, 80}}));  // 120 wide, title strip above

  // The three lie past the right edge, above the top and below the bottom. The last one's title
  // strip, 28 high, would begin exactly at 700, and touching the edge does not count as visible.
  scene::SceneModel outside =
      model_with({scene::make_rect(1200, 100, 50, 40), scene::make_rect(100, -300, 50, 40),
                  scene::make_rect(100, 700 + 28, 50, 40)});
  EXPECT_TRUE(place_material_windows(outside, {}).empty());
  scene::SceneModel minimized = model_with({scene::make_rect(100, 100, 300, 200)});
  // The second argument lists the minimized ids, and a listed object gets no window.
  EXPECT_TRUE(place_material_windows(minimized, {minimized.doc.objects[0].id}).empty());

  scene::SceneModel three =
      model_with({scene::make_rect(100, 100, 300, 200), scene::make_rect(250, 150, 300, 200),
                  scene::make_rect(200, 300, 300, 200)});
  placed = place_material_windows(three, {});
  ASSERT_EQ(placed.size(), 3u);
  const auto pieces = split_material_windows(placed);
  // At least one window must really have been cut, or the check below would prove nothing about
  // overlaps.
  EXPECT_TRUE(std::ranges::any_of(pieces, [](const MaterialPiece& p) { return !p.whole; }));
  // Each window's pieces cover exactly what the windows above leave of it.
  for (std::size_t w = 0; w < placed.size(); ++w) {
    for (int y = 0; y < 700; y += 7) {
      for (int x = 0; x < 1000; x += 7) {
        // The windows have whole-number edges here, so points at half a pixel never fall on a
        // border that two pieces share.
        const gui::Point p{x + 0.5f, y + 0.5f};
        const bool in_window = placed[w].rect.contains(p);
        bool covered = false;
        // Windows later in the list lie above, so what they cover is taken away from window w.
        for (std::size_t j = w + 1; j < placed.size(); ++j) covered |= placed[j].rect.contains(p);
        int hits = 0;
        for (const MaterialPiece& piece : pieces)
          if (piece.window == w && piece.part.contains(p)) ++hits;
        // One hit is wanted where the window shows and none elsewhere; two would mean that pieces
        // of one window overlap and are drawn twice there.
        EXPECT_EQ(hits, in_window && !covered ? 1 : 0) << w << " " << x << "," << y;
      }
    }
  }
  EXPECT_EQ(material_window_elements(placed).size(), pieces.size());
}

// Notices come from comparing two sets of grants. The second flag is the microphone, the third the
// camera and the fourth the screen, and the notices follow that order.
TEST(PermitNotices, TableOrderAndOneWiggle) {
  // With unknown earlier grants nothing counts as a change, so the first state received raises no
  // notices.
  EXPECT_TRUE(permit_notices_for(kUnknownGrants, {1, 1, 1, 1}).empty());
  const auto both = permit_notices_for({0, 0, 0, 0}, {0, 1, 1, 0});
  ASSERT_EQ(both.size(), 2u);
  EXPECT_EQ(both[0].text, "老师允许你开麦了");
  EXPECT_EQ(both[1].text, "老师允许你开摄像头了");
  const auto screen_on = permit_notices_for({0, 0, 0, 0}, {0, 0, 0, 1});
  // Taking a grant away gives a notice too, with the same icon and `granted` false.
  const auto screen_off = permit_notices_for({0, 0, 0, 1}, {0, 0, 0, 0});
  EXPECT_EQ(screen_on.at(0).icon, "screen");
  EXPECT_EQ(screen_off.at(0).icon, "screen");
  EXPECT_FALSE(screen_off.at(0).granted);
  EXPECT_NEAR(permit_icon_wiggle(0.25f).scale, 1.3f, 1e-5);
  EXPECT_NEAR(permit_icon_wiggle(0.5f).scale, 1.0f, 1e-5);
  // The ends are compared exactly, since an icon at rest must be at its true size; the middle
  // values need a small tolerance for float sine.
  EXPECT_EQ(permit_icon_wiggle(1).scale, 1.f);
  EXPECT_NEAR(permit_icon_wiggle(1).rotation, 0.f, 1e-6);
  EXPECT_EQ(permit_icon_wiggle(0).scale, 1.f);
  EXPECT_GT(std::abs(permit_icon_wiggle(1.f / 12).rotation), 0.3f);
}

// The file is checked byte by byte: a 44-byte header, two tones of 16,800 samples each, which is
// 0.35 seconds at 48,000 per second, and then 33,600 samples of silence.
TEST(SpeakerTest, TheFileHoldsTheTwoTonesAndSilence) {
  TempFolder folder;
  ::chmod(folder.path().c_str(), 0700);
  const auto path = call_session::write_speaker_test(folder.path());
  ASSERT_TRUE(path);
  EXPECT_EQ(path->filename(), "peluclass-speaker-test.wav");
  std::ifstream in(*path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), {});
  // 67,200 samples of 2 bytes make 134,400, and the header adds 44.
  ASSERT_EQ(bytes.size(), 134'444u);
  const auto u32 = [&](std::size_t at) {
    std::uint32_t v = 0;
    // WAV numbers are little-endian, so the highest byte is taken first and shifted up. The cast
    // to an unsigned byte keeps values from 0x80 up from spreading their sign into the bytes
    // above.
    for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<std::uint8_t>(bytes[at + i]);
    return v;
  };
  const auto u16 = [&](std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<std::uint8_t>(bytes[at]) |
                                      static_cast<std::uint8_t>(bytes[at + 1]) << 8);
  };
  const auto sample = [&](std::size_t n) { return static_cast<std::int16_t>(u16(44 + 2 * n)); };
  EXPECT_EQ(bytes.substr(0, 4), "RIFF");
  // The RIFF size leaves out its own first 8 bytes: 134,444 − 8.
  EXPECT_EQ(u32(4), 134'436u);
  EXPECT_EQ(bytes.substr(8, 8), "WAVEfmt ");
  EXPECT_EQ(u32(16), 16u);
  EXPECT_EQ(u16(20), 1);
  EXPECT_EQ(u16(22), 1);
  EXPECT_EQ(u32(24), 48'000u);
  // Bytes per second: 48,000 samples of 2 bytes on one channel.
  EXPECT_EQ(u32(28), 96'000u);
  EXPECT_EQ(u16(32), 2);
  EXPECT_EQ(u16(34), 16);
  EXPECT_EQ(bytes.substr(36, 4), "data");
  EXPECT_EQ(u32(40), 134'400u);
  // Each tone starts at phase 0 with the full envelope 9000 × e⁰.
  const auto expected = [](double t, double hz) {
    // The cast cuts the fraction off toward zero, which the written samples must match exactly.
    // One sample into the 660 Hz tone the value is about 776.5, so 776 is expected.
    return static_cast<std::int16_t>(9000.0 * std::exp(-6.0 * t) *
                                     std::sin(2 * std::numbers::pi * hz * t));
  };
  // The second tone counts its time from its own start, so its first sample is 0 again and not a
  // continuation of the first tone.
  EXPECT_EQ(sample(16'800), 0);
  EXPECT_EQ(sample(16'801), expected(1.0 / 48'000, 660));
  EXPECT_EQ(sample(16'812), expected(12.0 / 48'000, 660));
  EXPECT_EQ(sample(12), expected(12.0 / 48'000, 880));
  // ASSERT stops at the first wrong sample instead of reporting thousands.
  for (std::size_t n = 33'600; n < 67'200; ++n) ASSERT_EQ(sample(n), 0) << n;
}

// These stand outside the case because the beep entry receives nothing but the kind and has no
// other place to leave its result.
std::atomic<int> sounded{0};
std::atomic<int> last_kind{-1};
void count(int kind) {
  ++sounded;
  last_kind = kind;
}

TEST(AlertBeep, SoundsThroughTheEntryUnlessASelfCheckRuns) {
  // The entry is shared by the whole process, so the former one is kept and put back at the end.
  // The checks in between are EXPECTs, which do not return early and so cannot skip that step.
  const BeepEntry previous = set_beep_entry(&count);
  sounded = 0;
  alert_beep(1, {"peluclass"});
  // The count is read as soon as alert_beep returns, so the entry has to be called before then.
  EXPECT_EQ(sounded, 1);
  EXPECT_EQ(last_kind, 1);
  // An argument that ends in smoke silences the beep, whether it is the last one or has others
  // after it.
  alert_beep(0, {"peluclass", "--classroom-ui-smoke"});
  alert_beep(1, {"peluclass", "--smoke", "x"});
  EXPECT_EQ(sounded, 1);
  alert_beep(0, {"peluclass", "--smoke-log"});  // ends otherwise
  EXPECT_EQ(sounded, 2);
  EXPECT_EQ(last_kind, 0);
  set_beep_entry(previous);
}

}  // namespace
}  // namespace classroom
