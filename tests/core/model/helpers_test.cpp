/*
 * Covers small helpers around the model code: reading point lists, filtering the request headers
 * of a service answer, recognising log files and starting the media state memory. The point and
 * header readers are strict as a whole, so one bad element fails the list. For headers the tests
 * also fix which message is returned for which kind of fault.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/model/log_files.hpp"
#include "core/model/points.hpp"
#include "core/model/request_headers.hpp"

namespace {

using base::json::Json;

TEST(PointList, ReadsNumbersAtFloatPrecisionOrNothing) {
  const auto points = realtime::document::points_from_value(
      Json::parse(R"([{"x": 1, "y": 2}, {"x": 0.1, "y": 3}])"));
  ASSERT_TRUE(points);
  ASSERT_EQ(points->size(), 2u);
  EXPECT_EQ((*points)[0], (std::pair<double, double>{1, 2}));
  // The coordinate passes through a 32-bit float before it is widened to double, so 0.1 comes back
  // as the nearest float value. Comparing with 0.1 would fail.
  EXPECT_EQ((*points)[1].first, 0.10000000149011612);
  // Two good points do not help: the third has no y, and the whole list is refused.
  EXPECT_FALSE(realtime::document::points_from_value(
      Json::parse(R"([{"x": 1, "y": 2}, {"x": 0.1, "y": 3}, {"x": 1}])")));
  EXPECT_FALSE(realtime::document::points_from_value(Json::parse(R"([{"x": "1", "y": 2}])")));
  // Points must be objects here, and a pair written as an array is not accepted.
  EXPECT_FALSE(realtime::document::points_from_value(Json::parse(R"([[1, 2]])")));
  // An empty array is a valid list with no points, which differs from the empty result of a failed
  // read.
  EXPECT_TRUE(realtime::document::points_from_value(Json::array())->empty());
}

Json headers_answer(const Json& list) {
  // The key has to match the name that the tests pass as the second argument of request_headers.
  return Json{{"headers", list}};
}
Json header(const std::string& name, const Json& value) {
  return Json{{"name", name}, {"value", value}};
}

TEST(RequestHeaders, AcceptsOnlyContentAndOssHeaders) {
  // Sixteen headers are the most allowed. The seventeenth is acceptable by itself, so only the
  // count can cause the error.
  Json sixteen = Json::array();
  for (int i = 0; i < 16; ++i) sixteen.push_back(header("x-oss-meta-" + std::to_string(i), "v"));
  EXPECT_EQ(materials::request_headers(headers_answer(sixteen), "headers")->size(), 16u);
  Json seventeen = sixteen;
  seventeen.push_back(header("Content-Type", "a"));
  EXPECT_EQ(materials::request_headers(headers_answer(seventeen), "headers").error(),
            "文件请求头过多");

  struct Row {
    Json element;
    const char* error;  // nullptr: accepted
  };
  // Names are compared without regard to case, and the x-oss- prefix needs its final dash:
  // "x-oss-" passes and "x-oss" does not. A value may have 8192 characters but not 8193. Line
  // breaks are refused because they would end the header line and begin another. An element of the
  // wrong shape gets a different message from a header that is well formed but not allowed.
  const Row rows[] = {
      {header("Content-Type", "image/png"), nullptr},
      {header("X-OSS-Meta-Owner", "a"), nullptr},
      {header("content-md5", "a"), nullptr},
      {header("Content-Length", "5"), nullptr},
      {header("x-oss-", "a"), nullptr},
      {header("x-oss", "a"), "文件请求包含不支持的请求头"},
      {header("authorization", "a"), "文件请求包含不支持的请求头"},
      {header("", "a"), "文件请求包含不支持的请求头"},
      {header("x-oss-a", std::string(8192, 'v')), nullptr},
      {header("x-oss-a", std::string(8193, 'v')), "文件请求包含不支持的请求头"},
      {header("x-oss-a", "a\r\nHost: evil"), "文件请求包含不支持的请求头"},
      {header("x-oss-a", "a\nb"), "文件请求包含不支持的请求头"},
      {header("x-oss-a", 5), "素材服务响应格式错误"},
      {Json{{"name", "x-oss-a"}}, "素材服务响应格式错误"},
      {Json("x-oss-a"), "素材服务响应格式错误"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.element.dump());
    const auto result =
        materials::request_headers(headers_answer(Json::array({row.element})), "headers");
    if (row.error == nullptr) {
      ASSERT_TRUE(result) << result.error();
      // The name is returned as it was written, so X-OSS-Meta-Owner keeps its capitals although
      // matching ignores them.
      EXPECT_EQ((*result)[0].first, row.element["name"].get<std::string>());
    } else {
      ASSERT_FALSE(result);
      EXPECT_EQ(result.error(), row.error);
    }
  }
  // A missing list and a list that is not an array share one message, separate from the one for a
  // malformed element.
  EXPECT_EQ(materials::request_headers(Json::object(), "headers").error(), "文件请求头格式错误");
  EXPECT_EQ(materials::request_headers(headers_answer(Json::object()), "headers").error(),
            "文件请求头格式错误");
}

TEST(LogFiles, OnlyTheJsonlExtension) {
  const std::filesystem::path folder = "/logs";
  // A name that is only a dot and the extension has no extension for std::filesystem, so .jsonl is
  // refused like the bare word jsonl.
  const std::pair<const char*, bool> names[] = {
      {"media-20261221T171227Z-4242.jsonl", true},
      {"a.b.jsonl", true},
      {"a.JSONL", false},
      {"a.jsonl.gz", false},
      {"a.json", false},
      {".jsonl", false},
      {"jsonl", false},
  };
  for (const auto& [name, is_log] : names) {
    SCOPED_TRACE(name);
    const std::filesystem::directory_entry entry(folder / name);
    const auto path = media_diagnostics::is_log_file(entry);
    EXPECT_EQ(path.has_value(), is_log);
    if (path) {
      EXPECT_EQ(*path, folder / name);
    }
  }
}

TEST(MediaStateMemory, StartsWithNoState) {
  // Taken before make, so the comparison also holds when both readings of the steady clock are
  // equal.
  const auto before = std::chrono::steady_clock::now();
  const auto memory = media_diagnostics::MediaStateMemory::make();
  EXPECT_TRUE(memory.last_state.is_null());
  EXPECT_GE(memory.last_at, before);
}

}  // namespace
