// The update feed. With the test controls: an appcast with one newer release whose test package
// is signed with a key the service makes at start, a feed whose signature is wrong, and the
// public key for tests. Without them the product feed offers only an older release, so that a
// client started against the service finds nothing to update.

#include <memory>
#include <string>

#include "crypto/crypto.hpp"
#include "routes.hpp"

namespace local_service {

namespace {

struct UpdateKeys {
  std::string public_key;  // Base64 of the 32 raw bytes
  std::string package;     // the test package
  std::string signature;   // Base64 of its 64-byte Ed25519 signature
  std::string bad_signature;
};

std::shared_ptr<UpdateKeys> make_keys() {
  auto keys = std::make_shared<UpdateKeys>();
  const std::string seed = crypto::random_bytes(32);
  keys->public_key = crypto::base64(crypto::ed25519_public_key(seed));
  keys->package = "PeluClass test update package 0.36.5\n";
  for (int i = 0; i < 64; ++i) keys->package += static_cast<char>(i * 37 % 256);
  keys->signature = crypto::base64(crypto::ed25519_sign(seed, keys->package));
  keys->bad_signature = crypto::base64(crypto::ed25519_sign(seed, keys->package + "tampered"));
  return keys;
}

// The older release always; the newer one only with the test package's keys.
std::string appcast(const std::string& origin, const UpdateKeys* keys,
                    const std::string& signature = {}) {
  std::string xml =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
      "<rss version=\"2.0\" xmlns:sparkle=\"http://www.andymatuschak.org/xml-namespaces/"
      "sparkle\">\n<channel>\n<title>PeluClass</title>\n"
      "<item>\n<title>0.36.3</title>\n<enclosure url=\"" +
      origin +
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
      res.set_content(
          appcast(service_origin(), keys.get(), good ? keys->signature : keys->bad_signature),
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
