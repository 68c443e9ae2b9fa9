/*
 * Checks small pure lookups and one file reader, each on values built in the test or in a
 * temporary folder. The lookups map a mark's key to an index, pick the latest of several times,
 * find a participant's vendor user in a JSON document and read a bounded integer; for the last
 * three, unusable input gives an empty result. The reader tests share an atomic counter with the
 * reader and compare it with the bytes actually delivered, whichever read method is used.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "core/checks/latest_time.hpp"
#include "core/control/counting_reader.hpp"
#include "core/control/int_field.hpp"
#include "core/control/mark_fields.hpp"
#include "core/transport/loopback/vendor_user.hpp"
#include "temp_folder.hpp"

using base::json::Json;

namespace {

TEST(MarkFields, ExactKeysOnly) {
  // The known keys have the indexes 0 to 6, and 7 stands for any other text. Case, a trailing
  // space and extra characters all make a key unknown.
  const std::pair<const char*, std::size_t> cases[] = {
      {"seq", 0}, {"hanzi", 1}, {"correct", 2}, {"ms", 3}, {"attempt", 4}, {"flipped", 5},
      {"at", 6},  {"Seq", 7},   {"at ", 7},     {"", 7},   {"hanzi2", 7}};
  for (const auto& [key, index] : cases)
    EXPECT_EQ(control::Mark::field_from_str(key), index) << key;
}

TEST(LatestTime, ComparesInstantsAndSkipsUnreadableTexts) {
  using checks::latest_time;
  EXPECT_FALSE(latest_time(std::vector<std::string>{}));
  // A date without a time of day is as unreadable as a word. When nothing in the list can be read
  // there is no result.
  EXPECT_FALSE(latest_time(std::vector<std::string>{"2025-03-01", "soon"}));
  auto only_last = latest_time(std::vector<std::string>{"x", "2025-03-01", "2025-03-01T02:00:00Z"});
  ASSERT_TRUE(only_last);
  EXPECT_EQ(base::rfc3339::format(*only_last), "2025-03-01T02:00:00+00:00");
  // 10:00 at +08:00 and 02:00 UTC are the same instant, and the result is given in UTC.
  auto same =
      latest_time(std::vector<std::string>{"2025-03-01T10:00:00+08:00", "2025-03-01T02:00:00Z"});
  ASSERT_TRUE(same);
  EXPECT_EQ(same->offset_seconds, 0);
  EXPECT_EQ(base::rfc3339::format(*same), "2025-03-01T02:00:00+00:00");
  // The middle entry wins: 23:00 at -02:00 is 01:00 UTC on the next day, one hour after the first
  // entry, although its text sorts before it.
  auto later = latest_time(std::vector<std::string>{
      "2025-03-02T00:00:00Z", "2025-03-01T23:00:00-02:00", "2025-03-01T12:00:00Z"});
  EXPECT_EQ(base::rfc3339::format(*later), "2025-03-02T01:00:00+00:00");

  struct Lesson {
    std::string startsAt;
  };
  // With a function as second argument the times are taken from the fields of any record type.
  auto lessons =
      latest_time(std::vector<Lesson>{{"2025-01-01T00:00:00Z"}, {"2024-01-01T00:00:00Z"}},
                  [](const Lesson& l) { return l.startsAt; });
  EXPECT_EQ(base::rfc3339::format(*lessons), "2025-01-01T00:00:00+00:00");
}

// p1 has two bindings and the first one, v1, is taken. Missing bindings, bindings that are an
// object instead of an array, and a numeric vendor id each give no result; the number 7 is not
// turned into text.
TEST(VendorUser, FirstMatchingBindingOfTheLocalParticipant) {
  const Json participant = {{"id", "p1"}, {"role", "student"}};
  const Json document = Json::parse(R"({"mediaPlan":{"bindings":[
      {"participantId":"p0","vendorUserId":"v0"},
      {"participantId":"p1","vendorUserId":"v1"},
      {"participantId":"p1","vendorUserId":"v2"}]}})");
  EXPECT_EQ(transport::loopback::local_vendor_user_id(document, participant).value(), "v1");
  EXPECT_FALSE(
      transport::loopback::local_vendor_user_id(Json::parse(R"({"mediaPlan":{}})"), participant));
  EXPECT_FALSE(transport::loopback::local_vendor_user_id(
      Json::parse(R"({"mediaPlan":{"bindings":{}}})"), participant));
  EXPECT_FALSE(transport::loopback::local_vendor_user_id(
      Json::parse(R"({"mediaPlan":{"bindings":[{"participantId":"p1","vendorUserId":7}]}})"),
      participant));
  // A participant record without "id" matches a binding without "participantId".
  EXPECT_EQ(
      transport::loopback::local_vendor_user_id(
          Json::parse(R"({"mediaPlan":{"bindings":[{"vendorUserId":"anon"}]}})"), Json::object())
          .value(),
      "anon");
}

TEST(IntFieldInRange, BoundsAndKinds) {
  const Json values = Json::parse(
      R"({"one":1,"ninetynine":99,"zero":0,"hundred":100,"float":5.0,"text":"5","big":9223372036854775808,"neg":-5})");
  EXPECT_EQ(control::int_field_in_range(values, "one", 1, 99), 1);
  EXPECT_EQ(control::int_field_in_range(values, "ninetynine", 1, 99), 99);
  // Both limits belong to the range, so 0 and 100 fall just outside it. 5.0 and "5" are refused by
  // their kind, although their value would fit.
  for (const char* key : {"zero", "hundred", "float", "text", "missing"})
    EXPECT_FALSE(control::int_field_in_range(values, key, 1, 99)) << key;
  // The number is one above INT64_MAX, so it must be refused and not wrapped, even with the widest
  // upper limit.
  EXPECT_FALSE(control::int_field_in_range(values, "big", 0, INT64_MAX));
  EXPECT_EQ(control::int_field_in_range(values, "neg", -10, 0), -5);
}

TEST(CountingReader, CountsEveryRead) {
  TempFolder temp;
  const auto path = temp.path() / "ten";
  // The temporary stream is closed at the end of this statement, so all ten bytes are in the file
  // before it is opened for reading.
  std::ofstream(path) << "0123456789";
  auto counter = std::make_shared<std::atomic<std::uint64_t>>(0);
  auto reader = control::CountingReader::open(path, counter);
  ASSERT_TRUE(reader);
  std::byte buffer[4];
  std::vector<std::size_t> reads;
  while (true) {
    auto n = reader->read(buffer);
    ASSERT_TRUE(n);
    // The final zero is recorded before the loop ends, which is why the expected list closes with
    // 0: 4 + 4 + 2 bytes, then the end of the file.
    reads.push_back(*n);
    if (*n == 0) break;
  }
  EXPECT_EQ(reads, (std::vector<std::size_t>{4, 4, 2, 0}));
  EXPECT_EQ(counter->load(), 10u);

  counter->store(0);
  auto again = control::CountingReader::open(path, counter);
  std::byte empty[1];
  std::byte part[3];
  // The empty first span takes nothing, and the read still goes on to fill the three bytes of the
  // second.
  const std::span<std::byte> buffers[] = {std::span<std::byte>(empty, 0), part};
  EXPECT_EQ(again->read_vectored(buffers).value(), 3u);
  std::byte big[16];
  // Two bytes of the buffer count as already initialised when the call starts.
  std::size_t initialized = 2;
  EXPECT_EQ(again->read_buf(big, initialized).value(), 7u);
  // The mark moves to the end of the buffer, 16, and not to 2 + 7 = 9, so only the return value
  // tells how many bytes came from the file. The counter follows that value: 3 + 7 = 10.
  EXPECT_EQ(initialized, 16u);
  EXPECT_EQ(counter->load(), 10u);

  counter->store(0);
  auto whole = control::CountingReader::open(path, counter);
  EXPECT_EQ(whole->read_to_string().value(), "0123456789");
  EXPECT_EQ(counter->load(), 10u);
  std::byte exact[2];
  // The file is already at its end, so two bytes cannot be delivered; the call fails and the
  // counter stays at 10.
  EXPECT_FALSE(whole->read_exact(exact));
  EXPECT_EQ(counter->load(), 10u);
}

TEST(CountingReader, AFailingReadAddsNothing) {
  TempFolder temp;
  // Starts at 5 rather than 0, so that a reset would show as well as an addition.
  auto counter = std::make_shared<std::atomic<std::uint64_t>>(5);
  auto folder_reader =
      control::CountingReader::open(temp.path(), counter);  // reading a folder fails
  // Opening a folder for reading succeeds; the failure comes only with the first read.
  ASSERT_TRUE(folder_reader);
  std::byte buffer[4];
  EXPECT_FALSE(folder_reader->read(buffer));
  EXPECT_EQ(counter->load(), 5u);
}

}  // namespace
