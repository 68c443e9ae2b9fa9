/*
 * Finds, downloads and verifies a newer build of the program. check_feed drives the rest: it
 * checks the feed's address, fetches the XML, has parse_appcast turn it into items, picks the
 * highest version above the running one, then fetches that package and tests its length and
 * signature. Package bytes leave here only after the signature has verified. Each failure ends the
 * run with a text, while a feed with nothing newer is a success without a value. Nothing is kept
 * between calls.
 */
#include "desktop/native/appcast.hpp"

#include <curl/curl.h>
#include <sodium.h>

#include <algorithm>
#include <charconv>

#include "core/base/sodium.hpp"
#include "core/base/url.hpp"

namespace native {

namespace {

// 1 MiB for the feed and 512 MiB for the package. fetch holds the whole body in memory, so these
// caps also bound what a server can make the program allocate.
constexpr std::size_t kMaxFeedBytes = 1 << 20;
constexpr std::size_t kMaxPackageBytes = std::size_t{512} << 20;

// Works in a single pass, so decoded text is not decoded again: "&amp;lt;" becomes "&lt;", not
// "<". Only the five named XML entities are known; a numeric one such as "&#39;" stays as written.
std::string decode_entities(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '&') {
      out += text[i];
      continue;
    }
    static constexpr std::pair<std::string_view, char> entities[] = {
        {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
    bool matched = false;
    for (auto [name, c] : entities)
      if (text.substr(i).starts_with(name)) {
        out += c;
        // Stops on the entity's last character, since the loop's own ++i takes the final step.
        i += name.size() - 1;
        matched = true;
        break;
      }
    if (!matched) out += '&';
  }
  return out;
}

// Looks for the name preceded by white space and followed by "=", so "length" is not found inside
// "maxlength". Other hits are passed over and the search goes on. A value without quotes, or
// without its closing quote, reads as absent.
std::optional<std::string> attribute(std::string_view tag, std::string_view name) {
  for (std::size_t at = tag.find(name); at != std::string_view::npos; at = tag.find(name, at + 1)) {
    const bool starts = at > 0 && (tag[at - 1] == ' ' || tag[at - 1] == '\n' ||
                                   tag[at - 1] == '\t' || tag[at - 1] == '\r');
    std::size_t p = at + name.size();
    while (p < tag.size() && tag[p] == ' ') ++p;
    if (!starts || p >= tag.size() || tag[p] != '=') continue;
    ++p;
    while (p < tag.size() && tag[p] == ' ') ++p;
    if (p >= tag.size() || (tag[p] != '"' && tag[p] != '\'')) return std::nullopt;
    const char quote = tag[p];
    const auto end = tag.find(quote, p + 1);
    if (end == std::string_view::npos) return std::nullopt;
    return decode_entities(tag.substr(p + 1, end - p - 1));
  }
  return std::nullopt;
}

// Matches only a bare opening tag; one that carries attributes is not found. The first match in
// the body wins.
std::optional<std::string> element_text(std::string_view body, std::string_view name) {
  const std::string open = "<" + std::string(name) + ">";
  const std::string close = "</" + std::string(name) + ">";
  const auto a = body.find(open);
  if (a == std::string_view::npos) return std::nullopt;
  const auto b = body.find(close, a);
  if (b == std::string_view::npos) return std::nullopt;
  return decode_entities(body.substr(a + open.size(), b - a - open.size()));
}

bool address_allowed(const std::string& address, bool loopback_only) {
  auto url = base::Url::parse(address);
  if (!url || !url->host() || url->host()->empty() || !url->username().empty() ||
      !url->password().empty())
    return false;
  if (url->scheme() == "http") return *url->host() == "127.0.0.1";
  return !loopback_only && url->scheme() == "https";
}

// libcurl hands over the body in pieces. Any return other than the size offered makes it abort the
// transfer, which fetch reports as an error. A body exactly as long as the cap still passes.
std::size_t collect(char* data, std::size_t size, std::size_t count, void* user) {
  auto* sink = static_cast<std::pair<std::string*, std::size_t>*>(user);
  const std::size_t n = size * count;
  if (sink->first->size() + n > sink->second) return 0;  // over the cap: the transfer fails
  sink->first->append(data, n);
  return n;
}

std::expected<std::string, std::string> fetch(const std::string& address, std::size_t cap) {
  CURL* curl = curl_easy_init();
  if (!curl) return std::unexpected("could not start a transfer");
  std::string body;
  std::pair<std::string*, std::size_t> sink{&body, cap};
  curl_easy_setopt(curl, CURLOPT_URL, address.c_str());
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  // Redirects stay off so that the address checked by address_allowed is the one that answers. A
  // 302 therefore ends as an "HTTP status 302" error.
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, 10'000L);
  // Gives up when less than one byte per second arrives for 60 seconds. There is no limit on the
  // total time, so a large package may take long on a slow line.
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, 60L);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &collect);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
  const CURLcode code = curl_easy_perform(curl);
  long status = 0;
  // The status must be read before the cleanup, which frees the handle.
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  curl_easy_cleanup(curl);
  if (code != CURLE_OK) return std::unexpected(std::string(curl_easy_strerror(code)));
  if (status != 200) return std::unexpected("HTTP status " + std::to_string(status));
  return body;
}

}  // namespace

