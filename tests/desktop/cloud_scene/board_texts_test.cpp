// The shared texts on a real board: the document's records put on it (a deleted record removes,
// an unreadable one changes nothing, the open editor and a pending save are never overwritten,
// an attached text waits for its parent), board edits queued only after a gesture, and the
// self-check's ink history steps.
#include <gtest/gtest.h>

#include <functional>

#include "desktop/cloud_scene/ink/records.hpp"
#include "desktop/cloud_scene/live_text_row.hpp"
#include "desktop/cloud_scene_checks/board_script.hpp"
#include "ink_records.hpp"
#include "scene_fixture.hpp"

namespace cloud_scene::testing {
namespace {

using ink::testing::ink_id;

Json text_record(std::string text, float x = 10) {
  return Json{
      {"id", ink_id(1).to_string()},
      {"text", std::move(text)},
      {"fontSize", 24.0},
      {"color", 0x333333u},
      {"bold", false},
      {"font", "kai"},
      {"deleted", false},
      {"placement", {{"x", x}, {"y", 20.0}, {"width", 200.0}, {"height", 40.0}, {"zIndex", 0}}},
      {"revision", "4"}};
}

std::optional<std::string> shown(const SceneFixture& f, const Uuid& id) {
  const auto* o = f.b().model.doc.get(id);
  const auto* t = o ? o->as<scene::TextContent>() : nullptr;
  return t ? std::optional(t->text) : std::nullopt;
}

TEST(BoardTexts, TheDocumentsRecordsGoOnTheBoardUnlessSomethingHereHoldsThem) {
  SceneFixture f;
  const Uuid id = ink_id(1);
  const auto load = [&](Json record) {
    f.with_scene([&](CloudScene& s, CloudScene::Cx& cx) {
      s.texts.shared[id] = std::move(record);
      s.load_text_objects(cx);
    });
  };
  load(text_record("一"));
  ASSERT_EQ(shown(f, id), "一");
  EXPECT_EQ(f.b().model.doc.get(id)->as<scene::TextContent>()->font, scene::TextFont::Kai);
  EXPECT_EQ(f.s().texts.revisions.at(id), "4");
  EXPECT_EQ(f.s().texts.on_board.at(id)["font"], "kai");
  // Unreadable: nothing changes.
  Json broken = text_record("二");
  broken.erase("placement");
  load(broken);
  EXPECT_EQ(shown(f, id), "一");
  // A pending save of the id holds the board's text.
  f.with_scene([&](CloudScene& s, CloudScene::Cx&) {
    s.texts.pending[id] = {"4", text_record("本机")};
  });
  load(text_record("三"));
  EXPECT_EQ(shown(f, id), "一");
  f.with_scene([&](CloudScene& s, CloudScene::Cx&) { s.texts.pending.clear(); });
  load(text_record("三"));
  EXPECT_EQ(shown(f, id), "三");
  // Deleted: the object leaves the board.
  Json deleted = text_record("三");
  deleted["deleted"] = true;
  load(deleted);
  EXPECT_FALSE(shown(f, id));
  EXPECT_FALSE(f.s().texts.on_board.contains(id));
  // Attached to a parent the board does not have yet: it waits, then comes with the parent.
  Json child = text_record("子");
  child["parentId"] = ink_id(50).to_string();
  child["baseSize"] = Json{{"x", 400.0}, {"y", 300.0}};
  load(child);
  EXPECT_FALSE(shown(f, id));
}

// A refresh builds a board object only for a text whose record, parent pages or board copy
// moved since it was last built: the others keep their board object and cost no parse.
TEST(BoardTexts, ARefreshRebuildsOnlyTheTextsWhoseRecordsChanged) {
  SceneFixture f;
  const Uuid one = ink_id(1), two = ink_id(2), broken = ink_id(3);
  const auto record = [](const Uuid& id, std::string text, std::string revision) {
    Json r = text_record(std::move(text));
    r["id"] = id.to_string();
    r["revision"] = std::move(revision);
    return r;
  };
  const auto builds = [&] { return f.s().texts.builds; };
  const auto refresh = [&](int times) {
    for (int i = 0; i < times; ++i)
      f.with_scene([](CloudScene& s, CloudScene::Cx& cx) { s.sync_from_document(cx); });
  };
  f.with_scene([&](CloudScene& s, CloudScene::Cx& cx) {
    s.texts.shared[one] = record(one, "一", "4");
    s.texts.shared[two] = record(two, "二", "4");
    Json unreadable = record(broken, "三", "4");
    unreadable.erase("placement");
    s.texts.shared[broken] = std::move(unreadable);
    s.load_text_objects(cx);
  });
  ASSERT_EQ(shown(f, one), "一");
  ASSERT_EQ(shown(f, two), "二");
  EXPECT_FALSE(shown(f, broken));
  ASSERT_EQ(builds(), 3u);

  struct Case {
    const char* name;
    std::function<void(CloudScene&)> change;
    std::uint64_t rebuilt;
    const char* shown_two;
    const char* revision_two;
  };
  const Case cases[] = {
      {"idle refreshes", [](CloudScene&) {}, 0, "二", "4"},
      {"the same record again",
       [&](CloudScene& s) { s.texts.shared[two] = record(two, "二", "4"); }, 0, "二", "4"},
      {"a changed record", [&](CloudScene& s) { s.texts.shared[two] = record(two, "二改", "5"); },
       1, "二改", "5"},
      {"the board's copy moved on", [&](CloudScene& s) { s.texts.on_board[two]["text"] = "别的"; },
       1, "二改", "5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::uint64_t before = builds();
    f.with_scene([&](CloudScene& s, CloudScene::Cx&) { c.change(s); });
    refresh(3);
    EXPECT_EQ(builds() - before, c.rebuilt);
    EXPECT_EQ(shown(f, two), c.shown_two);
    EXPECT_EQ(shown(f, one), "一");
    EXPECT_EQ(f.s().texts.revisions.at(two), c.revision_two);
  }
}

TEST(BoardTexts, BoardEditsAreQueuedOnlyOnceTheGestureEnds) {
  SceneFixture f;
  f.with_scene([&](CloudScene& s, CloudScene::Cx& cx) {
    s.texts.enabled = true;
    s.ink.enabled = true;  // the pen may write
    s.ink.own_participant = ink::testing::kMe;
    s.project_ink(cx);
    s.texts.shared[ink_id(1)] = text_record("旧");
    s.load_text_objects(cx);
  });
  ASSERT_EQ(shown(f, ink_id(1)), "旧");
  // A pen stroke is in progress when the text changes (another edit of the same board).
  ASSERT_TRUE(f.d().focus("object-board"));
  f.d().press("p");
  f.d().mouse_down({600, 600});
  f.d().mouse_move({700, 620}, gui::MouseButton::Left);
  f.board.update(f.app, [&](scene::Board& b, scene::Board::Cx&) {
    scene::SceneObject o = *b.model.doc.get(ink_id(1));
    o.as<scene::TextContent>()->text = "新";
    b.model.doc.replace_object(o);
  });
  f.with_scene([&](CloudScene& s, CloudScene::Cx& cx) {
    s.on_board_changed(cx);
    EXPECT_TRUE(s.texts.pending.empty());
  });
  f.d().mouse_up({700, 620});
  f.with_scene([&](CloudScene& s, CloudScene::Cx& cx) { s.on_board_changed(cx); });
  ASSERT_TRUE(f.s().texts.pending.contains(ink_id(1)))
      << shown(f, ink_id(1)).value_or("none") << " " << base::json::dump(f.s().text_status_json())
      << " " << f.s().texts.on_board.size();
  EXPECT_EQ(f.s().texts.pending.at(ink_id(1)).expected_revision, "4");
  EXPECT_EQ(f.s().texts.pending.at(ink_id(1)).record["text"], "新");
  EXPECT_EQ(base::json::dump(f.s().text_status_json()),
            R"({"active":false,"pending":[")" + ink_id(1).to_string() + R"("],"error":""})");
  // The document's newer record does not overwrite the pending edit.
  f.with_scene([&](CloudScene& s, CloudScene::Cx& cx) {
    s.texts.shared[ink_id(1)] = text_record("别人");
    s.load_text_objects(cx);
  });
  EXPECT_EQ(shown(f, ink_id(1)), "新");
}

TEST(BoardTexts, TheInkHistoryHookDeletesTheNewestStepsStroke) {
  SceneFixture f;
  f.with_scene([&](CloudScene& s, CloudScene::Cx& cx) {
    EXPECT_EQ(cloud_scene_checks::ink_history(s, 40, cx), "ink history missing");
    s.ink.enabled = true;
    s.ink.own_participant = ink::testing::kMe;
    s.ink.apply_document_ink(
        ink::testing::scene_json("3", {ink::testing::head(1, "2", ink::testing::kMe)}));
    s.ink.keep_points(ink_id(1), scene::make_points({{0, 0}, {20, 20}}));
    s.project_ink(cx);
    s.hand_ink_grants(cx);
    s.ink.history.record_step({{"2", ink::testing::at(5), ink::testing::at(10), ink_id(1)}});
  });
  ASSERT_TRUE(f.b().model.doc.get(ink_id(1)));
  f.with_scene([&](CloudScene& s, CloudScene::Cx& cx) {
    EXPECT_EQ(cloud_scene_checks::ink_history(s, 40, cx), std::nullopt);
  });
  f.app.run_until_idle();
  EXPECT_FALSE(f.b().model.doc.get(ink_id(1)));
  // The board's change event made the removal the shared ink's pending work.
  ASSERT_TRUE(f.s().ink.changes.contains(ink_id(1)));
  EXPECT_TRUE(f.s().ink.changes.at(ink_id(1)).is_remove());
}

// A save that failed for want of an answer (the 60 s limit, a reconnect) can still commit: once
// the document holds exactly what was sent, the draft is settled and its failure goes.
TEST(BoardTexts, AFailureGoesOnceTheDocumentHoldsTheFailedSave) {
  SceneFixture f;
  f.with_scene([&](CloudScene& s, CloudScene::Cx& cx) {
    const Uuid id = ink_id(1);
    Json sent = text_record("一");
    for (const char* key : {"id", "revision"}) sent.erase(key);
    s.texts.pending[id] = {"3", sent};
    s.texts.failure =
        "文字未保存：操作尚未确认，请核对同步状态。草稿仍在本机，请重试或重新进入课堂核对。";
    s.texts.failed = id;
    s.sync_texts(cx);
    EXPECT_FALSE(s.texts.failure.empty());  // the document does not hold it yet
    Json other = text_record("二");
    s.texts.shared[id] = other;
    s.sync_texts(cx);
    EXPECT_FALSE(s.texts.failure.empty());  // another text: a real conflict stays
    Json landed = text_record("一");
    landed["authorParticipantId"] = id_text(1000);
    s.texts.shared[id] = landed;
    s.sync_texts(cx);
    EXPECT_TRUE(s.texts.failure.empty());
    EXPECT_TRUE(s.texts.pending.empty());
    EXPECT_EQ(s.texts.revisions.at(id), "4");
  });
  EXPECT_EQ(shown(f, ink_id(1)), "一");
}

// Where another participant's live text goes: the board's own rectangle for its parent or page,
// and nothing where the saved text would not land.
TEST(BoardTexts, ALiveTextGoesOnItsParentsPageOnlyWhereItsSaveWouldLand) {
  SceneFixture f;
  const Uuid pdf = ink_id(20), picture = ink_id(21), stray = ink_id(22), text = ink_id(23);
  const Uuid page0 = ink_id(30), page1 = ink_id(31), foreign = ink_id(32);
  scene::SceneDocument doc;
  scene::SceneObject paged;
  paged.id = pdf;
  paged.content = scene::PdfContent{std::make_shared<const std::vector<scene::Vec2>>(
                                        std::vector<scene::Vec2>{{600, 800}, {600, 800}}),
                                    ink_id(40), 1};  // showing its second page
  paged.frame = scene::make_rect(100, 50, 300, 400);
  doc.add_object(paged);
  scene::SceneObject plain;
  plain.id = picture;
  plain.content = scene::ImageContent{};
  plain.frame = scene::make_rect(500, 60, 200, 150);
  doc.add_object(plain);
  scene::SceneObject unlisted = plain;
  unlisted.id = stray;
  doc.add_object(unlisted);
  f.with_scene([&](CloudScene& s, CloudScene::Cx&) {
    for (const Uuid& id : {pdf, picture}) {
      ListedObject o;
      o.id = id;
      o.source_id = id == pdf ? ink_id(41) : ink_id(42);
      s.listed_objects.push_back(o);
    }
    s.pdf_pages[ink_id(41)] = {page0, page1};
  });
  const struct {
    const char* name;
    Uuid id;
    std::optional<Uuid> parent, page;
    std::optional<scene::Rect> expected;
  } cases[] = {
      {"free-standing", text, std::nullopt, std::nullopt, scene::make_rect(0, 0, 1, 1)},
      {"saved already", picture, std::nullopt, std::nullopt, std::nullopt},
      {"parent gone", text, ink_id(99), std::nullopt, std::nullopt},
      {"parent not listed", text, stray, std::nullopt, std::nullopt},
      {"picture", text, picture, std::nullopt, doc.parent_area(picture, std::nullopt)},
      {"page of a picture", text, picture, page0, std::nullopt},
      {"second PDF page", text, pdf, page1, doc.parent_area(pdf, 1)},
      {"page not the PDF's", text, pdf, foreign, std::nullopt},
      {"PDF without a page", text, pdf, std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(f.s().live_text_frame(doc, c.id, c.parent, c.page), c.expected) << c.name;
  }
  EXPECT_TRUE(doc.parent_area(pdf, 1).has_value());
  EXPECT_TRUE(doc.parent_area(picture, std::nullopt).has_value());
}

// The live text overlay's rows, read against a class document, a real board and the shared
// board view: who typed, which text shows, its frame and the parent's page it sits on.
TEST(BoardTexts, ALiveTextRowNamesItsAuthorsRoleAndItsParentsPageOrIsNone) {
  SceneFixture f;
  const Uuid pdf = ink_id(20), picture = ink_id(21), typed = ink_id(24);
  const Uuid page0 = ink_id(30), page1 = ink_id(31), foreign = ink_id(32);
  f.with([&](scene::Board& b, scene::Board::Cx& cx) {
    b.insert_object(scene::TextContent{"板上全文", 24, 0, false, {}}, "文字", 200, 34,
                    scene::Vec2{5, 5}, cx);
  });
  const Uuid board_text = f.b().model.doc.objects.back().id;
  f.with_scene([&](CloudScene& s, CloudScene::Cx&) {
    for (const auto& [object, source] :
         {std::pair{pdf, ink_id(41)}, std::pair{picture, ink_id(42)}}) {
      ListedObject o;
      o.id = object;
      o.source_id = source;
      s.listed_objects.push_back(o);
    }
    s.pdf_pages[ink_id(41)] = {page0, page1};
  });
  const Json document{
      {"participants",
       Json::array({{{"id", "t"}, {"role", "teacher"}}, {{"id", "s"}, {"role", "student"}}})},
      {"mediaPlan",
       {{"bindings", Json::array({{{"participantId", "t"}, {"vendorUserId", "vt"}},
                                  {{"participantId", "s"}, {"vendorUserId", "vs"}},
                                  {{"participantId", "gone"}, {"vendorUserId", "vg"}}})}}}};
  const auto entry = [&](std::optional<Uuid> parent, std::optional<Uuid> page, bool omitted = false,
                         Uuid text = ink_id(24)) {
    realtime::live::text_live::LiveTextPacket p;
    p.text_id = text;
    p.parent_id = parent;
    p.page_id = page;
    p.x = 12;
    p.y = 34;
    p.box_width = 300;
    p.font_size = 20;
    p.colour = 0x112233;
    p.bold = true;
    p.text_omitted = omitted;
    p.text = omitted ? "" : "正在写";
    return p;
  };
  struct Case {
    const char* name;
    realtime::live::text_live::LiveTextPacket entry;
    std::string sender;
    std::optional<std::string> author;  // none: no row
    std::string text = "正在写";
    LiveTextPage page = {};
  };
  const Case cases[] = {
      {"a teacher's free text", entry(std::nullopt, std::nullopt), "vt", "老师"},
      {"a student's", entry(std::nullopt, std::nullopt), "vs", "学生"},
      {"a binding without its participant", entry(std::nullopt, std::nullopt), "vg", "学生"},
      {"an unbound sender", entry(std::nullopt, std::nullopt), "nobody", "学生"},
      {"omitted: the board's own text", entry(std::nullopt, std::nullopt, true, board_text), "vt",
       "老师", "板上全文"},
      {"omitted, not on the board", entry(std::nullopt, std::nullopt, true, typed), "vt", "老师",
       ""},
      {"on a picture", entry(picture, std::nullopt), "vs", "学生", "正在写", {true, std::nullopt}},
      {"on the PDF's second page", entry(pdf, page1), "vs", "学生", "正在写", {true, 1}},
      {"a page the PDF does not list", entry(pdf, foreign), "vs", std::nullopt},
      {"a derived page of a parent without a list",
       entry(picture, *ink::derived_page_id(3)),
       "vs",
       "学生",
       "正在写",
       {true, 3}},
      {"a plain id on a parent without a list", entry(picture, foreign), "vs", std::nullopt},
  };
  for (const Case& c : cases) {
    const auto row = author_role_label(c.entry, c.sender, document, f.b(), f.s());
    ASSERT_EQ(row.has_value(), c.author.has_value()) << c.name;
    if (!row) continue;
    EXPECT_EQ(row->key, c.sender) << c.name;
    EXPECT_EQ(row->author, *c.author) << c.name;
    EXPECT_EQ(row->kind, "文字") << c.name;
    EXPECT_EQ(row->text, c.text) << c.name;
    EXPECT_EQ(row->page, c.page) << c.name;
    EXPECT_EQ(row->frame, scene::make_rect(12, 34, 300, 28)) << c.name;  // one row of 1.4 × 20
    EXPECT_EQ(row->font_size, 20.0f) << c.name;
    EXPECT_EQ(row->colour, 0x112233u) << c.name;
    EXPECT_TRUE(row->bold) << c.name;
    EXPECT_EQ(row->text_omitted, c.entry.text_omitted) << c.name;
  }
}

}  // namespace
}  // namespace cloud_scene::testing
