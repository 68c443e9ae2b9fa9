/*
 * Checks the text and byte forms of base::Uuid and its random generator. The parsing tests feed
 * tables of spellings to a lenient reader and to a strict one, and compare accepted text with one
 * canonical spelling, so reading and writing check each other. The byte tests fix how bytes map to
 * digits, and the last two look at the marker bits and distinctness of generated ids, first on one
 * thread and then on eight.
 */
#include "core/base/uuid.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

namespace {

using base::Uuid;

// Lower case with hyphens is the spelling to_string writes, so each accepted form must come back
// to exactly this text.
constexpr const char* kCanonical = "f81d4fae-7dec-11d0-a765-00a0c91e6bf6";

TEST(UuidParse, AcceptsTheFourFormsInEitherCase) {
  const char* accepted[] = {
      "f81d4fae-7dec-11d0-a765-00a0c91e6bf6",
      "F81D4FAE-7DEC-11D0-A765-00A0C91E6BF6",
      "f81d4fae7dec11d0a76500a0c91e6bf6",
      "F81D4FAE7DEC11D0A76500A0C91E6BF6",
      "{f81d4fae-7dec-11d0-a765-00a0c91e6bf6}",
      "{F81D4FAE-7dec-11d0-a765-00a0c91e6bf6}",
      "urn:uuid:f81d4fae-7dec-11d0-a765-00a0c91e6bf6",
      "URN:UUID:F81D4FAE-7DEC-11D0-A765-00A0C91E6BF6",
      "Urn:Uuid:f81d4fae-7dec-11d0-a765-00a0c91e6bf6",
  };
  for (const char* text : accepted) {
    const auto id = Uuid::parse(text);
    // An assert, because the next line dereferences the optional.
    ASSERT_TRUE(id.has_value()) << text;
    EXPECT_EQ(id->to_string(), kCanonical) << text;
  }
}

TEST(UuidParse, RefusesOtherLayouts) {
  const char* refused[] = {
      "",
      "f81d4fae-7dec-11d0-a765-00a0c91e6bf",     // one digit short
      "f81d4fae-7dec-11d0-a765-00a0c91e6bf6a",   // one digit long
      "f81d4fa-e7dec-11d0-a765-00a0c91e6bf6",    // hyphen out of place
      "f81d4fae-7dec-11d0-a76500a0-c91e6bf6",    // hyphen out of place
      "f81d4fae-7dec-11d0-a765+00a0c91e6bf6",    // not a hyphen
      "g81d4fae-7dec-11d0-a765-00a0c91e6bf6",    // not a hex digit
      "f81d4fae7dec11d0a76500a0c91e6bfz",        // not a hex digit
      "f81d4fae-7dec11d0a76500a0c91e6bf6",       // partly hyphenated
      "{f81d4fae-7dec-11d0-a765-00a0c91e6bf6",   // unclosed brace
      "(f81d4fae-7dec-11d0-a765-00a0c91e6bf6)",  // not braces
      "{f81d4fae7dec11d0a76500a0c91e6bf6}",      // braces around the simple form
      "urn:uuid:f81d4fae7dec11d0a76500a0c91e6bf6",
      "urn:uid:f81d4fae-7dec-11d0-a765-00a0c91e6bf6x",
      "uuid:f81d4fae-7dec-11d0-a765-00a0c91e6bf6",
      " f81d4fae-7dec-11d0-a765-00a0c91e6bf6",
      "f81d4fae-7dec-11d0-a765-00a0c91e6bf6 ",
      "studio-short-name",
  };
  for (const char* text : refused) EXPECT_FALSE(Uuid::parse(text).has_value()) << text;
}

TEST(UuidParse, CanonicalOnlyAcceptsLowerCaseHyphenated) {
  EXPECT_TRUE(Uuid::parse_canonical(kCanonical).has_value());
  for (const char* text :
       {"F81D4FAE-7DEC-11D0-A765-00A0C91E6BF6", "f81d4fae-7dec-11d0-a765-00A0c91e6bf6",
        "f81d4fae7dec11d0a76500a0c91e6bf6", "{f81d4fae-7dec-11d0-a765-00a0c91e6bf6}",
        "urn:uuid:f81d4fae-7dec-11d0-a765-00a0c91e6bf6", "f81d4fa-e7dec-11d0"}) {
    EXPECT_FALSE(Uuid::parse_canonical(text).has_value()) << text;
  }
}

TEST(UuidText, BytesAreInTextOrder) {
  const Uuid id = Uuid::from_bytes({0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99,
                                    0xaa, 0xbb, 0xcc, 0xdd, 0xee, 0xff});
  EXPECT_EQ(id.to_string(), "00112233-4455-6677-8899-aabbccddeeff");
  EXPECT_EQ(Uuid::parse("00112233-4455-6677-8899-AABBCCDDEEFF"), id);
  EXPECT_TRUE(Uuid{}.is_nil());
  EXPECT_EQ(Uuid{}.to_string(), "00000000-0000-0000-0000-000000000000");
  EXPECT_FALSE(id.is_nil());
  EXPECT_LT(Uuid{}, id);  // ordered as raw bytes
}

TEST(UuidV4, IsRandomVersion4Rfc4122) {
  std::set<Uuid> seen;
  for (int i = 0; i < 1000; ++i) {
    const Uuid id = Uuid::new_v4();
    // The high nibble of byte 6 holds the version. The top two bits of byte 8 hold the variant,
    // binary 10, so masking with 0xc0 must leave 0x80.
    EXPECT_EQ(id.bytes[6] >> 4, 4);
    EXPECT_EQ(id.bytes[8] & 0xc0, 0x80);
    const std::string text = id.to_string();
    // Eight digits, a hyphen, four digits and a hyphen fill indices 0 to 13, so index 14 is the
    // first digit of byte 6, the version again.
    EXPECT_EQ(text[14], '4');
    EXPECT_EQ(Uuid::parse_canonical(text), id);
    seen.insert(id);
  }
  // The set drops duplicates, so one repeated id would leave it short of 1000.
  EXPECT_EQ(seen.size(), 1000u);
}

TEST(UuidV4, GeneratesFromManyThreadsAtOnce) {
  // The first use races to initialise the random source; every thread must still get ids.
  constexpr int kThreads = 8;
  constexpr int kEach = 200;
  // Sized before the threads start, so each thread grows only its own element and no lock is
  // needed.
  std::vector<std::vector<Uuid>> made(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&made, t] {
      for (int i = 0; i < kEach; ++i) made[t].push_back(Uuid::new_v4());
    });
  }
  // The lists may be read only once their threads have ended.
  for (auto& thread : threads) thread.join();
  std::unordered_set<Uuid> all;
  for (const auto& list : made) all.insert(list.begin(), list.end());
  EXPECT_EQ(all.size(), static_cast<std::size_t>(kThreads * kEach));
}

}  // namespace
