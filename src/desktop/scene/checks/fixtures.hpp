#pragma once
// The scene import checks' files: the built-in four-page test PDF under a fresh non-ASCII name
// and a small picture, written into the user's private temporary folder. They are given back on
// every exit: the holder removes what is left when it goes, also after a failed check.
#include <expected>
#include <filesystem>
#include <string>

namespace scene::checks {

class SceneFixtures {
 public:
  // Writes "wexa-课件-{uuid}.pdf" and the ".png" beside it (created exclusively, never through a
  // link) into `folder`, or into the private temporary folder when none is given.
  static std::expected<SceneFixtures, std::string> write(std::filesystem::path folder = {});
  SceneFixtures(SceneFixtures&& other) noexcept;
  SceneFixtures& operator=(SceneFixtures&&) = delete;
  ~SceneFixtures();

  const std::filesystem::path& pdf() const { return pdf_; }
  const std::filesystem::path& picture() const { return picture_; }
  // The same name with "missing": a file that is never written.
  std::filesystem::path missing() const;
  // Deletes both files; the first failed delete's text.
  std::expected<void, std::string> remove();

 private:
  SceneFixtures() = default;
  std::filesystem::path pdf_, picture_;
};

// The picture: 64 × 48 opaque pixels of #B45028, as PNG.
std::string fixture_png();

// The user's own temporary folder ("peluclass-{uid}", 0700, checked to be ours).
std::expected<std::filesystem::path, std::string> private_temp_folder();

}  // namespace scene::checks
