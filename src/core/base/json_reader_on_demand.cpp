/*
 * Builds a Json value from a long text in one forward pass with simdjson's on-demand parser.
 * read_on_demand() opens the document and hands its root to OnDemand::value(), which recurses
 * through array() and object() while the way loses one name per object level. A list at the end of
 * the way goes to list_apart(), which tries scanned(), then packed(), then a plain read. A false
 * result ends the whole pass, and the text is then read again by parse().
 */
#include "core/base/json_reader_on_demand.hpp"

#include <simdjson.h>

#include <algorithm>
#include <charconv>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/base/json_packed.hpp"
#include "core/base/json_reader.hpp"

namespace base::json {
namespace {

using Members = Json::object_t::Container;
using Way = ReadWay;

// Each list on the way is read apart from its own text: packed when it can be, else read plainly.
class OnDemand {
 public:
  // text_end must be the end of the buffer being parsed, which is the copy when one was made:
  // list_apart() measures from it how much readable memory follows a list.
  explicit OnDemand(const char* text_end) : end_(text_end) {}

  // False on anything the reader cannot take; the caller then reads the text with parse().
  bool value(simdjson::ondemand::value v, Json& out, const Way& way, int depth) {
    namespace od = simdjson::ondemand;
    od::json_type type;
    // Asking for the type does not consume the value, so a getter can still follow. The root has
    // depth 1, so a list at depth 127 is read and one at depth 128 is refused.
    if (v.type().get(type) != simdjson::SUCCESS) return false;
    // Deeper than parse() takes: parse() refuses the text.
    if ((type == od::json_type::array || type == od::json_type::object) && depth > kMaxDepth)
      return false;
    switch (type) {
      case od::json_type::array: {
        od::array list;
        if (v.get_array().get(list) != simdjson::SUCCESS) return false;
        // An empty way means the walk has arrived; no way at all means it has left the path. With
        // {"inkContent", "*"} the root has two names left, the value of inkContent one, and each
        // of its members none, so a list there is tried for packing.
        if (way && way->empty()) return list_apart(list, out, depth);
        return array(list, out, depth);
      }
      case od::json_type::object: {
        od::object object;
        if (v.get_object().get(object) != simdjson::SUCCESS) return false;
        return this->object(object, out, way, depth);
      }
      case od::json_type::number: {
        // The value's own getters: the all-in-one number reading loses long mantissas.
        od::number_type kind;
        if (v.get_number_type().get(kind) != simdjson::SUCCESS) return false;
        switch (kind) {
          case od::number_type::floating_point_number: {
            double x;
            if (v.get_double().get(x) != simdjson::SUCCESS) return false;
            out = static_cast<Json::number_float_t>(x);
            return true;
          }
          case od::number_type::signed_integer: {
            std::int64_t n;
            if (v.get_int64().get(n) != simdjson::SUCCESS) return false;
            // parse() keeps a number that is not negative unsigned.
            if (n >= 0)
              out = static_cast<Json::number_unsigned_t>(n);
            else
              out = static_cast<Json::number_integer_t>(n);
            return true;
          }
          case od::number_type::unsigned_integer: {
            std::uint64_t n;
            if (v.get_uint64().get(n) != simdjson::SUCCESS) return false;
            out = static_cast<Json::number_unsigned_t>(n);
            return true;
          }
        }
        // A number of a kind without a case above is left to parse().
        return false;
      }
      case od::json_type::string: {
        std::string_view text;
        if (v.get_string().get(text) != simdjson::SUCCESS) return false;
        // The view points into the parser's string buffer, so the text needs its own copy.
        out = std::string(text);
        return true;
      }
      case od::json_type::boolean: {
        bool b;
        if (v.get_bool().get(b) != simdjson::SUCCESS) return false;
        out = b;
        return true;
      }
      case od::json_type::null: {
        bool null = false;
        // The type is judged by the first character alone, so the word itself still has to be
        // checked.
        if (v.is_null().get(null) != simdjson::SUCCESS || !null) return false;
        out = nullptr;
        return true;
      }
    }
    return false;
  }

 private:
  bool array(simdjson::ondemand::array list, Json& out, int depth) {
    out = Json::array();
    auto& elements = out.get_ref<Json::array_t&>();
    for (auto element : list) {
      simdjson::ondemand::value v;
      if (element.get(v) != simdjson::SUCCESS) return false;
      // The element is filled in its final place. The reference holds during the recursion because
      // deeper calls append only to their own lists. No way is passed on, so nothing below a plain
      // list is packed.
      if (!value(v, elements.emplace_back(), std::nullopt, depth + 1)) return false;
    }
    return true;
  }

