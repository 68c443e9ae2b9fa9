// Base64: only the canonical padded form decodes.
#include "core/base/base64.hpp"

#include <gtest/gtest.h>

namespace {

// Maps a refusal to the text "<refused>", so one string comparison covers both outcomes. An empty
// result stays distinct from a refusal: decoding "" must give "", not the marker.
std::string text_of(const std::optional<std::vector<std::uint8_t>>& bytes) {
  return bytes ? std::string(bytes->begin(), bytes->end()) : "<refused>";
}

TEST(Base64, DecodesOnlyTheCanonicalForm) {
  struct Case {
    const char* text;
    const char* bytes;
  };
  for (const Case& c : std::initializer_list<Case>{
           {"", ""},
           {"Zg==", "f"},
           {"Zm8=", "fo"},
           {"Zm9v", "foo"},
           {"Zg", "<refused>"},      // missing padding
           {"Zg=", "<refused>"},     // short padding
           {"Zg===", "<refused>"},   // surplus padding
           {"Zm9v=", "<refused>"},   // padding that is not due
           {"Zh==", "<refused>"},    // non-zero trailing bits
           {"Zm9=", "<refused>"},    // non-zero trailing bits
           {"Zm-v", "<refused>"},    // URL-safe alphabet
           {"Zm9v\n", "<refused>"},  // white space
           {" Zm9v", "<refused>"},
       }) {
    EXPECT_EQ(text_of(base::decode_base64(c.text)), c.bytes) << '"' << c.text << '"';
  }
}

TEST(Base64, EncodesBothAlphabets) {
  // These bytes split into the six-bit groups 62, 63, 63, 62, the two values on which the
  // alphabets differ: "+" and "/" against "-" and "_".
  const std::vector<std::uint8_t> bytes = {0xfb, 0xff, 0xfe};
  EXPECT_EQ(base::encode_base64(bytes), "+//+");
  EXPECT_EQ(base::encode_base64url(bytes), "-__-");
  EXPECT_EQ(base::encode_base64(std::string_view("fo")), "Zm8=");
  // Two bytes leave one "=" due in the standard form; the URL form drops it.
  EXPECT_EQ(base::encode_base64url(std::vector<std::uint8_t>{'f', 'o'}), "Zm8");
  // Lengths 0 to 39 pass through all three remainders modulo 3, so each padding case is
  // round-tripped.
  for (std::size_t n = 0; n < 40; ++n) {
    std::vector<std::uint8_t> data(n);
    for (std::size_t i = 0; i < n; ++i) data[i] = static_cast<std::uint8_t>(i * 37 + 11);
    EXPECT_EQ(base::decode_base64(base::encode_base64(data)), data) << n;
  }
}

}  // namespace
