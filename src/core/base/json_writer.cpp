// The compact writer behind dump(). The library's serializer writes piece by piece through a
// virtual call and finds every fraction's shortest digits the long way, which made writing a
// whole classroom document cost as much as compressing it. This one writes into a buffer sized
// ahead, writes pen positions (fractions of a quarter) directly, and leaves to the library what
// it must write alike: other fractions (its own shortest digits), and texts that need escaping or
// are not ASCII.
#include <charconv>
#include <cmath>
#include <cstring>
#include <functional>

#include "core/base/json_packed.hpp"
#include "core/base/json_writer.hpp"

namespace base::json {
namespace {

using Serializer = nlohmann::detail::serializer<Json>;

class Writer {
 public:
  Writer() = default;
  explicit Writer(Json::error_handler_t invalid_text) : invalid_text_(invalid_text) {}
  // Hands the text to sink in pieces of about kPiece bytes instead of keeping it whole.
  explicit Writer(const std::function<void(std::string_view)>& sink) : sink_(&sink) {}

  void value(const Json& v) {
    switch (v.type()) {
      case Json::value_t::object: {
        const auto& members = v.get_ref<const Json::object_t&>();
        put('{');
        bool first = true;
        for (const auto& [key, member] : members) {
          if (!first) put(',');
          first = false;
          text(key);
          put(':');
          value(member);
        }
        put('}');
        return;
      }
      case Json::value_t::array: {
        const auto& elements = v.get_ref<const Json::array_t&>();
        put('[');
        bool first = true;
        for (const Json& element : elements) {
          if (!first) put(',');
          first = false;
          value(element);
        }
        put(']');
        return;
      }
      case Json::value_t::string:
        text(v.get_ref<const std::string&>());
        return;
      case Json::value_t::boolean:
        v.get<bool>() ? put("true", 4) : put("false", 5);
        return;
      case Json::value_t::number_integer:
        integer(v.get<Json::number_integer_t>());
        return;
      case Json::value_t::number_unsigned:
        integer(v.get<Json::number_unsigned_t>());
        return;
      case Json::value_t::number_float:
        fraction(v.get<Json::number_float_t>());
        return;
      case Json::value_t::null:
        put("null", 4);
        return;
      case Json::value_t::binary:
        if (const auto records = PackedRecords::of(v)) {
          packed(*records);
          return;
        }
        by_library(v);
        return;
      case Json::value_t::discarded:
        by_library(v);
        return;
    }
  }

  std::string finish() && {
    if (sink_) {
      if (size_ > 0) (*sink_)(std::string_view(out_.data(), size_));
      return {};
    }
    out_.resize(size_);
    return std::move(out_);
  }

 private:
  static constexpr std::size_t kPiece = 65'536;

  // Room for n more bytes; the common case, within the buffer and the piece, stays inline.
  char* room(std::size_t n) {
    if (size_ + n <= limit_) [[likely]]
      return out_.data() + size_;
    return grow(n);
  }
  [[gnu::noinline]] char* grow(std::size_t n) {
    if (sink_ && size_ + n > kPiece && size_ > 0) {
      (*sink_)(std::string_view(out_.data(), size_));
      size_ = 0;
    }
    // Grown without zeroing: only the first size_ bytes are ever read.
    if (size_ + n > out_.size())
      out_.resize_and_overwrite(std::max<std::size_t>(2 * out_.size(), size_ + n + 256),
                                [](char*, std::size_t length) { return length; });
    // With a sink, the buffer is handed over once it holds a piece.
    limit_ = sink_ ? std::max(std::min(kPiece, out_.size()), size_ + n) : out_.size();
    return out_.data() + size_;
  }
  void put(char c) {
    *room(1) = c;
    ++size_;
  }
  void put(const char* s, std::size_t n) {
    std::memcpy(room(n), s, n);
    size_ += n;
  }

  template <typename Integer>
  void integer(Integer n) {
    char* at = room(24);
    size_ += static_cast<std::size_t>(std::to_chars(at, at + 24, n).ptr - at);
  }

  void fraction(double x) {
    if (!std::isfinite(x)) {
      put("null", 4);
      return;
    }
    // A whole number of quarters below 2^30 has the exact decimal form the library's shortest
    // digits give it: "12.0", "-0.25", "1777.75".
    const double magnitude = std::fabs(x);
    const double quarters = magnitude * 4.0;
    if (magnitude < 1073741824.0 && quarters == std::floor(quarters)) {
      const auto q = static_cast<std::uint64_t>(quarters);
      if (std::signbit(x)) put('-');
      integer(q / 4);
      static constexpr const char* kTails[] = {".0", ".25", ".5", ".75"};
      static constexpr std::size_t kTailSizes[] = {2, 3, 2, 3};
      put(kTails[q % 4], kTailSizes[q % 4]);
      return;
    }
    char* at = room(64);
    size_ += static_cast<std::size_t>(nlohmann::detail::to_chars(at, at + 64, x) - at);
  }

  // The list the block stands for; its keys are plain text.
  void packed(const PackedRecords& records) {
    put('[');
    for (std::size_t r = 0; r < records.size(); ++r) {
      if (r > 0) put(',');
      put('{');
      for (std::size_t k = 0; k < records.width(); ++k) {
        if (k > 0) put(',');
        const std::string_view key = records.key(k);
        char* at = room(key.size() + 3);
        at[0] = '"';
        std::memcpy(at + 1, key.data(), key.size());
        at[key.size() + 1] = '"';
        at[key.size() + 2] = ':';
        size_ += key.size() + 3;
        fraction(records.at(r, k));
      }
      put('}');
    }
    put(']');
  }

  // Printable ASCII without a quote or a backslash is written as it is; anything else the
  // library escapes (and mends invalid UTF-8) as it always has.
  void text(const std::string& s) {
    for (const char c : s) {
      const auto b = static_cast<unsigned char>(c);
      if (b < 0x20 || b >= 0x80 || c == '"' || c == '\\') {
        by_library(Json(s));
        return;
      }
    }
    char* at = room(s.size() + 2);
    at[0] = '"';
    std::memcpy(at + 1, s.data(), s.size());
    at[s.size() + 1] = '"';
    size_ += s.size() + 2;
  }

  void by_library(const Json& v) {
    std::string written;
    Serializer(nlohmann::detail::output_adapter<char, std::string>(written), ' ', invalid_text_)
        .dump(v, false, false, 0);
    put(written.data(), written.size());
  }

  Json::error_handler_t invalid_text_ = Json::error_handler_t::replace;
  const std::function<void(std::string_view)>* sink_ = nullptr;
  std::string out_;
  std::size_t size_ = 0;
  std::size_t limit_ = 0;  // room() below this needs neither growing nor handing over
};

}  // namespace

std::string dump(const Json& value) {
  Writer writer;
  writer.value(value);
  return std::move(writer).finish();
}

std::optional<std::string> dump_valid(const Json& value) {
  try {
    Writer writer(Json::error_handler_t::strict);
    writer.value(value);
    return std::move(writer).finish();
  } catch (const Json::type_error&) {
    return std::nullopt;
  }
}

void dump_to(const Json& value, const std::function<void(std::string_view)>& sink) {
  Writer writer(sink);
  writer.value(value);
  std::move(writer).finish();
}

}  // namespace base::json
