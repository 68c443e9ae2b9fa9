/*
 * Sends the recorder's logs to the control service, skipping those already sent at their current
 * size. upload lists the log folder and takes each candidate through checks of size, age and
 * marker, then through read_file, gzip and base64 into one POST request. What was sent is
 * remembered between passes in the marker files, which updated_marker composes and write_marker
 * stores. The marker is written after the request succeeds, because its line makes later passes
 * skip that log.
 */
#include "core/media_diagnostics/sending/upload.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "core/base/base64.hpp"
#include "core/base/utf8.hpp"
#include "core/control/service_address.hpp"
#include "core/media_diagnostics/log_dir.hpp"

namespace media_diagnostics::inline sending {
namespace {

namespace fs = std::filesystem;
constexpr std::int64_t kRecentSeconds = 604'800;

// Splits at newlines and drops a carriage return before them. Empty text gives no lines, while a
// final newline gives one more, empty line.
std::vector<std::string> marker_lines(std::string_view text) {
  std::vector<std::string> lines;
  if (text.empty()) return lines;
  std::size_t start = 0;
  while (true) {
    const auto end = text.find('\n', start);
    std::string line(text.substr(start, end == std::string_view::npos ? text.npos : end - start));
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return lines;
}

std::optional<std::string> read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream out;
  out << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return std::move(out).str();
}

// Replaces the marker's content; never through a link, and a failure is only a skipped marker.
void write_marker(const fs::path& path, std::string_view text) {
  // O_NOFOLLOW makes the open fail when the marker itself is a symbolic link, so O_TRUNC cannot
  // empty the link's target.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) return;
  while (!text.empty()) {
    const ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    text.remove_prefix(static_cast<std::size_t>(n));
  }
  ::close(fd);
}

}  // namespace

bool is_log_name(std::string_view name) {
  if (!name.starts_with("media-") || !name.ends_with(".jsonl")) return false;
  // The middle needs text on both sides of its first dash: "media-7-42.jsonl" passes,
  // "media-42.jsonl" and "media--42.jsonl" do not.
  const std::string_view middle = name.substr(6, name.size() - 6 - 6);
  const auto dash = middle.find('-');
  return name.size() > 12 && dash != std::string_view::npos && dash > 0 && dash + 1 < middle.size();
}

std::optional<std::string> gzip(std::string_view data) {
  z_stream stream{};
  // Adding 16 to the 15 window bits makes zlib write a gzip header and trailer instead of its own.
  if (deflateInit2(&stream, 6, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    return std::nullopt;
  // The buffer is sized for the worst case up front, so that a single deflate call with Z_FINISH
  // can end the stream.
  std::string out(deflateBound(&stream, static_cast<uLong>(data.size())) + 32, '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  stream.avail_in = static_cast<uInt>(data.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  const int result = deflate(&stream, Z_FINISH);
  const auto size = stream.total_out;
  deflateEnd(&stream);
  if (result != Z_STREAM_END) return std::nullopt;
  out.resize(size);
  return out;
}

std::string updated_marker(std::string_view old_marker, std::string_view address,
                           std::string_view key) {
  // The space closes the address, so updating "host1" leaves a line for "host10" alone. For
  // example, lines "a 10" and "b 20" with the key "a 15" become "b 20" and "a 15".
  const std::string prefix = std::string(address) + " ";
  std::string out;
  for (const auto& line : marker_lines(old_marker)) {
    if (line.starts_with(prefix)) continue;
    out += line;
    out += '\n';
  }
  return out + std::string(key);
}

bool upload(const control::ControlClient& client, std::string_view tenant,
            std::string_view device) {
  auto path = control::tenant_path(tenant, "diagnostics");
  if (!path) return false;
  auto folder = log_dir();
  if (!folder) return true;
  std::vector<fs::path> logs;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(*folder, ec)) {
    // Only the recorder's own plain files: never a link or anything else that happens to
    // carry the extension.
    if (entry.path().extension() != ".jsonl") continue;
    if (!is_log_name(entry.path().filename().native())) continue;
    std::error_code type_error;
    if (!entry.is_regular_file(type_error) || entry.is_symlink(type_error)) continue;
    logs.push_back(entry.path());
  }
  std::sort(logs.begin(), logs.end());
  const std::string address = client.address_text();
  const auto now = std::chrono::system_clock::now();
  for (const auto& log : logs) {
    const std::string name = log.filename().native();
    if (!base::utf8::is_valid(name)) continue;
    struct stat info {};
    // The size and time come from a fresh lstat, which also drops an entry that was removed or
    // replaced by a link since the listing.
    if (::lstat(log.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
    fs::path marker = log;
    marker.replace_extension(".sent");
    const std::string marker_text = read_file(marker).value_or("");
    if (info.st_size == 0) continue;
    const auto modified = std::chrono::system_clock::from_time_t(info.st_mtim.tv_sec) +
                          std::chrono::nanoseconds(info.st_mtim.tv_nsec);
    // A modification time in the future counts as recent. The age is cut to whole seconds, so a
    // log is skipped from 604,801 seconds on.
    if (modified < now &&
        std::chrono::duration_cast<std::chrono::seconds>(now - modified).count() > kRecentSeconds)
      continue;
    // The size was taken before the content is read. If the log grows in between, the marker holds
    // the smaller size and the next pass sends the log again.
    const std::string key = address + " " + std::to_string(info.st_size);
    const auto lines = marker_lines(marker_text);
    if (std::find(lines.begin(), lines.end(), key) != lines.end()) continue;
    auto content = read_file(log);
    if (!content) continue;
    auto packed = gzip(*content);
    if (!packed) continue;
    control::Json body = control::Json::object();
    body["name"] = name;
    body["device"] = std::string(device);
    body["data"] = base::encode_base64(std::string_view(*packed));
    // The first failed request ends the pass. This log gets no marker and stays due, while those
    // sent before it keep theirs.
    if (!client.request<control::Json>("POST", *path, body)) return false;
    write_marker(marker, updated_marker(marker_text, address, key));
  }
  return true;
}

}  // namespace media_diagnostics::inline sending
