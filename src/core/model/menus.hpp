#pragma once
#include <expected>
#include <optional>
#include <string>
#include <variant>

#include "core/base/json.hpp"
#include "core/model/wire/front_end.hpp"

// The entries of the product window's sidebar menu.
namespace model::menus {

struct Title : wire::Readable<Title> {
  std::string zh;
  std::optional<std::string> en;

  static const wire::Schema& schema();
  bool operator==(const Title&) const = default;
};

// Where an entry leads: a page of the application or a web address; tagged by "kind".
struct Target {
  struct Native {
    std::string page;
    static const wire::Schema& schema();
    bool operator==(const Native&) const = default;
  };
  struct Web {
    std::string url;
    static const wire::Schema& schema();
    bool operator==(const Web&) const = default;
  };
  std::variant<Native, Web> value;

  static const wire::Tagged& tagged();
  bool operator==(const Target&) const = default;
  // Native: a page word; Web: a path on the site ("/" but not "//") or an https address.
  bool usable() const;
};

struct Item {
  std::string id;
  Title title;
  std::string icon;  // defaults to the empty word
  std::string section;
  Target target;

  static const wire::Schema& schema();
  bool operator==(const Item&) const = default;
  // The plain record reader.
  static std::expected<Item, wire::ReadError> read(const base::json::Json& value);
  // The item check every menu list goes through: the item, or nothing when the element is to
  // be dropped (it does not read, or its id, title, section or target is unusable).
  static std::optional<Item> from_value(const base::json::Json& value);
};

}  // namespace model::menus
