// The small helpers over the records they serve: board objects picked by kind, the shared board
// view's look-ups, the media session's picture sources, the layout check's versions, the page
// windows' lines and the tiles' shared pictures.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include "desktop/cloud_scene/lookups.hpp"
#include "desktop/gui/app/context_impl.hpp"
#include "desktop/layout_check/current_versions.hpp"
#include "desktop/room_checks/text_objects.hpp"
#include "desktop/scene/courseware_check/page_status_lines.hpp"
#include "desktop/scene/ink_tiles/tile_refs.hpp"
#include "desktop/scene_checks/first_remote_peer.hpp"
#include "desktop/scene_ink/ink_objects.hpp"

namespace {

using scene::Id;
using scene::SceneObject;

// Only the last byte differs, so equal numbers give equal ids and different numbers different
// ones. The tests rely on this to repeat an id on purpose and to write the expected ids out again.
Id id_of(std::uint8_t n) {
  std::array<std::uint8_t, 16> bytes{};
  bytes[15] = n;
  return Id::from_bytes(bytes);
}

// The frame's origin carries x and y, which the text look-up has to hand back; the 10 × 10 size
// plays no part in the checks.
SceneObject object(std::uint8_t n, scene::Content content, float x = 0, float y = 0) {
  SceneObject o;
  o.id = id_of(n);
  o.content = std::move(content);
  o.frame = {{x, y}, {10, 10}};
  return o;
}
// The colour is what tells two ink objects with the same id apart.
scene::InkContent ink(std::uint32_t color) {
  return {scene::make_points({{0, 0}}), {1, 1}, color, 2};
}
scene::TextContent text(std::string t) {
  return {std::move(t), 20, 0, false, {}};
}

// Ink, a text, a picture, ink again with the first one's id, a second text.
std::vector<SceneObject> mixed() {
  return {object(1, ink(0x111111)), object(2, text("你好"), 5, 6), object(3, scene::ImageContent{}),
          object(1, ink(0x222222)), object(4, text(""), -1.5f, 2e6f)};
}

TEST(BoardObjectsByKind, InkAndTextsArePickedInOrderAndTheRestDropped) {
  // Kept in a named list because the ink look-up returns pointers into it; a temporary would leave
  // them dangling.
  const auto objects = mixed();
  const auto inks = scene_ink::ink_objects(objects);
  ASSERT_EQ(inks.size(), 2u);
  EXPECT_EQ(inks[0], &objects[0]);  // references into the list, not copies
  EXPECT_EQ(inks[1], &objects[3]);
  EXPECT_TRUE(scene_ink::ink_objects({}).empty());

  const auto texts = room_checks::text_objects(objects);
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0], (room_checks::TextObject{"你好", id_of(2), 5, 6}));
  EXPECT_EQ(texts[1], (room_checks::TextObject{"", id_of(4), -1.5f, 2e6f}));

  // Indexed by id into what the view held: the later ink of one id wins, others stay.
  cloud_scene::InkIndex held;
  // Id 9 is not among the mixed objects, so finding it afterwards shows that the new ink was
  // merged into the held index and did not replace it. The two inks with id 1 fold into one entry,
  // which makes two in all.
  held.emplace(id_of(9), object(9, ink(0x999999)));
  const auto index = cloud_scene::index_ink_objects(mixed(), std::move(held));
  ASSERT_EQ(index.size(), 2u);
  EXPECT_EQ(index.at(id_of(1)).as<scene::InkContent>()->color, 0x222222u);
  EXPECT_TRUE(index.contains(id_of(9)));
  EXPECT_FALSE(index.contains(id_of(2)));
}

