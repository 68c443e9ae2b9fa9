#pragma once
// Actions: commands that key bindings and menus name. Every action type registers under its full
// name ("text_input::Backspace") so bindings can be built from text; unit actions carry no data,
// are equal when of the same kind, and ignore the value they are built from.
#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

namespace gui::inline input {

class Action {
 public:
  virtual ~Action() = default;
  virtual std::string_view name() const = 0;
  virtual std::type_index type() const = 0;
  virtual std::unique_ptr<Action> clone() const = 0;
  bool equals(const Action& other) const { return type() == other.type(); }
};

template <class A>
class UnitAction : public Action {
 public:
  std::string_view name() const override { return A::kName; }
  std::type_index type() const override { return typeid(A); }
  std::unique_ptr<Action> clone() const override {
    return std::make_unique<A>(static_cast<const A&>(*this));
  }
};

using ActionBuilder = std::function<std::unique_ptr<Action>(std::string_view value)>;

// Every registered action by full name.
void register_action(std::string_view name, ActionBuilder builder);
std::expected<std::unique_ptr<Action>, std::string> build_action(std::string_view name,
                                                                 std::string_view value = {});
std::vector<std::string> registered_actions();

template <class A>
bool register_unit_action() {
  register_action(A::kName, [](std::string_view) { return std::make_unique<A>(); });
  return true;
}

}  // namespace gui::inline input

// Declares a unit action inside namespace `ns`: GUI_UNIT_ACTION(text_input, Backspace).
#define GUI_UNIT_ACTION(ns, Name)                             \
  struct Name final : ::gui::UnitAction<Name> {               \
    static constexpr std::string_view kName = #ns "::" #Name; \
  };                                                          \
  inline const bool Name##_registered = ::gui::register_unit_action<Name>();
