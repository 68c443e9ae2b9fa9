// The page protocol's pure parts: volume texts, the courseware message table, status reading,
// cutting third-party texts, page placement and occluders, and the video status record.
#include <gtest/gtest.h>

#include <string>

#include "core/base/utf8.hpp"
#include "core/courseware/state.hpp"
#include "desktop/scene/board_media.hpp"
#include "desktop/scene/video/player.hpp"
#include "desktop/scene/web/page_protocol.hpp"

namespace scene {
namespace {

TEST(VolumeMessage, SinglePrecisionWrittenAsItsDouble) {
  struct Case {
    bool muted;
    std::uint8_t percent;
    const char* text;
  };
  for (const Case& c : {Case{false, 30, R"({"type":"volume","volume":0.30000001192092896})"},
                        Case{false, 40, R"({"type":"volume","volume":0.4000000059604645})"},
                        Case{false, 50, R"({"type":"volume","volume":0.5})"},
                        Case{false, 100, R"({"type":"volume","volume":1.0})"},
                        Case{true, 100, R"({"type":"volume","volume":0.0})"}}) {
    EXPECT_EQ(web::volume_message(c.muted, c.percent).dump(), c.text) << int(c.percent);
  }
}

TEST(CutCodePoints, NeverSplitsACharacterAndRepairsBadBytes) {
  std::string chinese;
  for (int i = 0; i < 300; ++i) chinese += "课";
  const std::string cut = web::cut_code_points(chinese, 200);
  EXPECT_EQ(cut.size(), 600u);  // 200 three-byte characters, not 200 bytes
  EXPECT_TRUE(base::utf8::is_valid(cut));
  EXPECT_EQ(web::cut_code_points("ab\xff"
                                 "c",
                                 3),
            "ab\xEF\xBF\xBD");
  EXPECT_EQ(web::cut_code_points("short", 200), "short");
}

web::PageOrigin package_origin() {
  return {web_address::SourceKind::Package, "index.html", {}};
}

TEST(PageMessages, Table) {
  const web::PageOrigin origin = package_origin();
  auto read = [&](const std::string& text) { return web::read_page_message(text, origin); };

  // connect: turn pages only with turn true and a non-negative integer count
  struct Turn {
    const char* text;
    std::uint64_t pages;
  };
  for (const Turn& t : {Turn{R"({"type":"connect","turn":true,"pages":12})", 12},
                        Turn{R"({"type":"connect","turn":false,"pages":12})", 0},
                        Turn{R"({"type":"connect","turn":true,"pages":-1})", 0},
                        Turn{R"({"type":"connect","turn":true,"pages":2.5})", 0},
                        Turn{R"({"type":"connect","turn":"yes","pages":3})", 0}}) {
    auto m = read(t.text);
    ASSERT_TRUE(m && std::holds_alternative<web::Connect>(*m)) << t.text;
    EXPECT_EQ(std::get<web::Connect>(*m).turn_pages, t.pages) << t.text;
  }
  auto c = read(R"({"type":"connect","href":"pelu-courseware://pkg/","data":{"a":1}})");
  ASSERT_TRUE(c);
  EXPECT_EQ(std::get<web::Connect>(*c).path, "index.html");
  EXPECT_EQ(std::get<web::Connect>(*c).data, web::Json({{"a", 1}}));
  auto q = read(R"({"type":"connect","href":"pelu-courseware://pkg/p/2.html?x=1#y","data":7})");
  EXPECT_EQ(std::get<web::Connect>(*q).path, "p/2.html");
  EXPECT_FALSE(std::get<web::Connect>(*q).data);
  auto outside = read(R"({"type":"connect","href":"https://evil.example/index.html"})");
  ASSERT_TRUE(outside);
  EXPECT_FALSE(std::get<web::Connect>(*outside).path);

  // A state nested past the bound is cut while it is read, one level deeper than a state may
  // go; one the state check allows is read whole.
  auto nested = [](int levels) {
    return std::string(R"({"type":"connect","href":"pelu-courseware://pkg/","data":{"a":)") +
           std::string(levels, '[') + std::string(levels, ']') + "}}";
  };
  auto checked = [&](int levels) {
    auto m = read(nested(levels));
    EXPECT_TRUE(m && std::holds_alternative<web::Connect>(*m)) << levels;
    const auto& data = std::get<web::Connect>(*m).data;
    EXPECT_TRUE(data.has_value()) << levels;
    return courseware::check_state(web::Json{{"path", "index.html"}, {"data", *data}});
  };
  EXPECT_EQ(checked(24), std::nullopt);
  for (int levels : {25, 1000, 100000}) EXPECT_EQ(checked(levels), "课件状态层级过深") << levels;

  // state: the id must be a non-negative integer
  EXPECT_FALSE(read(R"({"type":"state","id":"7"})"));
  EXPECT_FALSE(read(R"({"type":"state","id":-1})"));
  EXPECT_FALSE(read(R"({"type":"state"})"));
  auto s = read(R"({"type":"state","id":7,"data":null})");
  ASSERT_TRUE(s);
  EXPECT_EQ(std::get<web::PageState>(*s).id, 7u);
  EXPECT_FALSE(std::get<web::PageState>(*s).data);

  // commit and record need an object
  auto commit = read(R"({"type":"commit","data":{"v":2}})");
  ASSERT_TRUE(commit && std::holds_alternative<web::Commit>(*commit));
  auto bad_commit = read(R"({"type":"commit","data":[1]})");
  ASSERT_TRUE(bad_commit && std::holds_alternative<web::Error>(*bad_commit));
  EXPECT_EQ(std::get<web::Error>(*bad_commit).message, "课件提交的状态无效");
  EXPECT_TRUE(read(R"({"type":"record","data":{"k":1}})"));
  EXPECT_FALSE(read(R"({"type":"record","data":"x"})"));

  // error texts
  auto no_text = read(R"({"type":"error","message":5})");
  EXPECT_EQ(std::get<web::Error>(*no_text).message, "课件出错");
  const std::string long_text(300, 'x');
  auto cut = read(R"({"type":"error","message":")" + long_text + "\"}");
  EXPECT_EQ(std::get<web::Error>(*cut).message, std::string(200, 'x'));

  // the rest
  EXPECT_TRUE(read(R"({"type":"pointer"})") &&
              std::holds_alternative<web::Pointer>(*read(R"({"type":"pointer"})")));
  for (const char* dropped : {"not json", "[]", R"({"type":1})", R"({"type":"volume"})", R"({})"}) {
    EXPECT_FALSE(read(dropped)) << dropped;
  }
}

TEST(PageStatus, ReadingRules) {
  auto s = web::parse_status(R"({"ready":true,"frames":3,"crashes":1,"title":"t","extra":9})");
  ASSERT_TRUE(s);
  EXPECT_TRUE(s->ready);
  EXPECT_EQ(s->frames, 3u);
  EXPECT_EQ(s->crashes, 1u);
  EXPECT_EQ(s->title, "t");
  auto a = web::parse_status(R"([true,false,true,4])");
  ASSERT_TRUE(a);
  EXPECT_TRUE(a->ready && a->shown);
  EXPECT_EQ(a->frames, 4u);
  EXPECT_TRUE(web::parse_status("{}"));
  EXPECT_FALSE(web::parse_status(R"({"ready":true,"ready":false})"));
  EXPECT_FALSE(web::parse_status(R"({"frames":"3"})"));
  EXPECT_FALSE(web::parse_status("garbage"));
}

// A status that fails to parse keeps the previous one: the crash count must not drop to 0 and
// then rise again, which would reload a running courseware page twice.
TEST(PageStatus, AFailedReadKeepsThePreviousStatus) {
  native::WebStatus previous;
  previous.ready = true;
  previous.crashes = 2;
  previous.frames = 10;
  const native::WebStatus kept = web::next_status("{\"ready\":tr", previous);
  EXPECT_EQ(kept, previous);
  const native::WebStatus next =
      web::next_status(R"({"ready":true,"crashes":2,"frames":11})", previous);
  EXPECT_EQ(next.crashes, 2u);
  EXPECT_EQ(next.frames, 11u);
}

TEST(PagePlacement, LetterboxAndClip) {
  const gui::Bounds board{{100, 50}, {1000, 700}};
  // A wide object: the page is fitted by height and centred across.
  PagePlacement p = place_page(make_rect(0, 0, 800, 300), 1.0f, {0, 0}, board, 768);
  EXPECT_FLOAT_EQ(p.scale, 300.0f / 768.0f);
  EXPECT_FLOAT_EQ(p.page.size.width, 1024 * p.scale);
  EXPECT_FLOAT_EQ(p.page.origin.x, 100 + (800 - 1024 * p.scale) / 2);
  EXPECT_FLOAT_EQ(p.page.origin.y, 50);
  EXPECT_TRUE(p.whole_inside(board));
  // A tall object: fitted by width; zoom and pan apply.
  p = place_page(make_rect(10, 10, 200, 400), 2.0f, {5, -5}, board, 1000);
  EXPECT_FLOAT_EQ(p.screen.origin.x, 10 * 2 + 5 + 100);
  EXPECT_FLOAT_EQ(p.scale, 400.0f / 1024.0f);
  EXPECT_FLOAT_EQ(p.page.size.height, 1000 * p.scale);
  // Partly right of the board: the clip ends at the board's edge.
  p = place_page(make_rect(900, 0, 300, 200), 1.0f, {0, 0}, board, 768);
  EXPECT_FLOAT_EQ(p.clip.origin.x, 1000);
  EXPECT_FLOAT_EQ(p.clip.size.width, 100);
  EXPECT_FALSE(p.whole_inside(board));
  // One pixel on screen is hidden, one and a half shows.
  EXPECT_FALSE(place_page(make_rect(999, 0, 300, 200), 1.0f, {0, 0}, board, 768).on_screen());
  EXPECT_TRUE(place_page(make_rect(998.5f, 0, 300, 200), 1.0f, {0, 0}, board, 768).on_screen());
  // A zero-sized object gives scale 0, never a negative or NaN one.
  EXPECT_EQ(place_page(make_rect(0, 0, 0, 0), 1.0f, {0, 0}, board, 768).scale, 0.0f);
}

TEST(PagePlacement, OccludersInPagePixelsWidenedByOne) {
  const gui::Bounds board{{0, 0}, {2048, 2048}};
  const PagePlacement p = place_page(make_rect(0, 0, 512, 384), 1.0f, {0, 0}, board, 768);
  ASSERT_FLOAT_EQ(p.scale, 0.5f);
  const std::vector<float> out =
      page_occluders(p, {gui::Bounds{{100, 50}, {20, 10}},        // overlaps
                         gui::Bounds{{512, 0}, {10, 10}},         // touches the right edge only
                         gui::Bounds{{-10, -10}, {10.5f, 20}}});  // overlaps by half a pixel
  ASSERT_EQ(out.size(), 10u);
  const std::vector<float> first(out.begin(), out.begin() + 5);
  EXPECT_EQ(first, (std::vector<float>{0, 199, 99, 42, 22}));
  EXPECT_FLOAT_EQ(out[6], -21);
  EXPECT_NE(occluder_hash({}), 0u);
  EXPECT_NE(occluder_hash(out), occluder_hash(first));
  EXPECT_EQ(occluder_hash(out), occluder_hash(std::vector<float>(out)));
}

TEST(VideoStatusText, MapsKeysAndRefusesBadText) {
  const auto s = video::status_from_text(
      R"({"ready":true,"playing":true,"position":2.5,"duration":null,"width":640,"height":360,"x":1})");
  EXPECT_TRUE(s.ready && s.playing);
  EXPECT_DOUBLE_EQ(s.position, 2.5);
  EXPECT_DOUBLE_EQ(s.duration, 0);
  EXPECT_EQ(s.width, 640u);
  for (const char* bad : {"not json", R"({"ready":"yes"})", R"({"width":-1})"}) {
    const auto b = video::status_from_text(bad);
    EXPECT_FALSE(b.ready) << bad;
    EXPECT_EQ(b.error, "播放器状态无效") << bad;
  }
  const auto empty = video::status_from_text("{}");
  EXPECT_FALSE(empty.ready);
  EXPECT_TRUE(empty.error.empty());
}

TEST(VideoPosition, CarriedInTheObjectsContent) {
  VideoContent v{};
  EXPECT_EQ(video_position(v), 0);
  set_video_position(v, 12.25);
  EXPECT_DOUBLE_EQ(video_position(v), 12.25);
  set_video_position(v, -3);
  EXPECT_EQ(v.extra, 0u);
}

}  // namespace
}  // namespace scene