  bool object(simdjson::ondemand::object object, Json& out, const Way& way, int depth) {
    // The members are gathered first: a member list of the library's map does not move its
    // members as it grows, it copies them.
    if (scratch_.size() <= static_cast<std::size_t>(depth)) scratch_.resize(depth + 1);
    // Each depth has its own list, so a nested object cannot disturb its parent's; clearing keeps
    // the capacity for the next object at this depth.
    scratch_[depth].clear();
    for (auto field : object) {
      std::string_view key;
      simdjson::ondemand::value v;
      if (field.unescaped_key().get(key) != simdjson::SUCCESS ||
          field.value().get(v) != simdjson::SUCCESS)
        return false;
      Way inner;
      if (way && !way->empty() && ((*way)[0] == "*" || (*way)[0] == key)) inner = way->subspan(1);
      Json member;
      if (!value(v, member, inner, depth + 1)) return false;
      scratch_[depth].emplace_back(std::string(key), std::move(member));
    }
    // A reference is taken only now: reading a nested member may resize scratch_ and move its
    // lists, hence the indexing by depth above.
    auto& gathered = scratch_[depth];
    out = Json::object();
    auto& members = static_cast<Members&>(out.get_ref<Json::object_t&>());
    // Enough for all members, repeated ones included, so the vector never reallocates below. The
    // views in seen depend on this, since a short key's characters lie inside its string object.
    members.reserve(gathered.size());
    // A repeated key keeps its first place and takes the last value, as parse() does.
    std::unordered_map<std::string_view, std::size_t> seen;
    for (auto& [key, member] : gathered) {
      std::size_t at = members.size();
      if (members.size() < kLinearKeys) {
        for (std::size_t i = 0; i < members.size(); ++i)
          if (members[i].first == key) at = i;
      } else {
        // The index is built once, when the object first reaches kLinearKeys members; smaller
        // objects are searched directly and never pay for it.
        if (seen.empty())
          for (std::size_t i = 0; i < members.size(); ++i) seen.emplace(members[i].first, i);
        if (const auto found = seen.find(key); found != seen.end()) at = found->second;
      }
      if (at < members.size()) {
        members[at].second = std::move(member);
        continue;
      }
      members.emplace_back(std::move(key), std::move(member));
      // The view is of the stored key, because the gathered one has just been moved from.
      if (!seen.empty()) seen.emplace(members.back().first, members.size() - 1);
    }
    return true;
  }

  // The list read from its own text: packed when it is one of same-keyed records of fractions,
  // else read again plainly.
  bool list_apart(simdjson::ondemand::array list, Json& out, int depth) {
    // Taking the raw text also moves the outer document past the list, so its iteration can go on
    // whichever reading below succeeds.
    std::string_view raw;
    if (list.raw_json().get(raw) != simdjson::SUCCESS) return false;
    // The list lies inside the text, whose buffer is padded past its end.
    const simdjson::padded_string_view text(
        raw.data(), raw.size(),
        static_cast<std::size_t>(end_ - raw.data()) + simdjson::SIMDJSON_PADDING);
    if (auto block = scanned(raw)) {
      out = std::move(*block);
      return true;
    }
    simdjson::ondemand::document doc;
    if (apart_.iterate(text).get(doc) != simdjson::SUCCESS) return false;
    if (auto block = packed(doc, raw.size())) {
      out = std::move(*block);
      return true;
    }
    // The packing attempt has consumed part of the document, which only reads forward, so the
    // plain reading must start over.
    doc.rewind();
    simdjson::ondemand::value v;
    if (doc.get_value().get(v) != simdjson::SUCCESS) return false;
    return array_of(v, out, depth);
  }

  bool array_of(simdjson::ondemand::value v, Json& out, int depth) {
    simdjson::ondemand::array list;
    if (v.get_array().get(list) != simdjson::SUCCESS) return false;
    return array(list, out, depth);
  }

