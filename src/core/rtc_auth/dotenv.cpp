/*
 * Reads .env text in one forward pass, with no separate split into lines. parse_dotenv takes the
 * key and the equals sign, then read_value picks one of three readings by the first character of
 * the value. Both move the same Cursor, so each step must leave it where the next one starts. One
 * bad line rejects the whole text, and no partial map is returned.
 */
#include "core/rtc_auth/dotenv.hpp"

namespace rtc_auth {
namespace {

bool is_blank(char c) {
  return c == ' ' || c == '\t';
}
bool is_key_char(char c, bool first) {
  const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
  return letter || (!first && ((c >= '0' && c <= '9') || c == '.'));
}

class Cursor {
 public:
  explicit Cursor(std::string_view text) : text_(text) {}
  bool done() const { return at_ >= text_.size(); }
  char peek() const { return done() ? '\0' : text_[at_]; }
  // Does not check for the end, so callers test done() or peek() first.
  char take() { return text_[at_++]; }
  void skip_blanks() {
    while (!done() && is_blank(peek())) ++at_;
  }
  bool starts_with(std::string_view word) const { return text_.substr(at_).starts_with(word); }
  void skip(std::size_t n) { at_ += n; }
  // Past the end of the line (its line feed included).
  void skip_line() {
    while (!done() && take() != '\n') {
    }
  }
  // Only blanks, then a comment or the end of the line.
  bool rest_is_empty() {
    skip_blanks();
    if (!done() && peek() == '#') skip_line();
    if (done()) return true;
    if (peek() == '\r') take();
    if (done()) return true;
    if (peek() != '\n') return false;
    take();
    return true;
  }

 private:
  std::string_view text_;
  std::size_t at_ = 0;
};

std::optional<std::string> read_value(Cursor& in) {
  std::string value;
  if (in.peek() == '\'') {
    in.take();
    while (true) {
      if (in.done()) return std::nullopt;
      const char c = in.take();
      if (c == '\'') break;
      value += c;
    }
    if (!in.rest_is_empty()) return std::nullopt;
    return value;
  }
  if (in.peek() == '"') {
    in.take();
    while (true) {
      if (in.done()) return std::nullopt;
      char c = in.take();
      if (c == '"') break;
      if (c == '\\') {
        if (in.done()) return std::nullopt;
        c = in.take();
        switch (c) {
          case 'n':
            value += '\n';
            break;
          case 't':
            value += '\t';
            break;
          case 'r':
            value += '\r';
            break;
          case '"':
          case '\\':
          case '$':
            value += c;
            break;
          // An unknown escape keeps its backslash: \d stays as the two characters \d.
          default:
            value += '\\';
            value += c;
        }
        continue;
      }
      value += c;
    }
    if (!in.rest_is_empty()) return std::nullopt;
    return value;
  }
  // Bare: up to the end of the line or a comment after white space.
  bool after_blank = true;
  while (!in.done() && in.peek() != '\n') {
    const char c = in.take();
    if (c == '#' && after_blank) {
      in.skip_line();
      break;
    }
    if (c == '"' || c == '\'') return std::nullopt;  // a quote inside a bare value
    after_blank = is_blank(c);
    value += c;
  }
  if (!in.done() && in.peek() == '\n') in.take();
  while (!value.empty() && (is_blank(value.back()) || value.back() == '\r')) value.pop_back();
  return value;
}

}  // namespace

std::optional<KeyMap> parse_dotenv(std::string_view text) {
  KeyMap keys;
  Cursor in(text);
  while (!in.done()) {
    in.skip_blanks();
    if (in.rest_is_empty()) continue;
    // The blank is part of the match, so a line such as export=1 still defines a key named export.
    if (in.starts_with("export ")) {
      in.skip(7);
      in.skip_blanks();
    }
    std::string key;
    while (!in.done() && is_key_char(in.peek(), key.empty())) key += in.take();
    if (key.empty()) return std::nullopt;
    in.skip_blanks();
    // A key without an equals sign is an error. With nothing after the sign the value is the empty
    // string, and the key is present in the map.
    if (in.done() || in.take() != '=') return std::nullopt;
    in.skip_blanks();
    auto value = read_value(in);
    if (!value) return std::nullopt;
    keys.insert_or_assign(std::move(key), std::move(*value));
  }
  return keys;
}

}  // namespace rtc_auth
