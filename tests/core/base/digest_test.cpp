#include <gtest/gtest.h>

#include <string>

#include "core/base/digest.hpp"

namespace {

TEST(Digest, Sha256OfTextAsLowerHex) {
  EXPECT_EQ(base::hex_lower(base::sha256(std::string_view(""))),
            "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(base::hex_lower(base::sha256(std::string_view("abc"))),
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  // Bytes past a NUL count: the text's length, not its C string.
  EXPECT_NE(base::sha256(std::string_view("a\0b", 3)), base::sha256(std::string_view("a")));
}

}  // namespace
