/*
 * Pins which headers a materials answer may ask a file request to carry. request_headers() reads a
 * list of name and value objects and returns the pairs, or an error text. The limit on their
 * number is tested first, then a table tries one element at a time, and last come answers whose
 * list is absent or not an array.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/materials/request_headers.hpp"

namespace {

using base::json::Json;

Json headers_answer(const Json& list) {
  return Json{{"headers", list}};
}
Json header(const std::string& name, const Json& value) {
  return Json{{"name", name}, {"value", value}};
}

TEST(RequestHeaders, AcceptsOnlyContentAndOssHeaders) {
  Json sixteen = Json::array();
  for (int i = 0; i < 16; ++i) sixteen.push_back(header("x-oss-meta-" + std::to_string(i), "v"));
  EXPECT_EQ(materials::request_headers(headers_answer(sixteen), "headers")->size(), 16u);
  Json seventeen = sixteen;
  // Content-Type is allowed on its own, so only the count of 17 can cause this error.
  seventeen.push_back(header("Content-Type", "a"));
  EXPECT_EQ(materials::request_headers(headers_answer(seventeen), "headers").error(),
            "文件请求头过多");

  struct Row {
    Json element;
    const char* error;  // nullptr: accepted
  };
  // Names match without regard to case, and x-oss- needs its final hyphen. A value may have 8192
  // bytes and no line break, since a break would start a further header line. A wrong type or
  // missing key is a format error, not an unsupported header.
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
      // The name comes back as it was sent, capitals included.
      EXPECT_EQ((*result)[0].first, row.element["name"].get<std::string>());
    } else {
      ASSERT_FALSE(result);
      EXPECT_EQ(result.error(), row.error);
    }
  }
  EXPECT_EQ(materials::request_headers(Json::object(), "headers").error(), "文件请求头格式错误");
  EXPECT_EQ(materials::request_headers(headers_answer(Json::object()), "headers").error(),
            "文件请求头格式错误");
}

}  // namespace
