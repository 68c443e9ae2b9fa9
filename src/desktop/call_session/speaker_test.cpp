/*
 * Builds a short two-note WAV in memory and saves it where no other user can reach it.
 * private_runtime_folder finds or makes a folder that passes is_private_folder, and
 * write_speaker_test applies the same test to whatever folder it is given before it writes the
 * bytes of speaker_test_wav. Failures of the file system come back as an empty optional.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <numbers>

#include "desktop/call_session/media_session.hpp"

namespace call_session {
namespace {

constexpr std::uint32_t kRate = 48'000;
// 1.4 seconds at kRate: two notes of 0.35 s each, then 0.7 s of silence.
constexpr std::uint32_t kSamples = 67'200;
constexpr const char* kFileName = "peluclass-speaker-test.wav";

// Lowest byte first whatever the machine's own order, as WAV requires: 48,000 (0xBB80) goes out as
// 80 BB 00 00.
void put_u32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void put_u16(std::vector<std::uint8_t>& out, std::uint16_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void put_tag(std::vector<std::uint8_t>& out, const char (&tag)[5]) {
  out.insert(out.end(), tag, tag + 4);
}

// Each note restarts its own clock, so the second begins at full strength and at phase zero. By
// its end a note has decayed to e^-2.1, about 1,100 of 9,000.
double tone(double t) {
  const auto decaying = [](double u, double hz) {
    return 9000.0 * std::exp(-6.0 * u) * std::sin(2.0 * std::numbers::pi * hz * u);
  };
  if (t < 0.35) return decaying(t, 880.0);
  if (t < 0.7) return decaying(t - 0.35, 660.0);
  return 0.0;
}

// A folder only this user can enter, not reached through a link.
bool is_private_folder(const std::filesystem::path& path) {
  struct stat info {};
  // lstat describes a link itself, so a link fails the directory test. Any group or other
  // permission bit refuses the folder, 0750 for example.
  return ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() &&
         (info.st_mode & 077) == 0;
}

}  // namespace

std::vector<std::uint8_t> speaker_test_wav() {
  const std::uint32_t data_bytes = kSamples * 2;
  std::vector<std::uint8_t> out;
  out.reserve(44 + data_bytes);
  put_tag(out, "RIFF");
  // The RIFF size leaves out its own eight bytes of tag and length: 134,436 for a file of 134,444.
  put_u32(out, 36 + data_bytes);
  put_tag(out, "WAVE");
  put_tag(out, "fmt ");
  put_u32(out, 16);
  put_u16(out, 1);  // PCM
  put_u16(out, 1);  // mono
  put_u32(out, kRate);
  put_u32(out, kRate * 2);
  put_u16(out, 2);
  put_u16(out, 16);
  put_tag(out, "data");
  put_u32(out, data_bytes);
  for (std::uint32_t i = 0; i < kSamples; ++i) {
    const double value = std::clamp(tone(static_cast<double>(i) / kRate), -32768.0, 32767.0);
    // Going through the signed type keeps negative samples in two's complement: -2 is stored as FE
    // FF.
    put_u16(out, static_cast<std::uint16_t>(static_cast<std::int16_t>(value)));
  }
  return out;
}

std::optional<std::filesystem::path> write_speaker_test(const std::filesystem::path& folder) {
  if (!is_private_folder(folder)) return std::nullopt;
  const std::filesystem::path path = folder / kFileName;
  // Last time's file goes first: the new one is made exclusively and never follows a link.
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) return std::nullopt;
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return std::nullopt;
  const std::vector<std::uint8_t> bytes = speaker_test_wav();
  std::size_t done = 0;
  // A write may take only part of the bytes, so the next one resumes at `done`.
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  const bool closed = ::close(fd) == 0;
  // A short file is removed, so no truncated WAV stays behind.
  if (done != bytes.size() || !closed) {
    ::unlink(path.c_str());
    return std::nullopt;
  }
  return path;
}

std::optional<std::filesystem::path> private_runtime_folder() {
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime) {
    const std::filesystem::path path(runtime);
    if (path.is_absolute() && is_private_folder(path)) return path;
  }
  std::error_code error;
  const std::filesystem::path temp = std::filesystem::temp_directory_path(error);
  if (error) return std::nullopt;
  const std::filesystem::path path = temp / ("peluclass-" + std::to_string(::geteuid()));
  // A folder that already exists is accepted here and must then pass the privacy test below.
  if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return std::nullopt;
  // Someone else's folder, or a link, under the name is refused, not used.
  if (!is_private_folder(path)) return std::nullopt;
  return path;
}

}  // namespace call_session
