// What the room checks read of a board: whether a window is shown minimised (the one hidden id,
// nothing of it left on the board, its video stopped and its page hidden and muted when asked),
// the texts in id order, and the page window's hidden-and-silent answer.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "core/scene/document.hpp"
#include "desktop/room_checks/minimize_check.hpp"
#include "desktop/room_checks/text_check.hpp"
#include "desktop/scene/embedded/page_quiet.hpp"

namespace {

using room_checks::BoardMedia;
using room_checks::BoardTextItem;
using room_checks::MinimizeTarget;
using scene::Id;
using scene::SceneObject;

Id id_of(std::uint8_t first, std::uint8_t last = 0) {
  Id id;
  id.bytes[0] = first;
  id.bytes[15] = last;
  return id;
}

SceneObject object(Id id, scene::Content content, scene::Rect frame = {{10, 20}, {300, 200}}) {
  SceneObject o;
  o.id = id;
  o.content = std::move(content);
  o.frame = frame;
  return o;
}

SceneObject attached_to(Id parent, Id id) {
  SceneObject o = object(id, scene::InkContent{}, {{1, 1}, {5, 5}});
  o.attachment = scene::Attachment{std::nullopt, parent, {300, 200}};
  return o;
}

const Id kWindow = id_of(1);
const Id kOther = id_of(2);
const Id kVideo = id_of(3);

// A web window with a stroke on it and a second window.
scene::SceneDocument board(std::vector<Id> hidden) {
  scene::SceneDocument doc;
  doc.objects.push_back(object(kWindow, scene::WebContent{}));
  doc.objects.push_back(attached_to(kWindow, id_of(4)));
  doc.objects.push_back(object(kOther, scene::ImageContent{}));
  doc.hidden = std::move(hidden);
  return doc;
}

TEST(MinimizeCheck, OnlyTheOneHiddenWindowWithItsMediaQuietCounts) {
  struct Case {
    const char* name;
    std::vector<Id> hidden;
    MinimizeTarget target;
    std::optional<bool> video_playing;  // none: the board has no player for the video
    bool page_quiet;
    bool minimized;
  };
  const std::vector<Case> cases = {
      {"the window alone hidden", {kWindow}, {kWindow}, std::nullopt, false, true},
      {"nothing hidden", {}, {kWindow}, std::nullopt, true, false},
      {"two windows hidden", {kWindow, kOther}, {kWindow}, std::nullopt, true, false},
      {"two hidden, for the other", {kWindow, kOther}, {kOther}, std::nullopt, true, false},
      {"another window hidden", {kOther}, {kWindow}, std::nullopt, true, false},
      {"hidden id not on the board", {id_of(9)}, {id_of(9)}, std::nullopt, true, false},
      {"video still playing", {kWindow}, {kWindow, kVideo}, true, true, false},
      {"video paused", {kWindow}, {kWindow, kVideo}, false, true, true},
      {"video the board does not know", {kWindow}, {kWindow, kVideo}, std::nullopt, false, true},
      {"page still shown or heard",
       {kWindow},
       {kWindow, std::nullopt, true},
       std::nullopt,
       false,
       false},
      {"page hidden and muted", {kWindow}, {kWindow, std::nullopt, true}, std::nullopt, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const BoardMedia media{[&](const Id& id) -> std::optional<bool> {
                             EXPECT_EQ(id, kVideo);
                             return c.video_playing;
                           },
                           [&](const Id& id) {
                             EXPECT_EQ(id, c.target.id);
                             return c.page_quiet;
                           }};
    EXPECT_EQ(room_checks::is_minimized(c.target, board(c.hidden), media), c.minimized);
  }
}

TEST(MinimizeCheck, WithoutPageWindowsACoursewareTargetNeverCounts) {
  EXPECT_TRUE(room_checks::is_minimized({kWindow}, board({kWindow}), {}));
  EXPECT_FALSE(room_checks::is_minimized({kWindow, std::nullopt, true}, board({kWindow}), {}));
}

TEST(BoardTextItems, EveryFieldInIdByteOrderNotDrawingOrderOrPosition) {
  auto text = [](const char* t, float size, std::uint32_t color, bool bold, scene::TextFont font) {
    return scene::TextContent{t, size, color, bold, font};
  };
  // Drawn high id first, at the top left; the last id starts with a byte above 0x7F.
  const std::vector<SceneObject> objects = {
      object(id_of(0x20), text("二", 24, 0x112233, true, scene::TextFont::Kai), {{0, 0}, {80, 30}}),
      object(id_of(0x90), text("三", 12, 0, false, scene::TextFont::Round), {{5, 5}, {40, 20}}),
      object(id_of(0x01), scene::ImageContent{}),
      object(id_of(0x10, 0xFF), text("一", 18.5f, 0xFFFFFF, false, scene::TextFont::Song),
             {{-7, 900}, {120, 44}}),
  };
  const auto items = room_checks::board_text_items(objects);
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0], (BoardTextItem{"一", id_of(0x10, 0xFF), -7, 900, 120, 18.5f, 0xFFFFFF, false,
                                     scene::TextFont::Song}));
  EXPECT_EQ(items[1],
            (BoardTextItem{"二", id_of(0x20), 0, 0, 80, 24, 0x112233, true, scene::TextFont::Kai}));
  EXPECT_EQ(items[2].id, id_of(0x90));
  EXPECT_EQ(items[2].text, "三");
  EXPECT_TRUE(room_checks::board_text_items({}).empty());
}

// A minimised page is silenced by being told it is hidden; the user's own mute is another thing
// and makes no page hidden.
TEST(PageWindow, HiddenAndSilentOnlyWhenToldHiddenAndNotVisible) {
  struct Case {
    bool told_hidden;
    bool muted;
    bool visible;
    bool answer;
  };
  for (const Case c : {Case{true, false, false, true}, Case{true, true, false, true},
                       Case{true, false, true, false}, Case{false, true, false, false},
                       Case{false, false, false, false}}) {
    SCOPED_TRACE(::testing::Message() << "told hidden " << c.told_hidden << " muted " << c.muted
                                      << " visible " << c.visible);
    scene::embedded::Media media;
    media.page_hosts[kWindow].hidden_announced = c.told_hidden;
    media.page_hosts[kWindow].muted = c.muted;
    media.page_hosts[kWindow].visible = c.visible;
    EXPECT_EQ(scene::embedded::page_hidden_and_silent(media, kWindow), c.answer);
    // No page window for the object, or none at all.
    EXPECT_FALSE(scene::embedded::page_hidden_and_silent(media, kOther));
  }
  EXPECT_FALSE(scene::embedded::page_hidden_and_silent(scene::embedded::Media{}, kWindow));
}

}  // namespace
