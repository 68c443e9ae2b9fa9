// The shared text records and saves without a window: records read and written, pages named,
// board edits queued with the revisions they expect, and each way a save can end.
#include <gtest/gtest.h>

#include "desktop/cloud_scene/ink/records.hpp"
#include "desktop/cloud_scene/texts/saves.hpp"
#include "ink_records.hpp"

namespace cloud_scene::texts {
namespace {

using ink::testing::ink_id;

// Attached records hang on this parent unless a test names another. Its number stays clear of the
// small ones used for texts and of 800 and 801 used for pages, so no id plays two roles.
const Uuid kParent = ink_id(700);

// Builds a record as it is sent, without the id, revision and author that a stored copy carries.
// Only the text and x vary, so two calls with the same arguments hold the same content.
Json record(std::string text, float x = 10) {
  return Json{
      {"text", std::move(text)},
      {"fontSize", 24.0},
      {"color", 0x333333u},
      {"bold", false},
      {"font", "sans"},
      {"deleted", false},
      {"placement", {{"x", x}, {"y", 20.0}, {"width", 200.0}, {"height", 40.0}, {"zIndex", 0}}}};
}
// Turns a sent record into the document's copy by adding its three own members. The id is a fixed
// "x" and not the key the record is kept under, which does no harm because content comparison
// skips it.
Json stored(Json r, std::string revision, std::string author = "a") {
  r["id"] = "x";
  r["revision"] = std::move(revision);
  r["authorParticipantId"] = std::move(author);
  return r;
}
// Takes the record by value, so the caller's copy stays unattached. With no pageId the text
// belongs to the parent as a whole.
Json attached(Json r, const Uuid& parent = kParent) {
  r["parentId"] = parent.to_string();
  r["baseSize"] = Json{{"x", 400.0}, {"y", 300.0}};
  return r;
}

// Owns the three maps that a TextBook refers to. What the functions under test change through
// book() is read back from these fields, so a Book must outlive the view it hands out.
struct Book {
  std::map<Uuid, Json> shared;
  std::map<Uuid, std::string> revisions;
  PendingSaves pending;
  TextBook book() { return {shared, revisions, pending}; }
};

// Three comparisons of differing strictness: strict_equal tells the reordered record apart,
// same_value accepts it but still counts extra members, and same_content also skips id, revision
// and author.
TEST(TextRecords, EqualityIgnoresOrderAndNumberFormAndOnlyTheDocumentsOwnMembers) {
  Json reordered = Json::object();
  const Json a = record("你好");
  for (const char* key : {"placement", "font", "deleted", "bold", "color", "fontSize", "text"})
    reordered[key] = a[key];
  reordered["fontSize"] = 24;  // an integer of the same value
  EXPECT_TRUE(same_value(a, reordered));
  EXPECT_FALSE(base::json::strict_equal(a, reordered));
  EXPECT_FALSE(same_value(a, record("你好", 11)));
  // Cast to unsigned 64 bits, -1 becomes exactly this maximum, so a comparison that merely
  // converts one side would call them equal. The sign has to be looked at first.
  EXPECT_FALSE(same_value(Json(-1), Json(std::numeric_limits<std::uint64_t>::max())));
  EXPECT_TRUE(same_content(a, stored(reordered, "9")));
  EXPECT_FALSE(same_value(a, stored(a, "9")));
  Json more = stored(a, "9");
  // pageId says where the text sits, so it counts as content, unlike the three members stored()
  // adds.
  more["pageId"] = Uuid::new_v4().to_string();
  EXPECT_FALSE(same_content(a, more));
  EXPECT_FALSE(same_content(a, stored(record("你们"), "9")));
}

// A revision is text holding a whole decimal number. Trailing letters or a JSON number read as 0,
// and a record with no revision gives "0", the same value a text never saved before expects.
TEST(TextRecords, RevisionsReadAsDecimalText) {
  EXPECT_EQ(revision_number(Json{{"revision", "+17"}}), 17u);
  EXPECT_EQ(revision_number(Json{{"revision", "1a"}}), 0u);
  EXPECT_EQ(revision_number(Json{{"revision", 17}}), 0u);
  EXPECT_EQ(revision_text(Json::object()), "0");
  EXPECT_EQ(revision_text(Json{{"revision", "42"}}), "42");
}

// Page numbers count from zero: with two listed pages, page 1 is p1 and page 2 is already past the
// end. A parent without a page list gets an id derived from the number instead.
TEST(TextRecords, PagesAreNamedByTheParentsListOrByNumber) {
  const Uuid p0 = ink_id(800), p1 = ink_id(801);
  const ParentPages pdf{.listed = true, .pdf = std::vector<Uuid>{p0, p1}};
  const ParentPages unlisted{};
  const ParentPages live{.listed = true, .live = true};
  const ParentPages web{.listed = true, .web = true};
  const ParentPages no_list{.listed = true};
  struct Case {
    const char* name;
    ParentPages parent;
    std::optional<std::uint64_t> page;
    // Two levels of optional keep two answers apart: an empty outer one means the page cannot be
    // named, while a filled outer one holding nothing means the text belongs to the whole parent.
    std::optional<std::optional<Uuid>> want;  // none: unresolved
  };
  // The last case guards against truncation: 1 << 33 cut to 32 bits is 0, which would quietly name
  // page 0 instead of failing.
  const std::vector<Case> cases{
      {"pdf page", pdf, 1, std::optional<Uuid>(p1)},
      {"pdf page beyond the list", pdf, 2, std::nullopt},
      {"pdf without a page", pdf, std::nullopt, std::nullopt},
      {"not listed", unlisted, std::nullopt, std::nullopt},
      {"live video", live, std::nullopt, std::optional<Uuid>()},
      {"live video page", live, 0, std::nullopt},
      {"web page", web, 3, ink::derived_page_id(3)},
      {"web whole", web, std::nullopt, std::optional<Uuid>()},
      {"no list, page 3", no_list, 3, ink::derived_page_id(3)},
      {"no list, whole", no_list, std::nullopt, std::optional<Uuid>()},
      {"no list, page past 32 bits", no_list, std::uint64_t{1} << 33, std::nullopt},
  };
  for (const Case& c : cases) {
    const PageRef got = resolve_page(c.parent, c.page);
    if (!c.want) {
      EXPECT_FALSE(got.has_value()) << c.name;
    } else {
      ASSERT_TRUE(got.has_value()) << c.name;
      EXPECT_EQ(*got, *c.want) << c.name;
    }
  }
}

TEST(TextRecords, ABoardTextAndItsRecordReadBackAsEachOther) {
  scene::SceneObject o;
  o.id = ink_id(1);
  o.title = "文字";
  o.frame = scene::make_rect(10, 20, 200, 40);
  o.content = scene::TextContent{"楷书", 24, 0x112233, false, scene::TextFont::Kai};
  o.attachment = scene::Attachment{3, kParent, {400, 300}};
  // Listed but with no pages of its own, so page 3 is named by the id derived from 3 and not
  // looked up.
  const auto no_list = [](const Uuid&) { return ParentPages{.listed = true}; };
  const auto r = record_of(o, no_list);
  ASSERT_TRUE(r);
  EXPECT_EQ((*r)["font"], "kai");
  EXPECT_EQ((*r)["pageId"], ink::derived_page_id(3)->to_string());
  EXPECT_EQ((*r)["placement"]["zIndex"], 0);
  // The lookup knows nothing about the parent, yet page 3 must come back, because a derived page
  // id can be matched to its number without a list.
  const auto back = object_of(o.id, *r, [](const Uuid&) { return std::nullopt; });
  ASSERT_TRUE(back);
  EXPECT_EQ(back->attachment, o.attachment);
  EXPECT_EQ(back->frame, o.frame);
  EXPECT_EQ(back->as<scene::TextContent>()->font, scene::TextFont::Kai);
  EXPECT_TRUE(same_value(*record_of(*back, no_list), *r));
  // An unlisted parent gives no record: the page cannot be named.
  EXPECT_FALSE(record_of(o, [](const Uuid&) { return ParentPages{}; }));

  struct Case {
    const char* name;
    std::function<void(Json&)> edit;
    bool reads;
    scene::TextFont font = scene::TextFont::Sans;
  };
  // Only the font is forgiving: a missing or unknown name reads as Sans. Any other member that is
  // missing, of the wrong type or out of range makes the whole record unreadable, and so does a
  // deletion mark.
  const std::vector<Case> cases{
      {"plain", [](Json&) {}, true},
      {"unknown font", [](Json& j) { j["font"] = "comic"; }, true},
      {"no font", [](Json& j) { j.erase("font"); }, true},
      {"song", [](Json& j) { j["font"] = "song"; }, true, scene::TextFont::Song},
      {"deleted", [](Json& j) { j["deleted"] = true; }, false},
      {"no placement", [](Json& j) { j.erase("placement"); }, false},
      {"text not a string", [](Json& j) { j["text"] = 5; }, false},
      {"negative colour", [](Json& j) { j["color"] = -1; }, false},
      {"colour past 32 bits", [](Json& j) { j["color"] = std::uint64_t{1} << 32; }, false},
      {"bold not a flag", [](Json& j) { j["bold"] = 1; }, false},
      {"parent not a UUID",
       [](Json& j) {
         j = attached(j);
         j["parentId"] = "p";
       },
       false},
      {"attached without base size",
       [](Json& j) {
         j = attached(j);
         j.erase("baseSize");
       },
       false},
      {"page of no list, not derived",
       [](Json& j) {
         // Without a page list only a derived id can be turned back into a number, so an arbitrary
         // UUID leaves the page unknown and the record is refused.
         j = attached(j);
         j["pageId"] = ink_id(5).to_string();
       },
       false},
  };
  for (const Case& c : cases) {
    Json j = record("字");
    c.edit(j);
    const auto object = object_of(ink_id(2), j, [](const Uuid&) { return std::nullopt; });
    EXPECT_EQ(object.has_value(), c.reads) << c.name;
    if (object) {
      EXPECT_EQ(object->as<scene::TextContent>()->font, c.font) << c.name;
      // Writing the object back gives the font actually used, so "comic" goes out under the name
      // of Sans and the unknown name is not kept.
      EXPECT_EQ((*record_of(*object, no_list))["font"], std::string(c.font.name())) << c.name;
    }
  }
}

// queue_edits compares two snapshots of the board's texts: a changed or new text queues its
// record, and a vanished one queues its old record marked deleted, unless its parent vanished too.
TEST(TextSaves, BoardEditsQueueWithTheRevisionsTheyExpect) {
  const Uuid known = ink_id(1), fresh = ink_id(2), gone = ink_id(3), child = ink_id(4),
             lone_child = ink_id(5);
  Book b;
  b.revisions = {{known, "7"}, {gone, "4"}, {child, "2"}, {lone_child, "3"}};
  const std::map<Uuid, Json> before{{known, record("旧")},
                                    {gone, record("走")},
                                    {child, attached(record("子"))},
                                    {lone_child, attached(record("单"), ink_id(701))}};
  std::map<Uuid, Json> now{{known, record("新")}, {fresh, record("生")}};
  // An edit already waiting when the parent goes: it must be removed from the queue, not just left
  // without a deletion.
  b.pending[child] = {"2", attached(record("子改"))};
  // kParent left the board with its child; ink_id(701) is still there.
  const auto on_board = [](const Uuid& id) { return id == ink_id(701); };
  queue_edits(now, before, on_board, b.book());
  EXPECT_EQ(b.pending.at(known), (PendingTextSave{"7", record("新")}));
  EXPECT_EQ(b.pending.at(fresh).expected_revision, "0");
  EXPECT_EQ(b.pending.at(gone).record["deleted"], true);
  EXPECT_EQ(b.pending.at(gone).expected_revision, "4");
  EXPECT_FALSE(b.pending.contains(child));  // went with its parent, nothing sent
  EXPECT_EQ(b.pending.at(lone_child).record["deleted"], true);

  // A second edit before the send keeps the first expected revision, whatever was read since.
  b.revisions[known] = "8";
  // The draft was begun on revision 7. Sending it with 8 would claim its writer had seen the newer
  // text and let it overwrite that text, so the record is replaced but 7 stays.
  std::map<Uuid, Json> again = now;
  again[known] = record("更新");
  queue_edits(again, now, on_board, b.book());
  EXPECT_EQ(b.pending.at(known), (PendingTextSave{"7", record("更新")}));
  // Nothing changed: nothing queued anew.
  b.pending.clear();
  // Both snapshots are the same, so nothing is queued even though the queue is empty and revisions
  // are known: only a difference between snapshots counts as an edit.
  queue_edits(again, again, on_board, b.book());
  EXPECT_TRUE(b.pending.empty());
}

// Each case starts with one save of "一" sent at revision 3 and still pending. complete_save
// compares what was sent with the current draft and with the document's copy to decide what stays
// queued.
TEST(TextSaves, EachWayASaveEnds) {
  const Uuid id = ink_id(1);
  const Json sent = record("一");
  struct Case {
    const char* name;
    std::function<void(Book&)> before;  // the state when the answer comes
    // The first part is the service's answer or its refusal; the second is the document's own
    // record, if one was read after a refusal.
    SaveAnswer answer;
    bool parent_on_board = true;
    SaveOutcome outcome;
    std::function<void(const Book&)> check;
  };
  const std::vector<Case> cases{
      {"saved",
       [](Book&) {},
       {stored(sent, "5"), std::nullopt},
       true,
       SaveOutcome::saved,
       [&](const Book& b) {
         EXPECT_TRUE(b.pending.empty());
         EXPECT_EQ(b.revisions.at(id), "5");
         EXPECT_EQ(b.shared.at(id)["revision"], "5");
       }},
      {"edited during the save",
       [&](Book& b) {
         b.pending[id] = {"3", record("一二")};
       },
       {stored(sent, "5"), std::nullopt},
       true,
       SaveOutcome::saved,
       [&](const Book& b) {
         // The draft no longer equals what was sent, so it stays queued. Its expected revision
         // moves from 3 to 5, or the next save would be refused because of this view's own earlier
         // one.
         EXPECT_EQ(b.pending.at(id), (PendingTextSave{"5", record("一二")}));
       }},
      {"an older answer",
       [&](Book& b) { b.shared[id] = stored(record("别人"), "9"); },
       {stored(sent, "5"), std::nullopt},
       true,
       SaveOutcome::saved,
       [&](const Book& b) {
         // Revision 9 was already read when the answer for 5 arrives, so the shared copy must not
         // go back. The save itself still counts as done and leaves the queue.
         EXPECT_EQ(b.shared.at(id)["text"], "别人");
         EXPECT_TRUE(b.pending.empty());
       }},
      {"refused",
       [](Book&) {},
       {std::unexpected(std::string("文字已修改，请重试")), std::nullopt},
       true,
       SaveOutcome::failed,
       [&](const Book& b) { EXPECT_EQ(b.pending.at(id).expected_revision, "3"); }},
      {"refused for another writer's newer text",
       [](Book&) {},
       {std::unexpected(std::string("文字已修改，请重试")), stored(record("老师改"), "8", "s")},
       true,
       SaveOutcome::failed,
       [&](const Book& b) {
         // The document's text differs from what was sent, so this is a real conflict. The shared
         // copy takes the newer text while the draft waits for its writer to decide.
         EXPECT_EQ(b.pending.at(id).record, sent);  // the draft stays
         EXPECT_EQ(b.shared.at(id)["text"], "老师改");
       }},
      {"refused, but it had landed",
       [](Book&) {},
       {std::unexpected(std::string("文字已修改，请重试")), stored(sent, "6")},
       true,
       SaveOutcome::landed,
       [&](const Book& b) {
         // The document holds exactly what was sent, so an earlier try had succeeded and the
         // refusal is no failure. Revision 6 is taken from the document's record, since a refusal
         // carries none.
         EXPECT_TRUE(b.pending.empty());
         EXPECT_EQ(b.revisions.at(id), "6");
       }},
      {"refused, landed, edited since",
       [&](Book& b) {
         b.pending[id] = {"3", record("一二")};
       },
       {std::unexpected(std::string("文字已修改，请重试")), stored(sent, "6")},
       true,
       SaveOutcome::landed,
       [&](const Book& b) {
         // Landing is judged by the record sent, not by the current draft. "一" is in the document,
         // so "一二" stays queued and now expects 6.
         EXPECT_EQ(b.pending.at(id), (PendingTextSave{"6", record("一二")}));
       }},
      {"parent left",
       [](Book&) {},
       {stored(sent, "5"), std::nullopt},
       false,
       SaveOutcome::saved,
       [](const Book&) {}},
  };
  for (const Case& c : cases) {
    Book b;
    b.pending[id] = {"3", sent};
    c.before(b);
    // The job carries its own copy of what was sent, because the pending entry may have been
    // edited since.
    const SaveOutcome got =
        complete_save({id, {"3", sent}, "c", "l"}, c.answer, c.parent_on_board, b.book());
    EXPECT_EQ(got, c.outcome) << c.name;
    c.check(b);
  }
  // A parent that left drops an attached save whatever the answer.
  Book b;
  // Being attached makes the difference: the "parent left" case above has no parentId and ends as
  // saved, while here even a refusal ends as dropped and leaves no failure behind.
  b.pending[id] = {"3", attached(sent)};
  EXPECT_EQ(complete_save({id, {"3", attached(sent)}, "c", "l"},
                          {std::unexpected(std::string("x")), std::nullopt}, false, b.book()),
            SaveOutcome::dropped);
  EXPECT_TRUE(b.pending.empty());
}

// settle_landed needs no answer from the service: it compares the queue with the shared records
// and returns how many entries it settled. The first matches and takes revision 4; the second
// differs, so it stays and still expects 3.
TEST(TextSaves, AQueuedSaveTheDocumentHoldsIsSettledBeforeItIsSent) {
  Book b;
  b.pending[ink_id(1)] = {"3", record("到了")};
  b.pending[ink_id(2)] = {"3", record("没到")};
  b.shared[ink_id(1)] = stored(record("到了"), "4");
  b.shared[ink_id(2)] = stored(record("旧的"), "3");
  EXPECT_EQ(settle_landed(b.book()), 1u);
  EXPECT_FALSE(b.pending.contains(ink_id(1)));
  EXPECT_EQ(b.revisions.at(ink_id(1)), "4");
  EXPECT_EQ(b.pending.at(ink_id(2)).expected_revision, "3");
}

TEST(TextSaves, AFailedSaveIsDescribedForTheDiagnostics) {
  const Json fields =
      failure_fields({ink_id(1), {"3", attached(record("你好ab"))}, "c", "l"}, "E", true);
  EXPECT_EQ(fields["object"], ink_id(1).to_string());
  EXPECT_EQ(fields["revision"], "3");
  // Length counts characters, not bytes: "你好ab" has 4 characters but takes 8 bytes in UTF-8.
  EXPECT_EQ(fields["textLength"], 4);
  EXPECT_EQ(fields["attached"], true);
  EXPECT_EQ(fields["inRoom"], true);
  EXPECT_EQ(fields["deleted"], false);
}

}  // namespace
}  // namespace cloud_scene::texts
