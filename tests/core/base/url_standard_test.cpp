#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "core/base/json.hpp"
#include "core/base/url.hpp"

namespace base {
namespace {

using json::Json;

// The data writes a few inputs with lone UTF-16 surrogates, which a browser's string turns into
// U+FFFD before parsing; the JSON reader refuses them, so they are replaced in the text first.
std::string replace_lone_surrogates(const std::string& text) {
  auto escape_at = [&](std::size_t i) -> int {
    if (i + 6 > text.size() || text[i] != '\\' || text[i + 1] != 'u') return -1;
    return std::stoi(text.substr(i + 2, 4), nullptr, 16);
  };
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      out.push_back(text[i]);
      continue;
    }
    const int unit = escape_at(i);
    if (unit < 0) {
      out.append(text, i, 2);  // any other escape, "\\" included, is copied whole
      ++i;
      continue;
    }
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      const int low = escape_at(i + 6);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        out.append(text, i, 12);
        i += 11;
        continue;
      }
    }
    out.append(unit >= 0xD800 && unit <= 0xDFFF ? "\\uFFFD" : text.substr(i, 6));
    i += 5;
  }
  return out;
}

Json load_cases() {
  std::ifstream file(std::string(PELU_SOURCE_DIR) + "/tests/fixtures/url/urltestdata.json",
                     std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  auto cases = json::parse(replace_lone_surrogates(text.str()));
  return cases ? *cases : Json();
}

std::string text(const Json& value) {
  return value.is_string() ? value.get<std::string>() : std::string();
}

// The components as the Standard's URL object gives them.
std::string protocol(const Url& u) {
  return u.scheme() + ":";
}
std::string hostname(const Url& u) {
  return u.host().value_or("");
}
std::string port(const Url& u) {
  return u.port() ? std::to_string(*u.port()) : "";
}
std::string search(const Url& u) {
  return u.query() && !u.query()->empty() ? "?" + *u.query() : "";
}
std::string hash(const Url& u) {
  return u.fragment() && !u.fragment()->empty() ? "#" + *u.fragment() : "";
}

// Every case of the URL Standard's own parser test data: the parsed components, or a refusal.
TEST(UrlStandard, TestData) {
  const Json cases = load_cases();
  ASSERT_TRUE(cases.is_array());
  int checked = 0;
  for (const Json& c : cases) {
    if (!c.is_object()) continue;  // comments
    ++checked;
    const std::string input = text(c["input"]);
    SCOPED_TRACE("input: " + input + (c["base"].is_string() ? " base: " + text(c["base"]) : ""));
    std::optional<Url> base;
    if (c["base"].is_string()) {
      base = Url::parse(text(c["base"]));
      if (!base) {
        ADD_FAILURE() << "base refused";
        continue;
      }
    }
    const auto url = Url::parse(input, base ? &*base : nullptr);
    if (c.value("failure", false)) {
      EXPECT_FALSE(url) << "gives " << (url ? url->href() : "");
      continue;
    }
    if (!url) {
      ADD_FAILURE() << "refused";
      continue;
    }
    EXPECT_EQ(url->href(), text(c["href"]));
    EXPECT_EQ(protocol(*url), text(c["protocol"]));
    EXPECT_EQ(url->username(), text(c["username"]));
    EXPECT_EQ(url->password(), text(c["password"]));
    EXPECT_EQ(hostname(*url), text(c["hostname"]));
    EXPECT_EQ(port(*url), text(c["port"]));
    EXPECT_EQ(url->path(), text(c["pathname"]));
    EXPECT_EQ(search(*url), text(c["search"]));
    EXPECT_EQ(hash(*url), text(c["hash"]));
  }
  EXPECT_GT(checked, 800);
}

}  // namespace
}  // namespace base
