/*
 * Reads and comparisons all go through one string_view, while an optional shared pointer keeps the
 * viewed characters alive. Copying an owned string therefore shares its buffer, which is const so
 * that the views of all copies stay valid.
 */
#pragma once
// A cheap-to-copy string: either a view of a string literal or a shared owned string.
#include <compare>
#include <memory>
#include <string>
#include <string_view>

namespace gui::inline text {

class SharedString {
 public:
  SharedString() = default;
  // Literals only: the characters are not copied.
  SharedString(const char* literal) : view_(literal) {}
  SharedString(std::string owned)
      : owned_(std::make_shared<const std::string>(std::move(owned))), view_(*owned_) {}
  // A null pointer gives an empty string.
  SharedString(std::shared_ptr<const std::string> shared)
      : owned_(std::move(shared)), view_(owned_ ? std::string_view(*owned_) : std::string_view()) {}
  // Nothing is copied or owned here, so the characters must outlive the result and all its copies.
  static SharedString from_static(std::string_view s) {
    SharedString r;
    r.view_ = s;
    return r;
  }

  std::string_view view() const { return view_; }
  operator std::string_view() const { return view_; }
  std::string str() const { return std::string(view_); }
  bool empty() const { return view_.empty(); }
  std::size_t size() const { return view_.size(); }
  bool starts_with(std::string_view p) const { return view_.starts_with(p); }

  friend bool operator==(const SharedString& a, const SharedString& b) {
    return a.view_ == b.view_;
  }
  friend bool operator==(const SharedString& a, std::string_view b) { return a.view_ == b; }
  friend auto operator<=>(const SharedString& a, const SharedString& b) {
    return a.view_ <=> b.view_;
  }

 private:
  // Must stay declared before view_: members are initialised in declaration order, and the owning
  // constructors read owned_ to set view_.
  std::shared_ptr<const std::string> owned_;
  std::string_view view_;
};

}  // namespace gui::inline text
