#pragma once
#include <concepts>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "core/base/json.hpp"
#include "core/base/uuid.hpp"
#include "core/model/wire/schema.hpp"

// The value forms, one reader each, chosen by the field's type (or named in the declaration
// where one type has two forms, as the decimal-string uint63 held in a 64-bit integer).
namespace model::wire {

std::string read_text(Reader& reader);
bool read_boolean(Reader& reader);
double read_f64(Reader& reader);
float read_f32(Reader& reader);
base::Uuid read_uuid(Reader& reader);
std::uint64_t read_uint63(Reader& reader);
base::json::Json read_any(Reader& reader);
// A JSON integer literal within [min, max]; `expected` names the form ("u32") in errors.
std::uint64_t read_unsigned(Reader& reader, std::uint64_t max, std::string_view expected);
std::int64_t read_signed(Reader& reader, std::int64_t min, std::int64_t max,
                         std::string_view expected);

template <class T>
struct Codec;

template <class T>
concept RecordType = requires {
  { T::schema() } -> std::same_as<const Schema&>;
};
template <class T>
concept TaggedType = requires {
  { T::tagged() } -> std::same_as<const Tagged&>;
};
// Enumerations declare `const EnumWords& enum_words(E)` beside themselves (found by ADL).
template <class T>
concept WordEnum = std::is_enum_v<T> && requires(T e) {
  { enum_words(e) } -> std::same_as<const EnumWords&>;
};

template <RecordType T>
struct Codec<T> {
  static void read(Reader& r, T& out) { read_record(r, T::schema(), &out); }
};
template <TaggedType T>
struct Codec<T> {
  static void read(Reader& r, T& out) { read_tagged(r, T::tagged(), &out); }
};
template <WordEnum T>
struct Codec<T> {
  static void read(Reader& r, T& out) { out = static_cast<T>(read_enum(r, enum_words(T{}))); }
};
template <>
struct Codec<std::string> {
  static void read(Reader& r, std::string& out) {
    if (r.peek() != '"') r.fail_type("a string");
    out.assign(r.read_string());
  }
};
template <>
struct Codec<bool> {
  static void read(Reader& r, bool& out) { out = read_boolean(r); }
};
template <>
struct Codec<double> {
  static void read(Reader& r, double& out) { out = read_f64(r); }
};
template <>
struct Codec<float> {
  static void read(Reader& r, float& out) { out = read_f32(r); }
};
template <>
struct Codec<base::Uuid> {
  static void read(Reader& r, base::Uuid& out) { out = read_uuid(r); }
};
template <>
struct Codec<base::json::Json> {
  static void read(Reader& r, base::json::Json& out) { out = read_any(r); }
};

constexpr std::string_view integer_form_name(int bits, bool is_signed) {
  if (is_signed) return bits == 8 ? "i8" : bits == 16 ? "i16" : bits == 32 ? "i32" : "i64";
  return bits == 8 ? "u8" : bits == 16 ? "u16" : bits == 32 ? "u32" : "u64";
}

template <class T>
requires(std::is_integral_v<T> && !std::is_same_v<T, bool>) struct Codec<T> {
  static void read(Reader& r, T& out) {
    constexpr auto name = integer_form_name(sizeof(T) * 8, std::is_signed_v<T>);
    if constexpr (std::is_signed_v<T>) {
      out = static_cast<T>(
          read_signed(r, std::numeric_limits<T>::min(), std::numeric_limits<T>::max(), name));
    } else {
      out = static_cast<T>(read_unsigned(r, std::numeric_limits<T>::max(), name));
    }
  }
};

// A decimal-string unsigned integer below 2^63 held in 64 bits.
struct Uint63 {
  static void read(Reader& r, std::uint64_t& out) { out = read_uint63(r); }
};

// null (or absence, handled by the record) gives nothing; anything else is read by Inner.
template <class Inner>
struct OptionalOf {
  template <class T>
  static void read(Reader& r, std::optional<T>& out) {
    if (r.peek() == 'n') {
      r.read_null();
      out.reset();
      return;
    }
    // Read in place: a refusal fails the whole answer, so a half-read value is never kept.
    Inner::read(r, out.emplace());
  }
};
template <class T>
struct Codec<std::optional<T>> : OptionalOf<Codec<T>> {};

// A JSON array, every element read by Inner, in order; one refused element refuses the list.
template <class Inner>
struct ListOf {
  template <class T>
  static void read(Reader& r, std::vector<T>& out) {
    if (r.peek() != '[') r.fail_type("a sequence");
    r.begin_array();
    out.clear();
    bool first = true;
    while (r.next_element(first)) {
      Inner::read(r, out.emplace_back());
    }
  }
};
template <class T>
struct Codec<std::vector<T>> : ListOf<Codec<T>> {};

// ---- field declarations ----

template <class M>
struct MemberTraits;
template <class R, class T>
struct MemberTraits<T R::*> {
  using Record = R;
  using Value = T;
};

template <class T>
inline constexpr bool kIsOptional = false;
template <class T>
inline constexpr bool kIsOptional<std::optional<T>> = true;

template <auto Member, class As>
void read_member(Reader& r, void* record) {
  using Traits = MemberTraits<decltype(Member)>;
  As::read(r, static_cast<typename Traits::Record*>(record)->*Member);
}

template <auto Member, class As = Codec<typename MemberTraits<decltype(Member)>::Value>>
constexpr FieldDesc required(std::string_view key) {
  return {key, Presence::required, &read_member<Member, As>};
}
template <auto Member, class As = Codec<typename MemberTraits<decltype(Member)>::Value>>
constexpr FieldDesc optional(std::string_view key) {
  static_assert(kIsOptional<typename MemberTraits<decltype(Member)>::Value>);
  return {key, Presence::optional, &read_member<Member, As>};
}
template <auto Member, class As = Codec<typename MemberTraits<decltype(Member)>::Value>>
constexpr FieldDesc optional_trailing(std::string_view key) {
  static_assert(kIsOptional<typename MemberTraits<decltype(Member)>::Value>);
  return {key, Presence::optional_trailing, &read_member<Member, As>};
}
// The default is the member's initialiser in the record type.
template <auto Member, class As = Codec<typename MemberTraits<decltype(Member)>::Value>>
constexpr FieldDesc defaulted(std::string_view key) {
  return {key, Presence::defaulted, &read_member<Member, As>};
}

// ---- enumerations with data ----

template <class E, class V>
void store_tagged_object(Reader& kept, void* value) {
  V variant{};
  read_record(kept, V::schema(), &variant);
  static_cast<E*>(value)->value = std::move(variant);
}
template <class E, class V>
void store_tagged_rest(Reader& reader, bool& first, void* value) {
  V variant{};
  read_array_fields(reader, V::schema(), &variant, first);
  static_cast<E*>(value)->value = std::move(variant);
}
template <class E, class V>
constexpr TaggedVariant tagged_variant(std::string_view word) {
  return {word, &store_tagged_object<E, V>, &store_tagged_rest<E, V>};
}

template <class E, class V>
void store_untagged(Reader& kept, void* value) {
  V variant{};
  read_record(kept, V::schema(), &variant);
  static_cast<E*>(value)->value = std::move(variant);
}
template <class E, class V>
constexpr UntaggedVariant untagged_variant() {
  return {&store_untagged<E, V>};
}

}  // namespace model::wire
