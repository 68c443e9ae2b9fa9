#include "core/model/wire/reader.hpp"

#include <array>
#include <charconv>
#include <cstring>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <fmt/format.h>

namespace model::wire {
namespace {

constexpr std::size_t kChunk = 64 * 1024;

// Bytes that stand for themselves inside a JSON string: printable ASCII but the quote and the
// backslash. Everything else takes the careful path (escapes, control bytes, UTF-8).
constexpr std::array<bool, 256> kPlain = [] {
  std::array<bool, 256> plain{};
  for (int c = 0x20; c < 0x80; ++c) plain[c] = c != '"' && c != '\\';
  return plain;
}();

bool is_plain(char c) {
  return kPlain[static_cast<unsigned char>(c)];
}
bool is_digit(int c) {
  return c >= '0' && c <= '9';
}

// What a lead byte of two or more bytes asks of the rest of its sequence: how many continuation
// bytes follow and the range of the first (narrowed to refuse overlong forms, surrogates and
// code points past U+10FFFF); none for a byte that cannot lead one.
struct Utf8Lead {
  std::size_t need = 0;
  unsigned lo = 0x80;
  unsigned hi = 0xBF;
};
constexpr Utf8Lead utf8_lead(unsigned lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return {1, 0x80, 0xBF};
  if (lead == 0xE0) return {2, 0xA0, 0xBF};
  if ((lead >= 0xE1 && lead <= 0xEC) || lead == 0xEE || lead == 0xEF) return {2, 0x80, 0xBF};
  if (lead == 0xED) return {2, 0x80, 0x9F};
  if (lead == 0xF0) return {3, 0x90, 0xBF};
  if (lead >= 0xF1 && lead <= 0xF3) return {3, 0x80, 0xBF};
  if (lead == 0xF4) return {3, 0x80, 0x8F};
  return {};
}

// The length of the well-formed UTF-8 sequence of two or more bytes at `q`, or 0 when it is
// malformed or does not end before `end`; the byte-wise reader then decides and reports.
std::size_t utf8_sequence(const char* q, const char* end) {
  const auto [need, lo, hi] = utf8_lead(static_cast<unsigned char>(q[0]));
  if (need == 0) return 0;
  if (static_cast<std::size_t>(end - q) <= need) return 0;
  const auto second = static_cast<unsigned char>(q[1]);
  if (second < lo || second > hi) return 0;
  for (std::size_t k = 2; k <= need; ++k) {
    const auto c = static_cast<unsigned char>(q[k]);
    if (c < 0x80 || c > 0xBF) return 0;
  }
  return need + 1;
}

// The end of the run of text at `q` that needs no decoding: plain bytes and well-formed
// multi-byte characters, stopping at a quote, a backslash, a control byte, a malformed or cut
// sequence, or `end`.
// Whether any of the eight bytes of `word` needs a closer look: a control byte, a quote, a
// backslash or a byte of a multi-byte character.
constexpr bool needs_look(std::uint64_t word) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ull;
  constexpr std::uint64_t kHigh = 0x8080808080808080ull;
  const std::uint64_t quote = word ^ (kOnes * '"');
  const std::uint64_t backslash = word ^ (kOnes * '\\');
  const std::uint64_t zero_quote = (quote - kOnes) & ~quote;
  const std::uint64_t zero_backslash = (backslash - kOnes) & ~backslash;
  const std::uint64_t control = word - kOnes * 0x20;  // borrows where a byte is below 0x20
  return ((zero_quote | zero_backslash | control | word) & kHigh) != 0;
}

// The end of the run of plain bytes at `q`: sixteen at a time where the machine allows.
const char* plain_run(const char* q, const char* end) {
#if defined(__SSE2__)
  const __m128i quote = _mm_set1_epi8('"');
  const __m128i backslash = _mm_set1_epi8('\\');
  const __m128i space = _mm_set1_epi8(0x20);
  while (end - q >= 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
    // As signed bytes, control bytes and bytes of multi-byte characters are all below a space.
    const __m128i stop =
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, quote), _mm_cmpeq_epi8(v, backslash)),
                     _mm_cmplt_epi8(v, space));
    const int mask = _mm_movemask_epi8(stop);
    if (mask != 0) return q + __builtin_ctz(static_cast<unsigned>(mask));
    q += 16;
  }
