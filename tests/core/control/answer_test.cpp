/*
 * Checks how an answer from the service becomes either a typed record or an error text. The status
 * picks the path: a successful answer is parsed into the wanted type, and another one gives its
 * own message or a text that depends on the status. The tests go from this mapping to the size
 * limits, then to required and optional members. The last one reads the same record from memory
 * and as a stream and wants equal results.
 */
#include <gtest/gtest.h>

#include "core/control/account.hpp"
#include "core/control/answer.hpp"
#include "core/model/service/page.hpp"
#include "core/model/service/roster.hpp"

using control::HttpAnswer;
using control::Json;

namespace {

// Folds both outcomes into one string so that a table can hold them: a parsed body gives "ok " and
// its dump, a failure gives its message unchanged.
std::string text_of(const std::expected<Json, std::string>& result) {
  return result ? "ok " + base::json::dump(*result) : result.error();
}

TEST(Answer, MapsStatusesAndMessages) {
  // Each of these characters takes three bytes in UTF-8. The 503 case sends 250 and expects 200
  // back, so the cut counts characters and not bytes.
  std::string chinese_250;
  for (int i = 0; i < 250; ++i) chinese_250 += "课";
  std::string chinese_200;
  for (int i = 0; i < 200; ++i) chinese_200 += "课";
  const struct {
    int status;
    std::string body;
    std::string expected;
  } cases[] = {
      {200, R"({"a":1})", R"(ok {"a":1})"},
      {200, R"({"a":1} x)", "服务返回的数据格式不正确"},
      {200, "", "服务返回的数据格式不正确"},
      {204, "", "服务返回的数据格式不正确"},
      {404, R"({"message":"找不到这节课"})", "找不到这节课"},
      {404, "<html>not found</html>", "服务暂时无法完成请求"},
      {401, R"({"message":42})", "登录已过期，请重新登录"},
      {401, R"({"message":"请重新登录吧"})", "请重新登录吧"},
      {403, "", "没有此操作权限"},
      {409, "", "数据已改变，请刷新后重试"},
      {302, "", "服务暂时无法完成请求"},
      {500, R"(["message"])", "服务暂时无法完成请求"},
      {503, R"({"message":")" + chinese_250 + R"("})", chinese_200},
      {201, R"({"message":"ok"})", R"(ok {"message":"ok"})"},
  };
  // A body's message is used only when it is a string inside a JSON object; 42, an array or HTML
  // falls back to the text for the status. A 200 or 204 without readable JSON is a format error.
  for (const auto& c : cases) {
    EXPECT_EQ(text_of(control::read_response<Json>(HttpAnswer{c.status, c.body, false})),
              c.expected)
        << c.status << " " << c.body.substr(0, 40);
  }
}

TEST(Answer, BodyLimits) {
  // Builds a JSON object of exactly the given size. The opening takes 22 bytes and the ending 2,
  // so a size below 24 would wrap the unsigned subtraction.
  auto sized = [](std::size_t size) {
    std::string body = R"({"message":"m","pad":")";
    body += std::string(size - body.size() - 2, 'x');
    return body + "\"}";
  };
  // The limit is inclusive: a body of exactly this size is read, one byte more is refused.
  EXPECT_TRUE(control::read_response<Json>({200, sized(control::kSuccessBodyLimit), false}));
  EXPECT_EQ(
      control::read_response<Json>({200, sized(control::kSuccessBodyLimit + 1), false}).error(),
      "服务返回的数据格式不正确");
  EXPECT_EQ(control::read_response<Json>({403, sized(control::kErrorBodyLimit), false}).error(),
            "m");
  // An oversized error body loses its message "m" but still gets the text for 403, not the format
  // error.
  EXPECT_EQ(control::read_response<Json>({403, sized(20 * 1024), false}).error(), "没有此操作权限");
  // The body is short and well formed, so the flag alone causes the refusal.
  EXPECT_EQ(control::read_response<Json>({200, R"({"a":1})", true}).error(),
            "服务返回的数据格式不正确");
}

TEST(Answer, RecordsWithRequiredMembersRefuseAnEmptyObject) {
  EXPECT_EQ(control::read_response<control::Account>({200, "{}", false}).error(),
            "服务返回的数据格式不正确");
  auto account = control::read_response<control::Account>(
      {200, R"({"user":{"id":"u","displayName":"D"},"memberships":[],"invitations":[]})", false});
  ASSERT_TRUE(account);
  EXPECT_EQ(account->user.id, "u");
  // The record is read whole: a nested member missing a key refuses the answer.
  EXPECT_EQ(control::read_response<control::Account>(
                {200, R"({"user":{"id":"u"},"memberships":[],"invitations":[]})", false})
                .error(),
            "服务返回的数据格式不正确");
  using Page = model::service::Page<Json>;
  EXPECT_FALSE(control::read_response<Page>({200, R"({"nextCursor":"a"})", false}));
  auto last = control::read_response<Page>({200, R"({"items":[1,2]})", false});
  ASSERT_TRUE(last);
  EXPECT_EQ(last->items.size(), 2u);
  EXPECT_FALSE(last->next_cursor);
  // An absent cursor and an empty one stay distinct: the first gives no value, the second a
  // present empty string.
  auto empty_cursor = control::read_response<Page>({200, R"({"items":[],"nextCursor":""})", false});
  ASSERT_TRUE(empty_cursor && empty_cursor->next_cursor);
  EXPECT_EQ(*empty_cursor->next_cursor, "");
}

}  // namespace

namespace {

TEST(Answer, StreamedBodiesReadLikeBodiesInMemory) {
  using model::service::Roster;
  // The last member is the declared length. Without one the body is streamed; a length equal to
  // kStreamAbove is not, one byte more is.
  EXPECT_TRUE(control::streams({200, "", false, std::nullopt}));
  EXPECT_FALSE(control::streams({200, "", false, control::kStreamAbove}));
  EXPECT_TRUE(control::streams({200, "", false, control::kStreamAbove + 1}));

  const std::string roster =
      R"({"since":1,"week":[3,10,2],"students":[{"userId":"u","displayName":"小明","courses":[],)"
      R"("homework":[0,1,2,3,4],"stars":-1,"literacy":null}]})";
  // Beyond 3 MiB by white space, which may follow the record.
  const std::string large = roster + std::string(control::kStreamAbove + 10, ' ');
  // This small declared length keeps the read in memory, and its result is the reference for the
  // two streamed reads below.
  const auto in_memory =
      control::read_response<Roster>({200, roster, false, std::uint64_t{roster.size()}});
  ASSERT_TRUE(in_memory) << in_memory.error();
  EXPECT_EQ(in_memory->students.at(0).homework.to_review, 0u);
  EXPECT_EQ(control::read_response<Roster>({200, roster, false, std::nullopt}), in_memory);
  EXPECT_EQ(control::read_response<Roster>({200, large, false, std::uint64_t{large.size()}}),
            in_memory);
  // Each broken body is read once without a length, which streams, and once with a small one,
  // which does not.
  for (const std::optional<std::uint64_t> declared :
       {std::optional<std::uint64_t>{}, std::optional<std::uint64_t>{roster.size() + 2}}) {
    EXPECT_EQ(control::read_response<Roster>({200, roster + " x", false, declared}).error(),
              "服务返回的数据格式不正确");
    // Dropping the last byte removes the closing brace, so the record never ends.
    EXPECT_EQ(
        control::read_response<Roster>({200, roster.substr(0, roster.size() - 1), false, declared})
            .error(),
        "服务返回的数据格式不正确");
  }
}

}  // namespace
