/*
 * Reads sidebar menu entries from JSON and decides which of them can be shown. Item::from_value
 * first reads the whole record through the static tables, with the target's variant chosen by its
 * "kind", and then checks the values, asking Target::usable about the destination.
 */
#include "core/model/menus.hpp"

namespace model::menus {

using wire::FieldDesc;

const wire::Schema& Title::schema() {
  static constexpr FieldDesc fields[] = {
      wire::required<&Title::zh>("zh"),
      wire::optional_trailing<&Title::en>("en"),
  };
  static constexpr wire::Schema schema{"struct Title", fields};
  return schema;
}

const wire::Schema& Target::Native::schema() {
  static constexpr FieldDesc fields[] = {wire::required<&Native::page>("page")};
  static constexpr wire::Schema schema{"struct variant Target::Native", fields};
  return schema;
}

const wire::Schema& Target::Web::schema() {
  static constexpr FieldDesc fields[] = {wire::required<&Web::url>("url")};
  static constexpr wire::Schema schema{"struct variant Target::Web", fields};
  return schema;
}

const wire::Tagged& Target::tagged() {
  static constexpr wire::TaggedVariant variants[] = {
      wire::tagged_variant<Target, Native>("native"),
      wire::tagged_variant<Target, Web>("web"),
  };
  static constexpr wire::Tagged tagged{"internally tagged enum Target", "kind", variants};
  return tagged;
}

bool Target::usable() const {
  if (const auto* native = std::get_if<Native>(&value)) return !native->page.empty();
  const auto& url = std::get<Web>(value).url;
  // A browser takes a leading "//" as the start of another host, so such a url is not a path on
  // this site.
  if (url.starts_with("/")) return !url.starts_with("//");
  return url.starts_with("https://");
}

const wire::Schema& Item::schema() {
  static constexpr FieldDesc fields[] = {
      wire::required<&Item::id>("id"),         wire::required<&Item::title>("title"),
      wire::defaulted<&Item::icon>("icon"),    wire::required<&Item::section>("section"),
      wire::required<&Item::target>("target"),
  };
  static constexpr wire::Schema schema{"struct Item", fields};
  return schema;
}

std::expected<Item, wire::ReadError> Item::read(const base::json::Json& value) {
  return wire::from_value<Item>(value);
}

// A read error and an unusable value both give an empty result, so a caller that needs the reason
// has to use read. The icon and the English title are not checked and may be empty.
std::optional<Item> Item::from_value(const base::json::Json& value) {
  auto item = read(value);
  if (!item) return std::nullopt;
  if (item->id.empty() || item->title.zh.empty()) return std::nullopt;
  if (item->section != "main" && item->section != "more") return std::nullopt;
  if (!item->target.usable()) return std::nullopt;
  return std::move(*item);
}

}  // namespace model::menus