#endif
  while (end - q >= 8) {
    std::uint64_t word;
    std::memcpy(&word, q, 8);
    if (needs_look(word)) break;
    q += 8;
  }
  while (q < end && is_plain(*q)) ++q;
  return q;
}

bool is_continuation(char c) {
  return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

const char* text_run(const char* q, const char* end) {
  for (;;) {
    q = plain_run(q, end);
    if (q == end || static_cast<unsigned char>(*q) < 0x80) return q;
      // Most text here is CJK: runs of three-byte characters led by E1-EC, checked inline.
#if defined(__SSE2__)
    // Five characters at a time where sixteen bytes are held: leads E1-EF but ED (whose
    // second byte is limited), each followed by two continuation bytes.
    {
      const __m128i mask = _mm_setr_epi8(
          static_cast<char>(0xF0), static_cast<char>(0xC0), static_cast<char>(0xC0),
          static_cast<char>(0xF0), static_cast<char>(0xC0), static_cast<char>(0xC0),
          static_cast<char>(0xF0), static_cast<char>(0xC0), static_cast<char>(0xC0),
          static_cast<char>(0xF0), static_cast<char>(0xC0), static_cast<char>(0xC0),
          static_cast<char>(0xF0), static_cast<char>(0xC0), static_cast<char>(0xC0), 0);
      const __m128i want = _mm_setr_epi8(
          static_cast<char>(0xE0), static_cast<char>(0x80), static_cast<char>(0x80),
          static_cast<char>(0xE0), static_cast<char>(0x80), static_cast<char>(0x80),
          static_cast<char>(0xE0), static_cast<char>(0x80), static_cast<char>(0x80),
          static_cast<char>(0xE0), static_cast<char>(0x80), static_cast<char>(0x80),
          static_cast<char>(0xE0), static_cast<char>(0x80), static_cast<char>(0x80), 0);
      const __m128i e0 = _mm_set1_epi8(static_cast<char>(0xE0));
      const __m128i ed = _mm_set1_epi8(static_cast<char>(0xED));
      while (end - q >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
        const int shaped = _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_and_si128(v, mask), want));
        const int limited =
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, e0), _mm_cmpeq_epi8(v, ed)));
        if (shaped != 0xFFFF || (limited & 0x7FFF) != 0) break;
        q += 15;
      }
    }
#endif
    for (;;) {
      const auto lead = static_cast<unsigned char>(*q);
      if (lead < 0xE1 || lead > 0xEC || end - q <= 2 || !is_continuation(q[1]) ||
          !is_continuation(q[2])) {
        break;
      }
      q += 3;
      if (q == end) return q;
    }
    if (static_cast<unsigned char>(*q) < 0x80) continue;
    const std::size_t n = utf8_sequence(q, end);
    if (n == 0) return q;
    q += n;
  }
}