// Scans for known tags instead of parsing XML in full. An item without an enclosure is skipped,
// but a malformed one fails the whole feed.
std::expected<std::vector<AppcastItem>, std::string> parse_appcast(std::string_view xml) {
  if (xml.find("<rss") == std::string_view::npos) return std::unexpected("not an appcast");
  std::vector<AppcastItem> items;
  for (std::size_t at = xml.find("<item>"); at != std::string_view::npos;
       at = xml.find("<item>", at + 1)) {
    const auto end = xml.find("</item>", at);
    if (end == std::string_view::npos) return std::unexpected("unterminated item");
    const std::string_view body = xml.substr(at, end - at);
    const auto tag_at = body.find("<enclosure");
    if (tag_at == std::string_view::npos) continue;
    const auto tag_end = body.find('>', tag_at);
    if (tag_end == std::string_view::npos) return std::unexpected("unterminated enclosure");
    const std::string_view tag = body.substr(tag_at, tag_end - tag_at);
    AppcastItem item;
    item.url = attribute(tag, "url").value_or("");
    // A missing signature is no error here: it stays empty and fails later in verify_signature, if
    // this item is chosen.
    item.signature = attribute(tag, "sparkle:edSignature").value_or("");
    item.version = attribute(tag, "sparkle:version")
                       .or_else([&] { return element_text(body, "sparkle:version"); })
                       .value_or("");
    // Must follow the version, which serves as the shown text when the feed gives none.
    item.short_version =
        attribute(tag, "sparkle:shortVersionString")
            .or_else([&] { return element_text(body, "sparkle:shortVersionString"); })
            .value_or(item.version);
    if (auto length = attribute(tag, "length")) {
      std::uint64_t n = 0;
      auto [p, ec] = std::from_chars(length->data(), length->data() + length->size(), n);
      // The whole text must be a number that fits: "12a", an empty value and an overflow are all
      // refused.
      if (ec != std::errc() || p != length->data() + length->size())
        return std::unexpected("bad enclosure length");
      item.length = n;
    }
    if (item.url.empty() || item.version.empty()) return std::unexpected("incomplete item");
    items.push_back(std::move(item));
  }
  return items;
}

// Each round takes one run of digits off both texts, along with the separators after it. A text
// that has run out yields 0, so "1060" against "1060.1" compares 1060 with 1060, then 0 with 1,
// and answers -1, while "2" and "2.0" are equal.
int compare_versions(std::string_view a, std::string_view b) {
  auto next = [](std::string_view& s) {
    std::uint64_t n = 0;
    std::size_t i = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9')
      n = n * 10 + static_cast<unsigned>(s[i++] - '0');
    while (i < s.size() && (s[i] < '0' || s[i] > '9')) ++i;
    s.remove_prefix(i);
    return n;
  };
  while (!a.empty() || !b.empty()) {
    const auto x = next(a), y = next(b);
    if (x != y) return x < y ? -1 : 1;
  }
  return 0;
}

std::optional<PublicKey> parse_public_key(std::string_view base64) {
  base::ensure_sodium();
  PublicKey key{};
  std::size_t length = 0;
  // 32 bytes make 44 Base64 characters, padding included. No characters are ignored and no end
  // pointer is given, so white space or trailing text fails the decoding.
  if (base64.size() != 44 ||
      sodium_base642bin(key.data(), key.size(), base64.data(), base64.size(), nullptr, &length,
                        nullptr, sodium_base64_VARIANT_ORIGINAL) != 0 ||
      length != key.size())
    return std::nullopt;
  return key;
}

bool verify_signature(const PublicKey& key, std::string_view data, std::string_view signature64) {
  base::ensure_sodium();
  unsigned char signature[crypto_sign_BYTES];
  std::size_t length = 0;
  if (sodium_base642bin(signature, sizeof signature, signature64.data(), signature64.size(),
                        nullptr, &length, nullptr, sodium_base64_VARIANT_ORIGINAL) != 0 ||
      length != sizeof signature)
    return false;
  return crypto_sign_verify_detached(signature, reinterpret_cast<const unsigned char*>(data.data()),
                                     data.size(), key.data()) == 0;
}

std::expected<std::optional<VerifiedUpdate>, std::string> check_feed(const UpdateFeed& feed) {
  if (!address_allowed(feed.address, feed.loopback_only))
    return std::unexpected("update feed address refused");
  auto xml = fetch(feed.address, kMaxFeedBytes);
  if (!xml) return std::unexpected("update feed: " + xml.error());
  auto items = parse_appcast(*xml);
  if (!items) return std::unexpected("update feed: " + items.error());
  const AppcastItem* newest = nullptr;
  for (const auto& item : *items)
    if (compare_versions(item.version, feed.current_version) > 0 &&
        (!newest || compare_versions(item.version, newest->version) > 0))
      newest = &item;
  if (!newest) return std::optional<VerifiedUpdate>();
  auto base = base::Url::parse(feed.address);
  // The package address may be relative to the feed's. The resolved form is checked again, because
  // an item can point to another host or scheme.
  auto resolved = base ? base->resolve(newest->url) : std::nullopt;
  if (!resolved || !address_allowed(resolved->href(), feed.loopback_only))
    return std::unexpected("update package address refused");
  auto package = fetch(resolved->href(), kMaxPackageBytes);
  if (!package) return std::unexpected("update package: " + package.error());
  if (newest->length && *newest->length != package->size())
    return std::unexpected("update package has the wrong length");
  if (!verify_signature(feed.key, *package, newest->signature))
    return std::unexpected("update package signature does not verify");
  // newest points into items, so the item is copied, while the package's bytes are moved to avoid
  // a second copy.
  return std::optional<VerifiedUpdate>(VerifiedUpdate{*newest, std::move(*package)});
}

}  // namespace native
