/*
 * Checks that JSON lists of x/y objects become pairs of doubles, and that one bad element refuses
 * the whole list. The packed form of a list must give the same result as the plain one, whether
 * that is points or a refusal.
 */
#include <gtest/gtest.h>

#include "core/base/json_packed.hpp"
#include "core/realtime/document/points.hpp"

namespace {

using base::json::Json;

TEST(PointList, ReadsNumbersAtFloatPrecisionOrNothing) {
  const auto points = realtime::document::points_from_value(
      Json::parse(R"([{"x": 1, "y": 2}, {"x": 0.1, "y": 3}])"));
  ASSERT_TRUE(points);
  ASSERT_EQ(points->size(), 2u);
  EXPECT_EQ((*points)[0], (std::pair<double, double>{1, 2}));
  // 0.1 rounded to the nearest float and widened back to double; a value kept at double precision
  // would fail here.
  EXPECT_EQ((*points)[1].first, 0.10000000149011612);
  EXPECT_FALSE(realtime::document::points_from_value(
      Json::parse(R"([{"x": 1, "y": 2}, {"x": 0.1, "y": 3}, {"x": 1}])")));
  EXPECT_FALSE(realtime::document::points_from_value(Json::parse(R"([{"x": "1", "y": 2}])")));
  EXPECT_FALSE(realtime::document::points_from_value(Json::parse(R"([[1, 2]])")));
  // An empty list is a valid result without points, not a refusal.
  EXPECT_TRUE(realtime::document::points_from_value(Json::array())->empty());
}

TEST(PointList, APackedListReadsAsThePlainOne) {
  for (const char* list :
       {R"([{"x": 1.0, "y": 2.5}, {"x": 0.1, "y": -3e10}])", R"([{"y": 0.1, "x": 1.0}])",
        R"([{"x": 1.0, "y": 2.0, "p": 0.5}])", R"([{"x": 1.0}, {"x": 2.0}])", R"([{"y": 1.0}])"}) {
    SCOPED_TRACE(list);
    const Json plain = Json::parse(list);
    const auto block = base::json::packed(plain);
    ASSERT_TRUE(block);
    EXPECT_EQ(realtime::document::points_from_value(*block),
              realtime::document::points_from_value(plain));
    // Separate flags, both starting false, show whether the two forms also agree on reporting a
    // list as invalid.
    bool plain_invalid = false, packed_invalid = false;
    EXPECT_EQ(realtime::document::read_points(*block, packed_invalid),
              realtime::document::read_points(plain, plain_invalid));
    EXPECT_EQ(packed_invalid, plain_invalid);
  }
}

}  // namespace