int hex_value(int c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

void append_utf8(std::string& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

// Whether a decimal text whose conversion left the double range lies above it (rather than
// below the smallest denormal): from the place of its first significant digit and its exponent.
bool magnitude_overflows(std::string_view text) {
  if (!text.empty() && text.front() == '-') text.remove_prefix(1);
  const auto exp_at = text.find_first_of("eE");
  const std::string_view mantissa = text.substr(0, exp_at);
  long long exponent = 0;
  if (exp_at != std::string_view::npos) {
    std::string_view e = text.substr(exp_at + 1);
    bool negative = false;
    if (!e.empty() && (e.front() == '+' || e.front() == '-')) {
      negative = e.front() == '-';
      e.remove_prefix(1);
    }
    for (const char c : e) {
      exponent = std::min<long long>(exponent * 10 + (c - '0'), 1'000'000'000);
    }
    if (negative) exponent = -exponent;
  }
  const auto dot = mantissa.find('.');
  const std::string_view whole = mantissa.substr(0, dot);
  const auto first = whole.find_first_not_of('0');
  long long place = 0;
  if (first != std::string_view::npos) {
    place = static_cast<long long>(whole.size() - first);
  } else if (dot != std::string_view::npos) {
    const std::string_view fraction = mantissa.substr(dot + 1);
    const auto nonzero = fraction.find_first_not_of('0');
    if (nonzero == std::string_view::npos) return false;
    place = -static_cast<long long>(nonzero);
  } else {
    return false;
  }
  return place + exponent > 0;
}

}  // namespace

double Number::as_double() const {
  switch (kind) {
    case Kind::unsigned_integer:
      return static_cast<double>(u);
    case Kind::negative_integer:
      return static_cast<double>(i);
    case Kind::floating:
      break;
  }
  return f;
}

Reader::Reader(std::string_view text, int depth)
    : begin_(text.data()), p_(text.data()), end_(text.data() + text.size()), depth_(depth) {}

Reader::Reader(ByteStream& stream, int depth)
    : stream_(&stream), buffer_(std::make_unique<char[]>(kChunk)), depth_(depth) {
  begin_ = p_ = end_ = buffer_.get();
}

Reader::~Reader() = default;

std::size_t Reader::offset() const {
  return consumed_ + static_cast<std::size_t>(p_ - begin_);
}

void Reader::fail(Failure failure, std::string message) const {
  throw ReadFailure(ReadError{failure, std::move(message), offset()});
}

bool Reader::refill() {
  if (stream_ == nullptr || stream_ended_) return false;
  if (capture_ != nullptr) capture_->append(capture_from_, end_);
  consumed_ += static_cast<std::size_t>(end_ - begin_);
  begin_ = p_ = end_ = buffer_.get();
  capture_from_ = begin_;
  auto got = stream_->read(std::span<char>(buffer_.get(), kChunk));
  if (!got) fail(Failure::stream, "the body's stream failed");
  end_ = begin_ + std::min(*got, kChunk);
  if (end_ == begin_) {
    stream_ended_ = true;
    return false;
  }
  return true;
}

int Reader::peek_slow() {
  for (;;) {
    while (p_ < end_) {
      const char c = *p_;
      if (c != ' ' && c != '\n' && c != '\r' && c != '\t') return static_cast<unsigned char>(c);
      ++p_;
    }
    if (!refill()) return -1;
  }
}

void Reader::finish() {
  if (peek() >= 0) fail(Failure::trailing_characters, "trailing characters");
}

void Reader::enter() {
  if (++depth_ > kMaxDepth) fail(Failure::too_deep, "recursion limit exceeded");
}

void Reader::begin_object() {
  ++p_;
  enter();
}

void Reader::begin_array() {
  ++p_;
  enter();
}

bool Reader::next_key(bool& first, std::string_view& key) {
  int c = peek();
  if (first) {
    first = false;
    if (c == '}') {
      ++p_;
      --depth_;
      return false;
    }
  } else if (c == ',') {
    ++p_;
    c = peek();
    if (c == '}') fail(Failure::syntax, "trailing comma");
  } else if (c == '}') {
    ++p_;
    --depth_;
    return false;
  } else if (c < 0) {
    fail(Failure::end_of_input, "EOF while parsing an object");
  } else {
    fail(Failure::syntax, "expected `,` or `}`");
  }
  if (c != '"') {
    if (c < 0) fail(Failure::end_of_input, "EOF while parsing an object");
    fail(Failure::syntax, "key must be a string");
  }
  if (read_key_into(key)) return true;
  c = peek();
  if (c != ':') {
    if (c < 0) fail(Failure::end_of_input, "EOF while parsing an object");
    fail(Failure::syntax, "expected `:`");
  }
  ++p_;
  return true;
}

bool Reader::next_element(bool& first) {
  int c = peek();
  if (first) {
    first = false;
    if (c == ']') {
      ++p_;
      --depth_;
      return false;
    }
    if (c < 0) fail(Failure::end_of_input, "EOF while parsing a list");
    return true;
  }
  if (c == ',') {
    ++p_;
    c = peek();
    if (c == ']') fail(Failure::syntax, "trailing comma");
    if (c < 0) fail(Failure::end_of_input, "EOF while parsing a list");
    return true;
  }
  if (c == ']') {
    ++p_;
    --depth_;
    return false;
  }
  if (c < 0) fail(Failure::end_of_input, "EOF while parsing a list");
  fail(Failure::syntax, "expected `,` or `]`");
}

bool Reader::read_key_into(std::string_view& key) {
  ++p_;  // the opening quote
  // A key that ends, with its colon straight after it, within the bytes held is given in place:
  // nothing is read before the caller is done with it, so no refill can replace those bytes.
  const char* q = text_run(p_, end_);
  if (end_ - q >= 2 && q[0] == '"' && q[1] == ':') {
    key = std::string_view(p_, static_cast<std::size_t>(q - p_));
    p_ = q + 2;
    return true;
  }
  if (stream_ == nullptr && q < end_ && *q == '"') {
    key = std::string_view(p_, static_cast<std::size_t>(q - p_));
    p_ = q + 1;
    return false;
  }
  key_scratch_.clear();
  scan_string<true>(key_scratch_);
  key = key_scratch_;
  return false;
}

std::string_view Reader::read_string() {
  ++p_;  // the opening quote; the caller has peeked it
  // A string that ends within the bytes held is given in place, streamed or not: every caller
  // uses the text before it reads on, and only reading on replaces the bytes held.
  const char* q = text_run(p_, end_);
  if (q < end_ && *q == '"') {
    const std::string_view text(p_, static_cast<std::size_t>(q - p_));
    p_ = q + 1;
    return text;
  }
  scratch_.clear();
  scan_string<true>(scratch_);
  return scratch_;
}

template <bool Keep>
void Reader::scan_string(std::string& out) {
  for (;;) {
    const char* q = text_run(p_, end_);
    if constexpr (Keep) out.append(p_, q);
    p_ = q;
    const int c = get_raw();
    if (c < 0) fail(Failure::end_of_input, "EOF while parsing a string");
    if (c == '"') return;
    if (is_plain(static_cast<char>(c))) {
      // The run ended only because the bytes held ran out.
      if constexpr (Keep) out.push_back(static_cast<char>(c));
    } else if (c == '\\') {
      read_escape(Keep ? &out : nullptr);
    } else if (c < 0x20) {
      fail(Failure::syntax, "control character (\\u0000-\\u001F) found while parsing a string");
    } else {
      read_utf8(c, Keep ? &out : nullptr);
    }
  }
}

void Reader::read_escape(std::string* out) {
  const auto hex4 = [this] {
    std::uint32_t value = 0;
    for (int k = 0; k < 4; ++k) {
      const int c = get_raw();
      if (c < 0) fail(Failure::end_of_input, "EOF while parsing a string");
      const int digit = hex_value(c);
      if (digit < 0) fail(Failure::syntax, "invalid escape");
      value = value * 16 + static_cast<std::uint32_t>(digit);
    }
    return value;
  };
  const int c = get_raw();
  char plain = 0;
  switch (c) {
    case -1:
      fail(Failure::end_of_input, "EOF while parsing a string");
    case '"':
    case '\\':
    case '/':
      plain = static_cast<char>(c);
      break;
    case 'b':
      plain = '\b';
      break;
    case 'f':
      plain = '\f';
      break;
    case 'n':
      plain = '\n';
      break;
    case 'r':
      plain = '\r';
      break;
    case 't':
      plain = '\t';
      break;
    case 'u': {
      std::uint32_t cp = hex4();
      if (cp >= 0xDC00 && cp <= 0xDFFF) {
        fail(Failure::syntax, "lone trailing surrogate in hex escape");
      }
      if (cp >= 0xD800 && cp <= 0xDBFF) {
        const int backslash = get_raw();
        if (backslash < 0) fail(Failure::end_of_input, "EOF while parsing a string");
        const int u = backslash == '\\' ? get_raw() : 0;
        if (u < 0) fail(Failure::end_of_input, "EOF while parsing a string");
        if (u != 'u') fail(Failure::syntax, "lone leading surrogate in hex escape");
        const std::uint32_t low = hex4();
        if (low < 0xDC00 || low > 0xDFFF) {
          fail(Failure::syntax, "lone leading surrogate in hex escape");
        }
        cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
      }
      if (out != nullptr) append_utf8(*out, cp);
      return;
    }
    default:
      fail(Failure::syntax, "invalid escape");
  }
  if (out != nullptr) out->push_back(plain);
}

void Reader::read_utf8(int lead, std::string* out) {
  const Utf8Lead shape = utf8_lead(static_cast<unsigned>(lead));
  if (shape.need == 0) fail(Failure::syntax, "invalid UTF-8 in string");
  const int need = static_cast<int>(shape.need);
  int lo = static_cast<int>(shape.lo);
  int hi = static_cast<int>(shape.hi);
  if (out != nullptr) out->push_back(static_cast<char>(lead));
  for (int k = 0; k < need; ++k) {
    const int c = get_raw();
    if (c < 0) fail(Failure::end_of_input, "EOF while parsing a string");
    if (c < lo || c > hi) fail(Failure::syntax, "invalid UTF-8 in string");
    lo = 0x80;
    hi = 0xBF;
    if (out != nullptr) out->push_back(static_cast<char>(c));
  }
}

void Reader::expect_literal(std::string_view rest) {
  for (const char expected : rest) {
    const int c = get_raw();
    if (c < 0) fail(Failure::end_of_input, "EOF while parsing a value");
    if (c != expected) fail(Failure::syntax, "expected ident");
  }
}

bool Reader::read_bool() {
  const int c = peek();
  ++p_;
  if (c == 't') {
    expect_literal("rue");
    return true;
  }
  expect_literal("alse");
  return false;
}

void Reader::read_null() {
  peek();
  ++p_;
  expect_literal("ull");
}

bool Reader::scan_number() {
  number_.clear();
  int c = peek();
  if (c == '-') {
    number_.push_back('-');
    ++p_;
    c = peek_raw();
  }
  const auto digits = [&] {
    while (is_digit(c = peek_raw())) {
      number_.push_back(static_cast<char>(c));
      ++p_;
    }
  };
  if (c < 0) fail(Failure::end_of_input, "EOF while parsing a value");
  if (c == '0') {
    number_.push_back('0');
    ++p_;
    c = peek_raw();
    if (is_digit(c)) fail(Failure::syntax, "invalid number");
  } else if (is_digit(c)) {
    digits();
  } else {
    fail(Failure::syntax, "invalid number");
  }
  bool floating = false;
  if (c == '.') {
    floating = true;
    number_.push_back('.');
    ++p_;
    c = peek_raw();
    if (c < 0) fail(Failure::end_of_input, "EOF while parsing a value");
    if (!is_digit(c)) fail(Failure::syntax, "invalid number");
    digits();
  }
  if (c == 'e' || c == 'E') {
    floating = true;
    number_.push_back('e');
    ++p_;
    c = peek_raw();
    if (c == '+' || c == '-') {
      number_.push_back(static_cast<char>(c));
      ++p_;
      c = peek_raw();
    }
    if (c < 0) fail(Failure::end_of_input, "EOF while parsing a value");
    if (!is_digit(c)) fail(Failure::syntax, "invalid number");
    digits();
  }
  return floating;
}

Number Reader::read_number() {
  // An integer that ends within the bytes held is read in place; anything else (a fraction, an
  // exponent, "-0", a leading zero, more than 64 bits, the held bytes' end) takes the full path.
  if (peek() >= 0) {
    const char* q = p_;
    const bool negative = *q == '-';
    if (negative) ++q;
    const char* digits = q;
    std::uint64_t magnitude = 0;
    // Nineteen digits always fit 64 bits; longer integers take the full path.
    const char* stop = end_ - q > 20 ? q + 20 : end_;
    while (q < stop && is_digit(*q)) {
      magnitude = magnitude * 10 + static_cast<std::uint64_t>(*q - '0');
      ++q;
    }
    const auto count = static_cast<std::size_t>(q - digits);
    if (count > 0 && count < 20 && q < end_ && *q != '.' && *q != 'e' && *q != 'E' &&
        !(count > 1 && *digits == '0')) {
      constexpr std::uint64_t kMinMagnitude = std::uint64_t{1} << 63;
      Number n;
      if (!negative) {
        p_ = q;
        n.kind = Number::Kind::unsigned_integer;
        n.u = magnitude;
        return n;
      }
      if (magnitude != 0 && magnitude <= kMinMagnitude) {
        p_ = q;
        n.kind = Number::Kind::negative_integer;
        n.i = magnitude == kMinMagnitude ? std::numeric_limits<std::int64_t>::min()
                                         : -static_cast<std::int64_t>(magnitude);
        return n;
      }
    }
  }
  const bool floating = scan_number();
  Number n;
  const char* first = number_.data();
  const char* last = first + number_.size();
  if (!floating) {
    const bool negative = number_.front() == '-';
    std::uint64_t magnitude = 0;
    const auto parsed = std::from_chars(first + (negative ? 1 : 0), last, magnitude);
    if (parsed.ec == std::errc{}) {
      constexpr std::uint64_t kMinMagnitude = std::uint64_t{1} << 63;
      if (!negative) {
        n.kind = Number::Kind::unsigned_integer;
        n.u = magnitude;
        return n;
      }
      if (magnitude != 0 && magnitude <= kMinMagnitude) {
        n.kind = Number::Kind::negative_integer;
        n.i = magnitude == kMinMagnitude ? std::numeric_limits<std::int64_t>::min()
                                         : -static_cast<std::int64_t>(magnitude);
        return n;
      }
    }
    // "-0" and integers beyond 64 bits read as floats, as a JSON reader with 64-bit integers does.
  }
  n.kind = Number::Kind::floating;
  const auto parsed = std::from_chars(first, last, n.f);
  if (parsed.ec == std::errc::result_out_of_range) {
    if (magnitude_overflows(number_)) fail(Failure::syntax, "number out of range");
    n.f = number_.front() == '-' ? -0.0 : 0.0;
  } else if (parsed.ec != std::errc{}) {
    fail(Failure::syntax, "invalid number");
  }
  return n;
}

void Reader::skip_value() {
  std::string open;  // the closing bracket of every container we are inside
  // A member's key and its colon; `c` is the character the key should start with.
  const auto skip_key = [this](int c) {
    if (c != '"') {
      if (c < 0) fail(Failure::end_of_input, "EOF while parsing an object");
      fail(Failure::syntax, "key must be a string");
    }
    ++p_;
    scan_string<false>(scratch_);
    c = peek();
    if (c != ':') {
      if (c < 0) fail(Failure::end_of_input, "EOF while parsing an object");
      fail(Failure::syntax, "expected `:`");
    }
    ++p_;
  };
  for (;;) {
    int c = peek();
    switch (c) {
      case '{':
        ++p_;
        c = peek();
        if (c == '}') {
          ++p_;
          break;
        }
        skip_key(c);
        open.push_back('}');
        continue;
      case '[':
        ++p_;
        if (peek() == ']') {
          ++p_;
          break;
        }
        open.push_back(']');
        continue;
      case '"':
        ++p_;
        scan_string<false>(scratch_);
        break;
      case 't':
      case 'f':
        read_bool();
        break;
      case 'n':
        read_null();
        break;
      case -1:
        fail(Failure::end_of_input, "EOF while parsing a value");
      default:
        if (c != '-' && !is_digit(c)) fail(Failure::syntax, "expected value");
        // Syntax only: a skipped number is never converted, so no range can refuse it.
        scan_number();
        break;
    }
    // After a value: close containers until another value is due.
    for (;;) {
      if (open.empty()) return;
      c = peek();
      if (c == ',') {
        ++p_;
        c = peek();
        if (open.back() == '}') {
          if (c == '}') fail(Failure::syntax, "trailing comma");
          skip_key(c);
        } else if (c == ']') {
          fail(Failure::syntax, "trailing comma");
        }
        break;
      }
      if (c == open.back()) {
        ++p_;
        open.pop_back();
        continue;
      }
      if (c < 0) fail(Failure::end_of_input, "EOF while parsing a value");
      fail(Failure::syntax, open.back() == '}' ? "expected `,` or `}`" : "expected `,` or `]`");
    }
  }
}

void Reader::capture_value(std::string& out) {
  peek();
  capture_ = &out;
  capture_from_ = p_;
  try {
    skip_value();
  } catch (...) {
    capture_ = nullptr;
    throw;
  }
  out.append(capture_from_, p_);
  capture_ = nullptr;
}

std::string_view Reader::describe_value() {
  const int c = peek();
  switch (c) {
    case 'n':
      read_null();
      return "null";
    case 't':
    case 'f':
      read_bool();
      return "boolean";
    case '"':
      read_string();
      return "string";
    case '{':
      return "map";
    case '[':
      return "sequence";
    case -1:
      fail(Failure::end_of_input, "EOF while parsing a value");
    default:
      break;
  }
  if (c != '-' && !is_digit(c)) fail(Failure::syntax, "expected value");
  return read_number().kind == Number::Kind::floating ? "floating point" : "integer";
}

void Reader::fail_type(std::string_view expected) {
  const auto found = describe_value();
  fail(Failure::invalid_type, fmt::format("invalid type: {}, expected {}", found, expected));
}

}  // namespace model::wire