  // The common form of a packed list read straight from its text: plain keys, fractions written
  // as JSON writes them. Anything else (escapes, whole numbers, numbers out of range) gives
  // nothing, and the list is read by the parser.
  static std::optional<Json> scanned(std::string_view text) {
    const char* at = text.data();
    const char* const end = at + text.size();
    const auto space = [&] {
      while (at < end && (*at == ' ' || *at == '\n' || *at == '\r' || *at == '\t')) ++at;
    };
    const auto take = [&](char c) {
      space();
      if (at == end || *at != c) return false;
      ++at;
      return true;
    };
    const auto digits = [&] {
      const char* from = at;
      while (at < end && *at >= '0' && *at <= '9') ++at;
      return at > from;
    };
    const auto key = [&](std::string_view& name) {
      if (!take('"')) return false;
      const char* from = at;
      while (at < end && *at != '"') {
        const auto b = static_cast<unsigned char>(*at);
        // A key with an escape is left to the parser, so the view into the text is already the
        // key's final form.
        if (b < 0x20 || b >= 0x80 || b == '\\') return false;
        ++at;
      }
      if (at == end) return false;
      name = std::string_view(from, static_cast<std::size_t>(at - from));
      ++at;
      return true;
    };
    // A JSON number with a fraction or an exponent, which the parser reads as a fraction.
    const auto fraction = [&](double& value) {
      space();
      const char* from = at;
      if (at < end && *at == '-') ++at;
      // A leading zero ends the whole part: in 01.5 the next character is neither a point nor an
      // exponent, so the number is refused below.
      if (at < end && *at == '0') {
        ++at;
      } else if (at == end || *at < '1' || *at > '9' || !digits()) {
        return false;
      }
      bool real = false;
      if (at < end && *at == '.') {
        ++at;
        if (!digits()) return false;
        real = true;
      }
      if (at < end && (*at == 'e' || *at == 'E')) {
        ++at;
        if (at < end && (*at == '+' || *at == '-')) ++at;
        if (!digits()) return false;
        real = true;
      }
      // A whole number such as 3 is another kind than 3.0, and packing it would change the value.
      if (!real) return false;
      if (const auto quick = exact_fraction(from, at)) {
        value = *quick;
        return true;
      }
      // Takes what exact_fraction() declines, such as exponents and long digit strings; an
      // out-of-range result refuses the scan.
      const auto read = std::from_chars(from, at, value);
      return read.ec == std::errc() && read.ptr == at;
    };
    if (!take('[')) return std::nullopt;
    std::string_view keys[kMaxPackedKeys];
    // The first record's values wait here, since the header needs all its keys before any value is
    // added.
    double firsts[kMaxPackedKeys];
    std::size_t width = 0;
    PackedBuilder builder;
    for (bool first = true;; first = false) {
      if (!take('{')) return std::nullopt;
      for (std::size_t k = 0;; ++k) {
        std::string_view name;
        double value;
        if (!key(name) || !take(':') || !fraction(value)) return std::nullopt;
        if (first) {
          if (k == kMaxPackedKeys) return std::nullopt;
          keys[k] = name;
          firsts[k] = value;
        } else {
          if (k >= width || name != keys[k]) return std::nullopt;
          builder.add(value);
        }
        space();
        if (at < end && *at == ',') {
          ++at;
          continue;
        }
        if (!take('}')) return std::nullopt;
        if (first) {
          width = k + 1;
          // The count is a reserve that is not too small, as each record's text is longer than its
          // values. For 94 records like {"x":0.1,"y":0.2} the list has 1693 bytes, giving 1693 /
          // 16 + 1 = 106.
          if (!builder.begin(std::span(keys, width), text.size() / (8 * width) + 1))
            return std::nullopt;
          for (std::size_t i = 0; i < width; ++i) builder.add(firsts[i]);
        } else if (k + 1 != width) {
          return std::nullopt;
        }
        break;
      }
      space();
      if (at < end && *at == ',') {
        ++at;
        continue;
      }
      if (!take(']')) return std::nullopt;
      space();
      if (at != end) return std::nullopt;
      return std::move(builder).finish();
    }
  }

  // A fraction without an exponent whose digits fit 2^53, as the one rounding of its digits over
  // a power of ten that a double holds exactly: the correctly rounded value, as the parser's.
  static std::optional<double> exact_fraction(const char* from, const char* end) {
    static constexpr double kPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                         1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                         1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    const bool negative = *from == '-';
    if (negative) ++from;
    std::uint64_t digits = 0;
    std::size_t count = 0, after_point = 0;
    bool point = false;
    for (const char* at = from; at < end; ++at) {
      if (*at == '.') {
        point = true;
        continue;
      }
      // Fifteen digits stay below 2^53 and also keep after_point within kPowers. 12.375 becomes
      // 12375 with three digits after the point, then 12375 / 1000. Leading zeros count too, and
      // an exponent's letter ends the attempt.
      if (*at < '0' || *at > '9' || ++count > 15) return std::nullopt;
      digits = digits * 10 + static_cast<std::uint64_t>(*at - '0');
      if (point) ++after_point;
    }
    const double value = static_cast<double>(digits) / kPowers[after_point];
    // Applying the sign last keeps it on zero: -0.0 stays negative.
    return negative ? -value : value;
  }

