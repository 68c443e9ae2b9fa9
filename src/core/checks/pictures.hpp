#pragma once
// Two 8 × 6 pictures with the same file name and different colours, for the checks that prove
// same-named files stay apart. They live in a private folder of their own, removed with it.
#include <array>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>

namespace checks {

inline constexpr int kPictureWidth = 8;
inline constexpr int kPictureHeight = 6;
inline constexpr const char* kPictureName = "同名.png";

// Picture {index}'s colour, RGBA: red is 40 − 96 × index modulo 256, then 120, 40, 255.
std::array<std::uint8_t, 4> picture_colour(int index);

class SameNamePictures {
 public:
  SameNamePictures(SameNamePictures&& other) noexcept;
  SameNamePictures& operator=(SameNamePictures&&) = delete;
  SameNamePictures(const SameNamePictures&) = delete;
  ~SameNamePictures();  // removes the folder and both pictures

  const std::filesystem::path& folder() const { return folder_; }
  // ".../0/同名.png" and ".../1/同名.png".
  const std::array<std::filesystem::path, 2>& paths() const { return paths_; }

 private:
  friend std::expected<SameNamePictures, std::string> write_same_name_pictures();
  explicit SameNamePictures(std::filesystem::path folder);
  std::filesystem::path folder_;
  std::array<std::filesystem::path, 2> paths_;
};

// A fresh folder "pelu-same-name-XXXXXX" (mode 0700) in the temporary folder; each picture is
// created new, never through a link. "cannot make picture folder" or "cannot write picture".
std::expected<SameNamePictures, std::string> write_same_name_pictures();

}  // namespace checks
