#include <gtest/gtest.h>

#include "core/realtime/document/points.hpp"

namespace {

using base::json::Json;

TEST(PointList, ReadsNumbersAtFloatPrecisionOrNothing) {
  const auto points = realtime::document::points_from_value(
      Json::parse(R"([{"x": 1, "y": 2}, {"x": 0.1, "y": 3}])"));
  ASSERT_TRUE(points);
  ASSERT_EQ(points->size(), 2u);
  EXPECT_EQ((*points)[0], (std::pair<double, double>{1, 2}));
  EXPECT_EQ((*points)[1].first, 0.10000000149011612);
  EXPECT_FALSE(realtime::document::points_from_value(
      Json::parse(R"([{"x": 1, "y": 2}, {"x": 0.1, "y": 3}, {"x": 1}])")));
  EXPECT_FALSE(realtime::document::points_from_value(Json::parse(R"([{"x": "1", "y": 2}])")));
  EXPECT_FALSE(realtime::document::points_from_value(Json::parse(R"([[1, 2]])")));
  EXPECT_TRUE(realtime::document::points_from_value(Json::array())->empty());
}

}  // namespace
