#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "core/model/wire/byte_stream.hpp"
#include "core/model/wire/read_error.hpp"

namespace model::wire {

// A JSON number as the text wrote it: an integer literal that fits 64 bits keeps its sign and
// width; anything with a fraction or exponent, "-0" and integers beyond 64 bits are floats.
struct Number {
  enum class Kind { unsigned_integer, negative_integer, floating };
  Kind kind = Kind::unsigned_integer;
  std::uint64_t u = 0;  // unsigned_integer
  std::int64_t i = 0;   // negative_integer (always < 0)
  double f = 0;         // floating

  double as_double() const;
};

// The pull tokenizer every front end reads through: over text in memory, or over a ByteStream
// that it refills as it goes. Errors are thrown as ReadFailure with the byte offset.
//
// Nesting: values read as records, lists or JSON values enter a level; at most 127 levels.
// Skipped values are passed over without recursion and may nest to any depth.
class Reader {
 public:
  static constexpr int kMaxDepth = 127;

  explicit Reader(std::string_view text, int depth = 0);
  explicit Reader(ByteStream& stream, int depth = 0);
  ~Reader();
  Reader(const Reader&) = delete;
  Reader& operator=(const Reader&) = delete;

  // The next byte after white space, not consumed; -1 at the end of the input.
  int peek() {
    // Compact JSON puts no white space between tokens: that case stays inline.
    if (p_ < end_) {
      const auto c = static_cast<unsigned char>(*p_);
      if (c > ' ') return c;
    }
    return peek_slow();
  }
  // After white space the input must end; otherwise trailing characters.
  void finish();

  // Object and array traversal. begin_* consume the bracket and enter a level. next_key gives
  // the next member's decoded key (its view lives until the next read) with its ":" consumed, or
  // false once "}" was consumed (the level is left then); next_element gives whether a further
  // element follows, false once "]" was consumed. `first` is the caller's state for one object or
  // array, initially true.
  void begin_object();
  bool next_key(bool& first, std::string_view& key);
  void begin_array();
  bool next_element(bool& first);

  // Scalars, each at the next value. read_string's view lives until the next read.
  std::string_view read_string();
  bool read_bool();
  void read_null();
  Number read_number();

  // Passes over one whole value, checking its syntax.
  void skip_value();
  // As skip_value, appending the value's text to `out`.
  void capture_value(std::string& out);

  // For a type error: reads the scalar at hand (so that malformed JSON is reported as such) and
  // names its JSON type ("null", "boolean", "integer", "floating point", "string", "map",
  // "sequence"). Containers are not consumed.
  std::string_view describe_value();

  std::size_t offset() const;
  int depth() const { return depth_; }
  [[noreturn]] void fail(Failure failure, std::string message) const;
  [[noreturn]] void fail_type(std::string_view expected);

 private:
  bool refill();
  int peek_slow();
  int peek_raw() {
    if (p_ == end_ && !refill()) return -1;
    return static_cast<unsigned char>(*p_);
  }
  int get_raw() {
    const int c = peek_raw();
    if (c >= 0) ++p_;
    return c;
  }
  void enter();
  void expect_literal(std::string_view rest);
  // Checks one number's syntax into number_; gives whether it has a fraction or an exponent.
  bool scan_number();
  template <bool Keep>
  void scan_string(std::string& out);
  void read_escape(std::string* out);
  void read_utf8(int lead, std::string* out);
  // Gives whether the key's colon was consumed with it.
  bool read_key_into(std::string_view& key);

  const char* begin_ = nullptr;  // the bytes held now
  const char* p_ = nullptr;
  const char* end_ = nullptr;
  std::size_t consumed_ = 0;  // bytes before begin_
  ByteStream* stream_ = nullptr;
  std::unique_ptr<char[]> buffer_;
  bool stream_ended_ = false;
  int depth_ = 0;
  std::string* capture_ = nullptr;  // while capturing, bytes consumed since capture_from_
  const char* capture_from_ = nullptr;
  std::string scratch_;
  std::string key_scratch_;
  std::string number_;
};

}  // namespace model::wire
