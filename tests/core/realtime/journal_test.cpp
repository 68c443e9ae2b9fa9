/*
 * Checks that records of accepted operations, written to disk and read back, rebuild the document
 * they came from. The fixture applies three strokes and keeps the starting document, one record
 * per stroke and the document text after each. The tests then write records, shorten or alter
 * them, and replay them onto a copy of the start; the number applied tells which of the kept texts
 * the result must equal. A last test covers the journal file itself, its permissions and a link in
 * its place.
 */
#include "core/realtime/client/journal.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "../control/temp_folder.hpp"
#include "classroom_fixture.hpp"
#include "core/realtime/document/document.hpp"

namespace {

using base::json::Json;
using test::Classroom;
using test::J;
using test::oid;
using namespace realtime::client;
namespace document = realtime::document;

struct JournalTest : ::testing::Test {
  TempFolder folder;
  std::filesystem::path point = folder.path() / "point.json";
  Classroom room;
  // Copied before SetUp changes the room, and declared after room because members are initialised
  // in order.
  Json start = room.doc.value();
  std::vector<std::string> texts;  // the document after each record
  std::vector<Json> records;

  void SetUp() override {
    for (int n = 1; n <= 3; ++n) {
      // Read before the operation runs: a record names the sequence it follows, not the one it
      // produces.
      const std::uint64_t after = document::sequence(room.doc.value());
      Json commit{{"id", oid(100 + n)}, {"author", "s1"},
                  {"path", "ink"},      {"body", Classroom::stroke(oid(n))},
                  {"at", room.at},      {"connections", room.connections}};
      auto reply = room.run("s1", "ink", commit["body"]);
      ASSERT_TRUE(reply.has_value());
      // The receipt is part of the document text, so replay must write the same receipt under the
      // commit's id for the texts to match.
      room.doc.record_receipt(oid(100 + n), *reply);
      records.push_back(journal_record(start["room"], after, std::move(commit)));
      texts.push_back(room.text());
    }
  }
  std::string journal_text() const {
    std::ifstream in(journal_path(point), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  void write_journal(const std::string& text) const {
    std::ofstream(journal_path(point), std::ios::binary | std::ios::trunc) << text;
  }
  // The start document with what the journal on disk replays onto it.
  std::pair<std::size_t, std::string> replayed() const {
    Json doc = start;
    const std::size_t applied = replay_journal(doc, read_journal(point));
    return {applied, base::json::dump(doc)};
  }
};

TEST_F(JournalTest, ACutLastRecordOpensToTheLastWholeOne) {
  ASSERT_TRUE(append_journal(point, {records[0], records[1]}));
  ASSERT_TRUE(append_journal(point, {records[2]}));
  const std::string whole = journal_text();
  EXPECT_EQ(replayed(), std::make_pair(std::size_t{3}, texts[2]));
  // The search starts before the final newline, so it finds the end of the second record. The cuts
  // then run from no third record at all to one lacking only its newline, and none of them may
  // apply it.
  const std::size_t last = whole.rfind('\n', whole.size() - 2) + 1;
  for (std::size_t cut = last; cut < whole.size(); ++cut) {
    write_journal(whole.substr(0, cut));
    EXPECT_EQ(replayed(), std::make_pair(std::size_t{2}, texts[1])) << cut;
  }
}

TEST_F(JournalTest, BrokenForeignOrDetachedRecordsAreNeverApplied) {
  ASSERT_TRUE(append_journal(point, records));
  const std::string whole = journal_text();
  const std::size_t second = whole.find('\n') + 1;
  // A changed byte in the second record: only the first applies.
  std::string corrupt = whole;
  // Flipping one bit is enough; the intact third record is not applied either, as the count stays
  // at 1.
  corrupt[second + 40] ^= 0x01;
  write_journal(corrupt);
  EXPECT_EQ(replayed(), std::make_pair(std::size_t{1}, texts[0]));
  // Another class's journal.
  Json foreign = records[0];
  foreign["room"] = "another";
  remove_journal(point);
  ASSERT_TRUE(append_journal(point, {foreign}));
  EXPECT_EQ(replayed().first, 0u);
  // A record that follows no sequence the point reached.
  Json ahead = records[1];
  remove_journal(point);
  ASSERT_TRUE(append_journal(point, {ahead}));
  EXPECT_EQ(replayed(), std::make_pair(std::size_t{0}, base::json::dump(start)));
  // Records a newer point already holds are passed over.
  Json doc = J(texts[0]);
  remove_journal(point);
  ASSERT_TRUE(append_journal(point, records));
  EXPECT_EQ(replay_journal(doc, read_journal(point)), 2u);
  EXPECT_EQ(base::json::dump(doc), texts[2]);
}

TEST_F(JournalTest, IsPrivateAndNeverFollowsALink) {
  ASSERT_TRUE(append_journal(point, {records[0]}));
  EXPECT_EQ(
      std::filesystem::status(journal_path(point)).permissions() & std::filesystem::perms::all,
      std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  remove_journal(point);
  const auto target = folder.path() / "elsewhere";
  std::ofstream(target) << "";
  std::filesystem::create_symlink(target, journal_path(point));
  // Neither call goes through the link: appending fails, reading finds nothing and the target
  // stays at 0 bytes.
  EXPECT_FALSE(append_journal(point, {records[0]}));
  EXPECT_TRUE(read_journal(point).empty());
  EXPECT_EQ(std::filesystem::file_size(target), 0u);
}

}  // namespace