  static std::optional<Json> packed(simdjson::ondemand::document& doc, std::size_t text_size) {
    namespace od = simdjson::ondemand;
    od::array list;
    if (doc.get_array().get(list) != simdjson::SUCCESS) return std::nullopt;
    std::string keys[kMaxPackedKeys];
    double firsts[kMaxPackedKeys];
    std::size_t width = 0;
    bool first = true;
    PackedBuilder builder;
    for (auto element : list) {
      od::object record;
      if (element.get_object().get(record) != simdjson::SUCCESS) return std::nullopt;
      std::size_t k = 0;
      for (auto field : record) {
        std::string_view key;
        od::value v;
        od::number_type type;
        double value;
        if (field.unescaped_key().get(key) != simdjson::SUCCESS ||
            field.value().get(v) != simdjson::SUCCESS ||
            v.get_number_type().get(type) != simdjson::SUCCESS ||
            type != od::number_type::floating_point_number ||
            v.get_double().get(value) != simdjson::SUCCESS)
          return std::nullopt;
        if (first) {
          if (k == kMaxPackedKeys) return std::nullopt;
          keys[k] = std::string(key);
          firsts[k] = value;
        } else {
          if (k == width || key != keys[k]) return std::nullopt;
          builder.add(value);
        }
        ++k;
      }
      if (first) {
        width = k;
        std::string_view names[kMaxPackedKeys];
        // An empty first record arrives here with width 0: the divisor is raised to 1 for it, and
        // begin() then refuses the empty key list. The views need to last only for that call,
        // which copies the keys.
        for (std::size_t i = 0; i < width; ++i) names[i] = keys[i];
        // A record's text is longer than its packed values.
        if (!builder.begin(std::span(names, width),
                           text_size / (8 * std::max<std::size_t>(width, 1)) + 1))
          return std::nullopt;
        for (std::size_t i = 0; i < width; ++i) builder.add(firsts[i]);
        first = false;
      } else if (k != width) {
        return std::nullopt;
      }
    }
    // An empty list never began a block and is read as a plain list.
    if (first) return std::nullopt;
    return std::move(builder).finish();
  }

  const char* end_;
  // A second parser, because the outer document is still being iterated through its own; it is
  // reused from list to list.
  simdjson::ondemand::parser apart_;
  std::vector<std::vector<std::pair<std::string, Json>>> scratch_;
};

}  // namespace

// The outer optional is empty when this reader does not take the text and the caller should try
// another; the inner one is empty when the text was refused by parse().
std::optional<std::optional<Json>> read_on_demand(std::string_view text, bool padded,
                                                  const Way& way) {
  namespace od = simdjson::ondemand;
  // Declared out here because the view, the document and the reader all point into it until the
  // value is built.
  simdjson::padded_string copy;
  simdjson::padded_string_view view;
  if (padded) {
    view = simdjson::padded_string_view(text.data(), text.size(), text.size() + kReadPadding);
  } else {
    copy = simdjson::padded_string(text);
    view = copy;
  }
  od::parser parser;
  od::document doc;
  od::json_type type;
  if (parser.iterate(view).get(doc) != simdjson::SUCCESS ||
      doc.type().get(type) != simdjson::SUCCESS ||
      (type != od::json_type::array && type != od::json_type::object))
    return std::nullopt;
  od::value root;
  if (doc.get_value().get(root) != simdjson::SUCCESS) return std::optional<Json>(parse(text));
  OnDemand reader(view.data() + text.size());
  Json out;
  // Anything after the value refuses the text as parse() does.
  const char* after = nullptr;
  // Only after the root is fully read does the location tell whether text remains: success means
  // there is more, an error that the end was reached. parse() then gives the final answer from the
  // original text.
  if (!reader.value(root, out, way, 1) || doc.current_location().get(after) == simdjson::SUCCESS)
    return std::optional<Json>(parse(text));
  return std::optional<Json>(std::move(out));
}

}  // namespace base::json
