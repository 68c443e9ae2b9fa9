// The list reader's syntax, the same for every list: of texts, of records in either form, at the
// top of a page and nested in an account.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "../model/read_everywhere.hpp"
#include "core/model/service/page.hpp"
#include "samples.hpp"

namespace model::service {
namespace {

using model::testing::read_split_everywhere;
using wire::Failure;

struct Syntax {
  std::string list;  // with "1" and "2" standing for two valid elements
  std::optional<Failure> failure;
  std::size_t count = 0;  // elements read when it reads
};

const std::vector<Syntax> kSyntax = {
    {"[]", std::nullopt, 0},        {"[ \t\r\n ]", std::nullopt, 0},
    {"[ 1 , 2 ]", std::nullopt, 2}, {"[1,1,1]", std::nullopt, 3},  // equal elements are all kept
    {"[1,]", Failure::syntax},      {"[,1]", Failure::syntax},
    {"[1 2]", Failure::syntax},     {"[1,,2]", Failure::syntax},
    {"[", Failure::end_of_input},   {"[1,", Failure::end_of_input},
    {"[1", Failure::end_of_input},  {"null", Failure::invalid_type},
    {"{}", Failure::invalid_type},  {R"("1")", Failure::invalid_type},
    {"1", Failure::invalid_type},
};

std::string with_elements(const std::string& list, const std::string& one, const std::string& two) {
  std::string out;
  for (const char c : list) {
    if (c == '1') {
      out += one;
    } else if (c == '2') {
      out += two;
    } else {
      out += c;
    }
  }
  return out;
}

// Runs the table for one list: `wrap` puts the list text into a whole record, `count` gives the
// length of the list that was read.
template <class T, class Wrap, class Count>
void check_lists(const std::string& one, const std::string& two, Wrap wrap, Count count) {
  for (const auto& row : kSyntax) {
    std::string text = wrap(with_elements(row.list, one, two));
    if (row.failure == Failure::end_of_input) {
      // An unfinished list is the end of the input: nothing of the record follows it.
      const std::string marker = wrap("\x01");
      text = marker.substr(0, marker.find('\x01')) + with_elements(row.list, one, two);
    }
    const auto result = read_split_everywhere<T>(text);
    if (!row.failure) {
      ASSERT_TRUE(result) << text << " -> " << result.error().text();
      EXPECT_EQ(count(*result), row.count) << text;
    } else {
      ASSERT_FALSE(result) << text;
      EXPECT_EQ(result.error().failure, *row.failure) << text << " -> " << result.error().text();
    }
  }
}

TEST(ListSyntax, ListOfText) {
  check_lists<Course>(R"("u1")", R"("u2")",
                      [](const std::string& list) {
                        return R"({"id":"c","title":"t","teacherIds":)" + list +
                               R"(,"status":"s","version":"1"})";
                      },
                      [](const Course& c) { return c.teacher_ids.size(); });
}

TEST(ListSyntax, ListOfRecordsInAPage) {
  check_lists<CoursePage>(
      samples::kCourse, R"(["c2","t",[],"s","1"])",
      [](const std::string& list) { return R"({"nextCursor":null,"items":)" + list + "}"; },
      [](const CoursePage& p) { return p.items.size(); });
}

TEST(ListSyntax, ListInsideANestedRecordArray) {
  check_lists<Account>(R"({"tenantId":"t1","role":"owner"})", R"(["t2","student"])",
                       [](const std::string& list) { return R"([["u","d"],)" + list + ",[]]"; },
                       [](const Account& a) { return a.memberships.size(); });
}

TEST(ListSyntax, ElementsAreReadByTheirOwnRules) {
  const auto course = [](const std::string& ids) {
    return read_split_everywhere<Course>(R"({"id":"c","title":"t","teacherIds":)" + ids +
                                         R"(,"status":"s","version":"1"})");
  };
  EXPECT_EQ(course(R"(["\u4e2d\n\"x\""])")->teacher_ids.at(0), "中\n\"x\"");
  EXPECT_EQ(course(R"(["a",1])").error().failure, Failure::invalid_type);
  EXPECT_EQ(course(R"(["a",null])").error().failure, Failure::invalid_type);
  // One bad element refuses the whole list, and the record with it.
  const auto page = read_split_everywhere<CoursePage>(
      R"({"items":[)" + samples::kCourse + R"(,["c2","t",[],"s"],)" + samples::kCourse + "]}");
  ASSERT_FALSE(page);
  EXPECT_EQ(page.error().failure, Failure::invalid_length);
}

}  // namespace
}  // namespace model::service