TEST(SharedBoardLookups, TheFirstKnownObjectNotYetSeenInAnySet) {
  const std::map<Id, int> known = {{id_of(1), 0}, {id_of(2), 0}};
  scene::IdSet drawn = {id_of(11)};
  scene::IdSet loading = {id_of(12)};
  const std::array<const scene::IdSet*, 2> sets = {&drawn, &loading};
  struct Case {
    std::vector<std::pair<Id, Id>> entries;
    std::optional<std::pair<Id, Id>> found;
  };
  // Each entry pairs an id looked up in `known` with an object id looked up in the sets. In the
  // last case 11 is already drawn, 14 is in neither set and is the answer, and 15 would also do
  // but comes later.
  const Case cases[] = {
      {{}, std::nullopt},
      {{{id_of(3), id_of(13)}}, std::nullopt},                                 // not known
      {{{id_of(1), id_of(11)}, {id_of(2), id_of(12)}}, std::nullopt},          // both seen
      {{{id_of(1), id_of(11)}, {id_of(2), id_of(14)}, {id_of(1), id_of(15)}},  // the first new
       std::pair{id_of(2), id_of(14)}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(cloud_scene::first_new_object<int>(c.entries, known, sets), c.found);
  // With no sets nothing counts as seen, so the entries that gave no result above now yield their
  // first pair.
  const std::array<const scene::IdSet*, 0> none{};
  EXPECT_EQ(cloud_scene::first_new_object<int>(cases[2].entries, known, none), cases[2].entries[0]);
}

TEST(SharedBoardLookups, PreparationItemsKeepEveryFieldAndStartNotInserted) {
  model::preparation_snapshot::Item a;
  a.id = id_of(1);
  a.asset_version_id = id_of(2);
  a.manifest_id = id_of(3);
  a.label = "第一课";
  a.stage = model::preparation::LessonStage::wrapup;
  // A copy that differs in id and label, so the second result also shows that an empty label
  // doesn't drop an item and that the fetched order is kept.
  model::preparation_snapshot::Item b = a;
  b.id = id_of(4);
  b.label = "";
  const std::vector fetched = {a, b};
  const auto items = cloud_scene::preparation_items(fetched);
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0],
            (cloud_scene::PreparationItem{id_of(1), id_of(2), id_of(3), "第一课",
                                          model::preparation::LessonStage::wrapup, false}));
  EXPECT_EQ(items[1].id, id_of(4));
  EXPECT_FALSE(items[1].inserted);
}

