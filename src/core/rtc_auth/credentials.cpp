/*
 * Turns local settings into one set of room credentials or one error text. load_credentials reads
 * the optional file into a KeyMap, lays the known environment variables over it, checks the app
 * id, then takes one of two paths. With a secret key it makes a new user id and signs it on the
 * spot; without one it takes the configured user id and signature and checks that they belong
 * together and have time left.
 */
#include "core/rtc_auth/credentials.hpp"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>

#include "core/base/decimal.hpp"
#include "core/base/uuid.hpp"
#include "core/rtc_auth/user_sig.hpp"

namespace rtc_auth {
namespace {

constexpr std::uint64_t kMadeSigLifetime = 3600;
constexpr std::uint64_t kMinRemaining = 30;
constexpr std::string_view kKeys[] = {"TRTC_SDK_APP_ID", "TRTC_SECRET_KEY", "TRTC_USER_ID",
                                      "TRTC_USER_SIG", "TRTC_PRIVATE_MAP_KEY"};

using Failure = std::unexpected<std::string>;

std::string_view trim(std::string_view text) {
  const auto blank = [](char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
  };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

// The result points into `keys` and holds only while that entry stays in place. Null means absent;
// an empty value is still found.
const std::string* find(const KeyMap& keys, std::string_view key) {
  const auto it = keys.find(key);
  return it == keys.end() ? nullptr : &it->second;
}

// WEXA_TRTC_ENV; test builds fall back to the file beside the sources.
std::optional<std::filesystem::path> file_path() {
  if (const char* named = std::getenv("WEXA_TRTC_ENV")) return std::filesystem::path(named);
#ifdef PELU_TRTC_ENV_DEFAULT
  return std::filesystem::path(PELU_TRTC_ENV_DEFAULT);
#else
  return std::nullopt;
#endif
}

// A path that does not exist gives an empty map and no error, since the environment alone may
// supply the keys.
std::expected<KeyMap, std::string> read_file(const std::filesystem::path& path) {
  std::error_code error;
  if (!std::filesystem::exists(path, error)) return KeyMap{};
  const auto size = std::filesystem::file_size(path, error);
  if (error) return Failure("无法读取凭证文件");
  if (size > kMaxCredentialsFile) return Failure("凭证文件超过 64 KB");
  std::ifstream file(path, std::ios::binary);
  if (!file) return Failure("无法读取 .env");
  std::string text;
  text.reserve(static_cast<std::size_t>(size));
  char chunk[4096];
  // The last read comes up short and fails, yet its bytes count: a 5,000-byte file arrives as
  // 4,096, then 904, and the next read gets 0 and ends the loop.
  while (file.read(chunk, sizeof chunk) || file.gcount() > 0) {
    text.append(chunk, static_cast<std::size_t>(file.gcount()));
    if (text.size() > kMaxCredentialsFile) return Failure("凭证文件超过 64 KB");  // grew meanwhile
  }
  if (file.bad()) return Failure(".env 格式错误");
  auto keys = parse_dotenv(text);
  if (!keys) return Failure(".env 格式错误");
  return std::move(*keys);
}

// A missing, non-integer or negative value becomes 0, so a signature with neither time nor
// lifetime ends up with expiry 0 and is refused as expired.
std::uint64_t non_negative(const base::json::Json* value) {
  if (value == nullptr || !value->is_number_integer()) return 0;
  if (value->is_number_unsigned()) return value->get<std::uint64_t>();
  const auto signed_value = value->get<std::int64_t>();
  return signed_value < 0 ? 0 : static_cast<std::uint64_t>(signed_value);
}

}  // namespace

std::optional<std::string> private_map_key(const KeyMap& keys) {
  if (const auto* value = find(keys, "TRTC_PRIVATE_MAP_KEY")) return *value;
  return std::nullopt;
}

std::expected<RtcCredentials, std::string> load_credentials(const base::Clock& clock) {
  KeyMap keys;
  if (const auto path = file_path()) {
    auto read = read_file(*path);
    if (!read) return Failure(read.error());
    keys = std::move(*read);
  }
  for (const auto key : kKeys) {
    // A variable that is set but empty still replaces the file's value. The copy of the key is
    // made because getenv needs a terminated string.
    if (const char* value = std::getenv(std::string(key).c_str()))
      keys.insert_or_assign(std::string(key), std::string(value));
  }
  const std::int64_t now_ms = clock.unix_ms();
  const std::uint64_t now = now_ms < 0 ? 0 : static_cast<std::uint64_t>(now_ms / 1000);

  const auto* app_text = find(keys, "TRTC_SDK_APP_ID");
  const auto app_id = app_text ? base::parse_u32(trim(*app_text)) : std::nullopt;
  if (!app_id || *app_id == 0) return Failure("缺少有效 TRTC_SDK_APP_ID");

  // A secret key of white space alone counts as none. With a real one, the configured user id and
  // signature are not looked at.
  if (const auto* secret = find(keys, "TRTC_SECRET_KEY"); secret && !trim(*secret).empty()) {
    std::string hex = base::Uuid::new_v4().to_string();
    std::erase(hex, '-');
    // The prefix's 5 characters and 16 hex digits make 21, within the 32 that valid_user_id
    // allows.
    const std::string user_id = std::string(kLocalUserPrefix) + hex.substr(0, 16);
    RtcCredentials made{user_id,
                        make_user_sig(trim(*secret), user_id, *app_id, now, kMadeSigLifetime),
                        {},
                        *app_id};
    return made;
  }

  const auto* user_id = find(keys, "TRTC_USER_ID");
  if (!user_id || !valid_user_id(*user_id)) return Failure("缺少有效 TRTC_USER_ID");
  const auto* sig = find(keys, "TRTC_USER_SIG");
  if (!sig) return Failure("请配置 TRTC_SECRET_KEY 或短期 UserSig");
  auto document = open_user_sig(*sig);
  if (!document) return Failure(document.error());
  const auto* app = base::json::member(*document, "TLS.sdkappid");
  const auto* identifier = base::json::member(*document, "TLS.identifier");
  const bool app_matches =
      app && app->is_number_integer() &&
      !(app->is_number_integer() && !app->is_number_unsigned() && app->get<std::int64_t>() < 0) &&
      non_negative(app) == *app_id;
  if (!app_matches || !identifier || !identifier->is_string() ||
      identifier->get<std::string>() != *user_id)
    return Failure("UserSig 与 AppID / UserID 不匹配");
  const std::uint64_t time = non_negative(base::json::member(*document, "TLS.time"));
  const std::uint64_t expire = non_negative(base::json::member(*document, "TLS.expire"));
  // The sum stops at the largest value instead of wrapping round to a small one, which would look
  // expired.
  const std::uint64_t expiry = time > std::numeric_limits<std::uint64_t>::max() - expire
                                   ? std::numeric_limits<std::uint64_t>::max()
                                   : time + expire;
  // With time 1000 and expire 3600 the expiry is 4600: the signature is taken at 4569 and refused
  // at 4570.
  if (expiry <= now + kMinRemaining) return Failure("UserSig 已过期，请更新 .env");
  return RtcCredentials{*user_id, *sig, private_map_key(keys).value_or(""), *app_id};
}

}  // namespace rtc_auth
