#pragma once
// Element ids: a name, or a (name, index) pair for items of a list.
#include <cstdint>
#include <optional>
#include <string>

#include "desktop/gui/text/shared_string.hpp"

namespace gui::inline window {

struct ElementId {
  SharedString name;
  std::optional<std::uint64_t> index;

  ElementId() = default;
  ElementId(const char* literal) : name(literal) {}
  ElementId(SharedString n) : name(std::move(n)) {}
  ElementId(std::string n) : name(std::move(n)) {}
  ElementId(SharedString n, std::uint64_t i) : name(std::move(n)), index(i) {}

  // "name" or "name[3]"
  std::string to_string() const {
    std::string s(name.view());
    if (index) s.append("[").append(std::to_string(*index)).append("]");
    return s;
  }
  friend bool operator==(const ElementId& a, const ElementId& b) {
    return a.name == b.name && a.index == b.index;
  }
};

}  // namespace gui::inline window