TEST(LiveCallCheck, TheFirstOtherParticipantWithPicturesInTheSession) {
  gui::App app({.manual_clock = true});
  auto session = app.new_entity<call_session::MediaSession>(
      [](call_session::MediaSession::Cx& cx) { return call_session::MediaSession(cx); });
  app.update(session, [](call_session::MediaSession& s, call_session::MediaSession::Cx&) {
    // The frames are keyed by room and participant together. Empty values are enough here, since
    // the look-up is expected to succeed on the key being present.
    s.frames[{"room-1", "me"}] = {};
    s.frames[{"room-1", "bob"}] = {};
    s.frames[{"room-2", "carol"}] = {};
  });
  using scene_checks::CallStream;
  struct Case {
    std::vector<CallStream> streams;
    std::optional<CallStream> found;
  };
  // In the last case "me" is passed over although it has frames, "bob" has frames in room-1 but
  // not in room-2, and carol's pair is the first that matches; bob's valid pair comes after it.
  const Case cases[] = {
      {{}, std::nullopt},
      {{{"room-1", "me"}}, std::nullopt},                      // our own pictures
      {{{"room-2", "bob"}, {"room-1", "dan"}}, std::nullopt},  // no source under that pair
      {{{"room-1", "me"}, {"room-2", "bob"}, {"room-2", "carol"}, {"room-1", "bob"}},
       CallStream{"room-2", "carol"}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(scene_checks::first_remote_peer(c.streams, "me", app.read(session)), c.found);
  app.run_until_idle();
}

TEST(LayoutCheck, ChangesOnAKnownCurrentVersionAreRecordedWithItsPosition) {
  using control::scene_replica::Material;
  // The second id is always the version's number plus one, so file(30, 40) carries the pair 40 and
  // 41. A table row has to match both ids.
  const auto file = [](std::uint8_t item, std::uint8_t version) {
    Material m;
    m.source.value =
        model::board::Source::File{id_of(version), id_of(version + 1), id_of(50), id_of(item)};
    return m;
  };
  control::scene_replica::SceneReplica replica;
  replica.objects[id_of(1)] = file(30, 40);  // listed second under item 30
  replica.objects[id_of(2)] = file(31, 42);  // item 31 not in the table
  replica.objects[id_of(3)] = file(30, 44);  // a version the table does not list
  Material live;
  // A live source names no file item, so there is nothing to look up in the table.
  live.source.value = model::board::Source::Live{id_of(60)};
  replica.objects[id_of(4)] = live;
  replica.objects[id_of(5)] = file(30, 46);  // listed first, but the entry is passed over
  // Positions count from zero: object 1 has the pair (40, 41) and is found at 1. Object 3 has (44,
  // 45), while the table pairs 44 with 99, so half a match is not enough. Object 5 would match at
  // 0, but its entry's flag is true.
  const std::map<Id, std::vector<layout_check::VersionPair>> versions = {
      {id_of(30), {{id_of(46), id_of(47)}, {id_of(40), id_of(41)}, {id_of(44), id_of(99)}}}};
  using Entry = layout_check::LayoutEntry<std::string>;
  // The last entry names an id that the replica has no object for; it has to be left out of the
  // result without an error.
  const std::vector<Entry> entries = {{id_of(1), false, "a"}, {id_of(2), false, "b"},
                                      {id_of(3), false, "c"}, {id_of(4), false, "d"},
                                      {id_of(5), true, "e"},  {id_of(6), false, "gone"}};
  const auto found = layout_check::current_versions(entries, replica, versions);
  EXPECT_EQ(found, (std::map<Id, std::size_t>{{id_of(1), 1}}));
}

TEST(CoursewareCheck, OneLinePerPageWindowFromItsStatus) {
  std::unordered_map<Id, scene::WebPageHost, scene::IdHash> pages;
  // The 0 after the frame count, like the 1 and the "t" in the second status, must not turn up in
  // the printed line.
  pages[id_of(1)].status = {true, true, true, true, 12, 0, "", "", "https://a.example/x"};
  pages[id_of(2)].status = {false, false, false, false, 0, 1, "加载失败", "t", ""};
  auto lines = scene::courseware_check::page_status_lines(pages);
  // An unordered map gives its pages in no fixed order, so the lines are sorted before comparing;
  // "ready=false" then comes first.
  std::ranges::sort(lines);
  EXPECT_EQ(lines,
            (std::vector<std::string>{"ready=false frames=0 error=加载失败 url=",
                                      "ready=true frames=12 error= url=https://a.example/x"}));
  EXPECT_TRUE(scene::courseware_check::page_status_lines({}).empty());
}

TEST(InkTiles, TileReferencesShareTheCachedPicturesWithTheirKeysAndSizes) {
  scene::ink_tiles::TileCache tiles;
  // Four bytes for each pixel of an 8 × 4 picture, 128 in all, to agree with the size and format
  // passed below.
  const std::vector<std::uint8_t> bytes(8 * 4 * 4, 0x80);
  scene::ink_tiles::TileKey key;
  key.column = 3;
  key.row = -2;
  tiles[key].image = gui::ImageData::from_pixels(bytes, 8, 4, gui::ImageData::Format::Bgra);
  scene::ink_tiles::TileKey empty_key;
  empty_key.column = 4;
  // Indexing inserts a default entry, so the cache holds this key with a null image.
  tiles[empty_key];  // no picture yet
  auto refs = scene::ink_tiles::tile_refs(tiles);
  ASSERT_EQ(refs.size(), 2u);
  // Sorted by column so that the checks don't depend on the cache's own order: column 3 with the
  // picture comes first, then the empty column 4.
  std::ranges::sort(refs, {}, [](const auto& r) { return r.key.column; });
  EXPECT_EQ(refs[0].pixels, tiles[key].image);  // the same picture, not a copy
  EXPECT_EQ(refs[0].key, key);
  EXPECT_EQ(refs[0].width, 8u);
  EXPECT_EQ(refs[0].height, 4u);
  // A tile without a picture still gets a reference, with null pixels and zero width, so code that
  // uses the references has to check for null.
  EXPECT_EQ(refs[1].pixels, nullptr);
  EXPECT_EQ(refs[1].width, 0u);
}

}  // namespace
