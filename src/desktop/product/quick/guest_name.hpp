#pragma once
// The guest name: the rules a typed name must pass and the file that offers the last one again.
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace product::quick {

inline constexpr std::size_t kGuestNameLimit = 20;  // Unicode scalar values

// The text without Unicode white space at either end.
std::string trim_space(std::string_view text);
// Unicode scalar values of UTF-8 text (each invalid byte counts as one).
std::size_t scalar_count(std::string_view text);

// What is wrong with a trimmed name: "请填写名字", "名字最多 20 个字"; none when it may be used.
std::optional<const char*> guest_name_problem(std::string_view trimmed);

// "Wexa Classroom/guest-name" in the local data folder; none without one.
std::optional<std::filesystem::path> guest_name_path();
// The saved name trimmed and cut to 20 scalar values; "" when there is none that reads as UTF-8.
std::string saved_guest_name();
// Replaces the file with the whole name; a failure is not the caller's business.
void save_guest_name(std::string_view name);

}  // namespace product::quick
