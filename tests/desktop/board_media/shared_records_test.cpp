// The shared document onto the board: object order, history trim, gesture cancel, placeholders
// that become PDFs and videos, stage windows and the shared PDF pages.
#include <gtest/gtest.h>

#include "desktop/scene/board_fixture.hpp"

namespace scene {
namespace {

using testing::BoardFixture;

Id id_of(int n) {
  Id id;
  id.bytes[15] = static_cast<std::uint8_t>(n);
  id.bytes[6] = 0x40;
  return id;
}

SharedRecord material(int id, int source, float x = 0, std::string title = "课堂素材") {
  return {id_of(id), make_rect(x, 0, 200, 150), 0, 0, id_of(source), std::move(title)};
}

std::vector<Id> order(const Board& b) {
  return b.model.doc.objects.ids();
}

TEST(SharedRecords, SharedObjectsTakeTheRecordsOrderInTheirPlaces) {
  BoardFixture f;
  const Id a = id_of(1), b = id_of(2);
  f.with([&](Board& board, Board::Cx& cx) {
    // Web sources keep the objects out of the leading run of pictures.
    BoardProbe::media(board).web_sources[id_of(11)] = {"https://example.invalid/a", PlainAddress{}};
    BoardProbe::media(board).web_sources[id_of(12)] = {"https://example.invalid/b", PlainAddress{}};
    board.apply_shared_objects({material(1, 11), material(2, 12, 300)}, true, {}, cx);
  });
  ASSERT_EQ(order(f.b()), (std::vector<Id>{a, b}));
  Id local;
  f.with([&](Board& board, Board::Cx& cx) {
    local = board.insert_object(VideoContent{id_of(40), 0}, "local", 100, 100, Vec2{50, 400}, cx);
    // Scene: A, B, L → move L between them by raising B.
    board.model.doc.raise_object(b);
  });
  ASSERT_EQ(order(f.b()), (std::vector<Id>{a, local, b}));
  f.with([&](Board& board, Board::Cx& cx) {
    board.apply_shared_objects({material(2, 12, 300), material(1, 11)}, true, {}, cx);
  });
  EXPECT_EQ(order(f.b()), (std::vector<Id>{b, local, a}));
  // Local history never reaches shared objects.
  for (const SceneEdit& e : f.b().model.doc.undo_list) {
    if (const auto* add = std::get_if<edit::Add>(&e)) {
      EXPECT_EQ(add->object.id, local);
    }
  }
}

TEST(SharedRecords, AGoneRecordTakesItsAttachmentsAndHistoryButNotLocalObjects) {
  BoardFixture f;
  const Id a = id_of(1);
  Id local, note;
  f.with([&](Board& board, Board::Cx& cx) {
    board.apply_shared_objects({material(1, 11), material(2, 12, 300)}, true, {}, cx);
    local = board.insert_object(ImageContent{id_of(50)}, "local", 80, 80, Vec2{600, 400}, cx);
    note = board.model.doc.insert_object(TextContent{"注", 20, 0, false, TextFont::Sans}, "文字",
                                         make_rect(10, 10, 50, 30),
                                         Attachment{std::nullopt, a, {200, 150}});
    board.model.doc.scale_object(a, 1.5f);  // an edit of the shared object in local history
    board.model.picked = a;
  });
  f.with([&](Board& board, Board::Cx& cx) {
    board.apply_shared_objects({material(2, 12, 300)}, true, {}, cx);
  });
  const Board& b = f.b();
  EXPECT_FALSE(b.model.doc.get(a));
  EXPECT_FALSE(b.model.doc.get(note));
  EXPECT_TRUE(b.model.doc.get(local));
  EXPECT_FALSE(b.model.picked);
  EXPECT_FALSE(b.locks().shared_ids.contains(a));
  for (const SceneEdit& e : b.model.doc.undo_list) {
    if (const auto* add = std::get_if<edit::Add>(&e)) {
      EXPECT_EQ(add->object.id, local);
    }
  }
  // The same list again changes nothing.
  const auto before = order(b);
  f.with([&](Board& board, Board::Cx& cx) {
    board.apply_shared_objects({material(2, 12, 300)}, true, {}, cx);
  });
  EXPECT_EQ(order(f.b()), before);
}

TEST(SharedRecords, GesturesOnSharedObjects) {
  BoardFixture f;
  const Id a = id_of(1);
  auto drag_a = [&](Board& board) {
    board.model.gesture =
        gesture::MoveOne{false, 1, a, make_rect(0, 0, 200, 150), {0, 0}, {1, 1}, {}};
    board.model.doc.objects.find_mut(a)->frame = make_rect(40, 0, 200, 150);  // dragged locally
  };
  f.with([&](Board& board, Board::Cx& cx) {
    board.apply_shared_objects({material(1, 11)}, true, {}, cx);
    drag_a(board);
    // The drag keeps its local frame while editing is allowed.
    board.apply_shared_objects({material(1, 11, 500)}, true, {}, cx);
  });
  EXPECT_FLOAT_EQ(f.b().model.doc.get(a)->frame.position.x, 40);
  EXPECT_TRUE(std::holds_alternative<gesture::MoveOne>(f.b().model.gesture));
  f.with([&](Board& board, Board::Cx& cx) {
    // Editing withdrawn: the gesture is cancelled and the shared frame wins.
    board.apply_shared_objects({material(1, 11, 500)}, false, {}, cx);
  });
  EXPECT_TRUE(std::holds_alternative<gesture::Idle>(f.b().model.gesture));
  EXPECT_FLOAT_EQ(f.b().model.doc.get(a)->frame.position.x, 500);
  f.with([&](Board& board, Board::Cx& cx) {
    board.apply_shared_objects({material(1, 11)}, true, {}, cx);
    drag_a(board);
    board.apply_shared_objects({}, true, {}, cx);  // the dragged object left the class
  });
  EXPECT_TRUE(std::holds_alternative<gesture::Idle>(f.b().model.gesture));
  // An ink snapshot during a gesture changes nothing.
  f.with([&](Board& board, Board::Cx& cx) {
    board.model.gesture = gesture::Pan{};
    SceneObject ink;
    ink.id = id_of(30);
    ink.content = InkContent{make_points({{0, 0}, {5, 5}}), {5, 5}, 0, 2};
    ink.frame = make_rect(0, 0, 5, 5);
    board.apply_shared_ink({ink}, {}, cx);
  });
  EXPECT_FALSE(f.b().model.doc.get(id_of(30)));
}

TEST(SharedRecords, PlaceholdersBecomePdfsAndVideosWhenTheirFilesArrive) {
  BoardFixture f;
  f.with([&](Board& board, Board::Cx& cx) {
    board.apply_shared_objects(
        {material(1, 11), material(2, 12, 300, "讲义"), material(3, 13, 600)}, true, {}, cx);
  });
  ASSERT_TRUE(f.b().model.doc.get(id_of(1))->as<ImageContent>());
  f.with([&](Board& board, Board::Cx& cx) {
    PdfDocument doc;
    doc.sizes =
        std::make_shared<const std::vector<Vec2>>(std::vector<Vec2>{{600, 800}, {600, 800}});
    board.pictures().attach_shared_pdf(board, id_of(11), doc, cx);
    board.pictures().attach_shared_pdf(board, id_of(12), doc, cx);
    board.media().attach_shared_video(board, id_of(13),
                                      std::make_shared<const std::string>("/nonexistent.mp4"), cx);
  });
  const Board& b = f.b();
  const SceneObject* pdf = b.model.doc.get(id_of(1));
  ASSERT_TRUE(pdf->as<PdfContent>());
  EXPECT_EQ(pdf->as<PdfContent>()->page, 0u);
  EXPECT_EQ(pdf->title, "课堂 PDF");
  EXPECT_EQ(b.model.doc.get(id_of(2))->title, "讲义");  // only the default label changes
  ASSERT_TRUE(b.model.doc.get(id_of(3))->as<VideoContent>());
  EXPECT_EQ(b.model.doc.get(id_of(3))->title, "课堂视频");
  // The missing file gives an entry without player that says so.
  ASSERT_TRUE(b.embedded().videos.contains(id_of(3)));
  EXPECT_EQ(b.embedded().videos.at(id_of(3)).state.error, "找不到视频文件，请重新插入");
  // A new record whose PDF is held is a PDF at once.
  f.with([&](Board& board, Board::Cx& cx) {
    board.apply_shared_objects(
        {material(1, 11), material(2, 12, 300, "讲义"), material(3, 13, 600), material(4, 11, 900)},
        true, {}, cx);
  });
  EXPECT_TRUE(f.b().model.doc.get(id_of(4))->as<PdfContent>());
  // Shared PDF pages: the count itself and the current page change nothing.
  int notified = 0;
  f.with([&](Board& board, Board::Cx& cx) {
    board.follow_shared_pdf_pages({{id_of(1), 2}, {id_of(2), 0}}, cx);
    board.follow_shared_pdf_pages({{id_of(1), 1}}, cx);
    notified = board.model.doc.get(id_of(1))->as<PdfContent>()->page == 1 ? 1 : 0;
    board.media().retain_shared_videos(board, {}, cx);
    board.pictures().retain_shared_pdfs({id_of(12)}, cx);
  });
  EXPECT_EQ(notified, 1);
  EXPECT_TRUE(f.b().embedded().shared_videos.empty());
  EXPECT_FALSE(f.b().pictures().cache().pdfs.contains(id_of(11)));
  EXPECT_TRUE(f.b().pictures().cache().pdfs.contains(id_of(12)));
}

TEST(SharedRecords, StageWindowsTakeTheirNamesOrTheSourceText) {
  BoardFixture f;
  SharedRecord named{id_of(5), make_rect(10, 10, 300, 200), 0, 1, id_of(21), "通话"};
  SharedRecord unnamed{id_of(6), make_rect(400, 10, 300, 200), 0, 1, id_of(22), "通话"};
  f.with([&](Board& board, Board::Cx& cx) {
    board.apply_shared_objects({named, unnamed}, true, {{id_of(21), {"张老师", "user-7"}}}, cx);
  });
  const auto& windows = f.b().model.doc.windows;
  ASSERT_EQ(windows.size(), 2u);
  EXPECT_EQ(windows[0].content, web::Json::array({"张老师", "user-7"}));
  EXPECT_EQ(windows[1].content, web::Json::array({"", id_of(22).to_string()}));
  EXPECT_TRUE(f.b().model.doc.objects.empty());

  // The same windows again, one of them renamed: the other keeps its title, the renamed one
  // takes the new names, and a source that loses its names shows its id text.
  f.with([&](Board& board, Board::Cx& cx) {
    board.apply_shared_objects({named, unnamed}, true, {{id_of(21), {"李老师", "user-7"}}}, cx);
  });
  EXPECT_EQ(windows[0].content, web::Json::array({"李老师", "user-7"}));
  EXPECT_EQ(windows[1].content, web::Json::array({"", id_of(22).to_string()}));
  f.with([&](Board& board, Board::Cx& cx) {
    board.apply_shared_objects({named, unnamed}, true, {}, cx);
  });
  EXPECT_EQ(windows[0].content, web::Json::array({"", id_of(21).to_string()}));
}

// A list in which one object moved writes that object alone: the rest stay out of the object
// list's change log and the board's object index is not read again from the whole list.
TEST(SharedRecords, AListWithOneMoveWritesOnlyTheMovedObject) {
  BoardFixture f;
  std::vector<SharedRecord> records;
  for (int i = 1; i <= 6; ++i)
    records.push_back(material(i, 10 + i, 250.0f * static_cast<float>(i)));
  f.with([&](Board& board, Board::Cx& cx) { board.apply_shared_objects(records, true, {}, cx); });
  const std::uint64_t rebuilds = f.b().object_index().rebuilds();
  const ListCursor before = f.b().model.doc.objects.cursor();

  records[2].frame = make_rect(900, 40, 200, 150);
  f.with([&](Board& board, Board::Cx& cx) { board.apply_shared_objects(records, true, {}, cx); });
  const auto changed = f.b().model.doc.objects.changed_since(before);
  ASSERT_TRUE(changed.has_value());
  EXPECT_EQ(std::vector<Id>(changed->begin(), changed->end()), std::vector<Id>{id_of(3)});
  EXPECT_EQ(f.b().model.doc.get(id_of(3))->frame, make_rect(900, 40, 200, 150));
  EXPECT_EQ(f.b().object_index().rebuilds(), rebuilds);

  // A new order moves the objects without rewriting them.
  std::swap(records[0], records[5]);
  const ListCursor moved = f.b().model.doc.objects.cursor();
  f.with([&](Board& board, Board::Cx& cx) { board.apply_shared_objects(records, true, {}, cx); });
  EXPECT_EQ(order(f.b()),
            (std::vector<Id>{id_of(6), id_of(2), id_of(3), id_of(4), id_of(5), id_of(1)}));
  EXPECT_TRUE(f.b().model.doc.objects.changed_since(moved)->empty());
  EXPECT_EQ(f.b().object_index().rebuilds(), rebuilds);
}

}  // namespace
}  // namespace scene
