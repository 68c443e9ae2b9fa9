// The update feed. With the test controls: an appcast with one newer release whose test package
// is signed with a key the service makes at start, a feed whose signature is wrong, and the
// public key for tests. Without them the product feed offers only an older release, so that a
// client started against the service finds nothing to update.
#include <openssl/evp.h>

#include <memory>
#include <string>

#include "routes.hpp"

namespace local_service {

namespace {

struct UpdateKeys {
  std::string public_key;  // Base64 of the 32 raw bytes
  std::string package;     // the test package
  std::string signature;   // Base64 of its 64-byte Ed25519 signature
  std::string bad_signature;
};

std::string base64(const unsigned char* data, std::size_t size) {
  std::string out(4 * ((size + 2) / 3), '\0');
  const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), data,
                                static_cast<int>(size));
  out.resize(static_cast<std::size_t>(n));
  return out;
}

std::string sign(EVP_PKEY* key, const std::string& data) {
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  unsigned char signature[64];
  std::size_t length = sizeof signature;
  if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key) != 1 ||
      EVP_DigestSign(ctx.get(), signature, &length,
                     reinterpret_cast<const unsigned char*>(data.data()), data.size()) != 1)
    return {};
  return base64(signature, length);
}

std::shared_ptr<UpdateKeys> make_keys() {
  auto keys = std::make_shared<UpdateKeys>();
  std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> ctx(
      EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr), EVP_PKEY_CTX_free);
  EVP_PKEY* raw = nullptr;
  if (!ctx || EVP_PKEY_keygen_init(ctx.get()) != 1 || EVP_PKEY_keygen(ctx.get(), &raw) != 1)
    return keys;
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(raw, EVP_PKEY_free);
  unsigned char public_key[32];
  std::size_t length = sizeof public_key;
  EVP_PKEY_get_raw_public_key(key.get(), public_key, &length);
  keys->public_key = base64(public_key, length);
  keys->package = "PeluClass test update package 0.36.5\n";
  for (int i = 0; i < 64; ++i) keys->package += static_cast<char>(i * 37 % 256);
  keys->signature = sign(key.get(), keys->package);
  keys->bad_signature = sign(key.get(), keys->package + "tampered");
  return keys;
}

// The older release always; the newer one only with the test package's keys.
std::string appcast(const std::string& origin, const UpdateKeys* keys,
                    const std::string& signature = {}) {
  std::string xml =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
      "<rss version=\"2.0\" xmlns:sparkle=\"http://www.andymatuschak.org/xml-namespaces/"
      "sparkle\">\n<channel>\n<title>PeluClass</title>\n"
      "<item>\n<title>0.36.3</title>\n<enclosure url=\"" + origin +
      "/updates/test/old.deb\" sparkle:version=\"1\" sparkle:shortVersionString=\"0.36.3\" "
      "length=\"1\" type=\"application/octet-stream\" sparkle:edSignature=\"\"/>\n</item>\n";
  if (keys)
    xml += "<item>\n<title>0.36.5</title>\n<enclosure url=\"" + origin +
           "/updates/test/package.deb\" sparkle:version=\"1061\" "
           "sparkle:shortVersionString=\"0.36.5\" length=\"" +
           std::to_string(keys->package.size()) +
           "\" type=\"application/octet-stream\" sparkle:edSignature=\"" + signature +
           "\"/>\n</item>\n";
  return xml + "</channel>\n</rss>\n";
}

}  // namespace

void add_update_routes(Routes& routes, bool test_controls) {
  if (!test_controls) {
    routes.get("/updates/windows/x64/appcast.xml",
               [](const httplib::Request&, httplib::Response& res) {
                 res.set_content(appcast(service_origin(), nullptr), "application/rss+xml");
               });
    return;
  }
  auto keys = make_keys();
  auto feed = [keys](bool good) {
    return [keys, good](const httplib::Request&, httplib::Response& res) {
      res.set_content(appcast(service_origin(), keys.get(),
                              good ? keys->signature : keys->bad_signature),
                      "application/rss+xml");
    };
  };
  routes.get("/updates/windows/x64/appcast.xml", feed(true));
  routes.get("/updates/test/appcast.xml", feed(true));
  routes.get("/updates/test/bad-signature/appcast.xml", feed(false));
  routes.get("/updates/test/package.deb", [keys](const httplib::Request&, httplib::Response& res) {
    res.set_content(keys->package, "application/octet-stream");
  });
  routes.get("/_test/update-key", [keys](const httplib::Request&, httplib::Response& res) {
    send_json(res, 200, Json{{"publicKey", keys->public_key}});
  });
}

}  // namespace local_service
