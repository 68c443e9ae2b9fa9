// Every record writer: keys in declaration order, floats as their exact widened value, and a
// written record reads back as itself.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/base/json.hpp"
#include "core/model/board.hpp"
#include "core/model/ink.hpp"
#include "core/model/pdf_view.hpp"
#include "core/model/preparation.hpp"

namespace model {
namespace {

using base::json::dump;

const base::Uuid kId = base::Uuid::parse("0F8FAD5BD9CB469FA16570867728950E").value();
const base::Uuid kOther = base::Uuid::parse("a3d5e7f9-1b2c-4d3e-8f4a-5b6c7d8e9f00").value();
constexpr float kNan = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

TEST(RecordWriters, PdfViewRecords) {
  pdf_view::Anchor anchor;
  anchor.page_id = kId;
  anchor.point = {{}, 0.1, 0.5};
  anchor.viewport = {{}, -1, std::nan("")};
  anchor.zoom = 2;
  EXPECT_EQ(dump(anchor.serialize()),
            R"({"pageId":"0f8fad5b-d9cb-469f-a165-70867728950e","point":{"x":0.1,"y":0.5},)"
            R"("viewport":{"x":-1.0,"y":null},"zoom":2.0})");
  anchor.viewport.y = 3;
  EXPECT_TRUE(
      pdf_view::Anchor::eq(pdf_view::Anchor::from_value(anchor.serialize()).value(), anchor));

  const pdf_view::Viewport viewport{{}, 0.1f, 2.0f, kNan, kInf};
  EXPECT_EQ(dump(viewport.serialize()),
            R"({"x":0.10000000149011612,"y":2.0,"width":null,"height":null})");
}

TEST(RecordWriters, BoardRecords) {
  const board::Placement placement{{}, 0.1f, 20, kInf, 200, -3};
  EXPECT_EQ(dump(placement.serialize()),
            R"({"x":0.10000000149011612,"y":20.0,"width":null,"height":200.0,"zIndex":-3})");
  const board::Placement finite{{}, 0.1f, 20, 30, 200, 7};
  EXPECT_TRUE(board::Placement::from_value(finite.serialize()).value() == finite);

  board::Source file{{board::Source::File{kId, kOther, kId, kOther}}};
  EXPECT_EQ(dump(file.serialize()),
            R"({"assetVersionId":"0f8fad5b-d9cb-469f-a165-70867728950e",)"
            R"("manifestId":"a3d5e7f9-1b2c-4d3e-8f4a-5b6c7d8e9f00",)"
            R"("sourcePreparationSnapshotId":"0f8fad5b-d9cb-469f-a165-70867728950e",)"
            R"("sourceItemId":"a3d5e7f9-1b2c-4d3e-8f4a-5b6c7d8e9f00"})");
  board::Source live{{board::Source::Live{kOther}}};
  EXPECT_EQ(dump(live.serialize()), R"({"participantId":"a3d5e7f9-1b2c-4d3e-8f4a-5b6c7d8e9f00"})");
}

TEST(RecordWriters, InkPoint) {
  EXPECT_EQ(dump(ink::Point{{}, 0.1f, 2}.serialize()), R"({"x":0.10000000149011612,"y":2.0})");
  EXPECT_EQ(dump(ink::Point{{}, kNan, 2}.serialize()), R"({"x":null,"y":2.0})");
}

TEST(RecordWriters, PreparationRecords) {
  using namespace preparation;
  EXPECT_EQ(dump(Stage{{}, LessonStage::review, 10, std::nullopt}.serialize()),
            R"({"kind":"review","minutes":10})");
  EXPECT_EQ(dump(Stage{{}, LessonStage::warmup, 0, "热身"}.serialize()),
            R"({"kind":"warmup","minutes":0,"goal":"热身"})");
  EXPECT_EQ(dump(Source{{}, Source::AssetVersion{"a", "v", "m"}}.serialize()),
            R"({"kind":"asset_version","assetId":"a","assetVersionId":"v","manifestId":"m"})");
  EXPECT_EQ(dump(Source{{}, Source::Upload{"a", "u"}}.serialize()),
            R"({"kind":"upload","assetId":"a","uploadId":"u"})");

  Item item;
  item.id = "i";
  item.label = "l";
  item.source = Source{{}, Source::Upload{"a", "u"}};
  EXPECT_EQ(dump(item.serialize()),
            R"({"id":"i","label":"l","source":{"kind":"upload","assetId":"a","uploadId":"u"},)"
            R"("stage":"teach"})");
  item.teacher_note = "n";
  item.start_position_ms = 18446744073709551615ull;
  item.start_page_id = "p";
  item.section = "s";
  item.stage = LessonStage::wrapup;
  EXPECT_EQ(dump(item.serialize()),
            R"({"id":"i","label":"l","source":{"kind":"upload","assetId":"a","uploadId":"u"},)"
            R"("stage":"wrapup","teacherNote":"n","section":"s","startPageId":"p",)"
            R"("startPositionMs":18446744073709551615})");
  EXPECT_TRUE(Item::from_value(item.serialize()).value() == item);
  EXPECT_EQ(as_str(LessonStage::wrapup), base::json::Json("wrapup"));
}

}  // namespace
}  // namespace model
