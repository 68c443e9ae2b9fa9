/*
 * Makes one key and certificate on first use and plants them in the DTLS decoders that appear
 * inside a pipeline. The PEM and the fingerprint come from the same Identity, so the certificate a
 * decoder presents and the one an SDP names agree. Hook the pipeline with use_dtls_identity before
 * its transports are made, and pass its descriptions through with_own_fingerprint. If any OpenSSL
 * step fails both strings stay empty, and these functions then leave pipeline and SDP as they
 * were.
 */
#include "desktop/native/call/webrtc/dtls_identity.hpp"

#include <openssl/bn.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string_view>

namespace native::call::webrtc {
namespace {

// Turns an OpenSSL free function into a deleter type, so every early return below releases what
// was made so far.
template <class T, void (*Free)(T*)>
struct Freer {
  void operator()(T* p) const { Free(p); }
};
using Key = std::unique_ptr<EVP_PKEY, Freer<EVP_PKEY, EVP_PKEY_free>>;
using Certificate = std::unique_ptr<X509, Freer<X509, X509_free>>;
using Bio = std::unique_ptr<BIO, Freer<BIO, BIO_free_all>>;
using Number = std::unique_ptr<BIGNUM, Freer<BIGNUM, BN_free>>;

// A year, as GStreamer's own certificate: the peers pin its fingerprint, not its dates.
constexpr long kValidSeconds = 365L * 24 * 3600;

Certificate self_signed(EVP_PKEY* key) {
  Certificate x509(X509_new());
  std::array<unsigned char, 8> serial{};
  if (!x509 || RAND_bytes(serial.data(), static_cast<int>(serial.size())) != 1) return {};
  // The serial is 64 random bits, so certificates of different processes are told apart although
  // they share one name.
  Number number(BN_bin2bn(serial.data(), static_cast<int>(serial.size()), nullptr));
  if (!number || BN_to_ASN1_INTEGER(number.get(), X509_get_serialNumber(x509.get())) == nullptr) {
    return {};
  }
  X509_NAME* name = X509_get_subject_name(x509.get());
  const auto* common_name = reinterpret_cast<const unsigned char*>("peluclass");
  // Order matters: the name is filled before it is copied to the issuer, which makes the
  // certificate self-signed, and the signature comes last because it covers all the other fields.
  // Version 2 is X.509 v3, as the count starts at zero.
  if (X509_set_version(x509.get(), 2) != 1 ||
      X509_NAME_add_entry_by_NID(name, NID_commonName, MBSTRING_ASC, common_name, -1, -1, 0) != 1 ||
      X509_set_issuer_name(x509.get(), name) != 1 ||
      // A day back, for a peer whose clock runs behind.
      X509_gmtime_adj(X509_getm_notBefore(x509.get()), -24L * 3600) == nullptr ||
      X509_gmtime_adj(X509_getm_notAfter(x509.get()), kValidSeconds) == nullptr ||
      X509_set_pubkey(x509.get(), key) != 1 || X509_sign(x509.get(), key, EVP_sha256()) == 0) {
    return {};
  }
  return x509;
}

std::string pem_of(EVP_PKEY* key, X509* x509) {
  Bio bio(BIO_new(BIO_s_mem()));
  // Without a cipher the key is written unencrypted, so the returned string is itself secret.
  if (!bio || PEM_write_bio_X509(bio.get(), x509) != 1 ||
      PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr) != 1) {
    return {};
  }
  char* data = nullptr;
  const long size = BIO_get_mem_data(bio.get(), &data);
  // `data` points into the BIO's own buffer and is not a terminated string, hence the copy by
  // length.
  std::string pem = size > 0 ? std::string(data, static_cast<std::size_t>(size)) : std::string();
  // The memory BIO's copy of the key goes with it; wipe it first.
  if (size > 0) OPENSSL_cleanse(data, static_cast<std::size_t>(size));
  return pem;
}

struct Identity {
  std::string pem;
  std::string fingerprint;
};

Identity make_identity() {
  Identity made;
  Key key(EVP_EC_gen("P-256"));
  if (!key) return made;
  Certificate x509 = self_signed(key.get());
  if (!x509) return made;
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int length = 0;
  // The digest covers the certificate's DER form alone, which is what a peer computes in the
  // handshake.
  if (X509_digest(x509.get(), EVP_sha256(), digest.data(), &length) != 1) return made;
  made.pem = pem_of(key.get(), x509.get());
  // 32 digest bytes become 32 pairs and 31 colons, 95 characters. With no PEM the loop is skipped,
  // so a fingerprint never stands without its identity.
  for (unsigned int i = 0; i < length && !made.pem.empty(); ++i) {
    char hex[4];
    std::snprintf(hex, sizeof hex, i == 0 ? "%02X" : ":%02X", digest[i]);
    made.fingerprint += hex;
  }
  return made;
}

// Kept to the process's end: GStreamer's threads may still make decoders while it exits.
const Identity& identity() {
  // The first caller makes it while concurrent callers wait. A failed attempt is kept as well and
  // not repeated.
  static const Identity* made = new Identity(make_identity());
  return *made;
}

// webrtcbin adds a transport's bins whole; the elements inside them are announced one by one as
// well, the decoder among them, before the bins start.
void on_element(GstBin* /*bin*/, GstBin* /*sub_bin*/, GstElement* element, gpointer /*unused*/) {
  GstElementFactory* factory = gst_element_get_factory(element);
  if (factory == nullptr ||
      std::strcmp(gst_plugin_feature_get_name(GST_PLUGIN_FEATURE(factory)), "dtlssrtpdec") != 0) {
    return;
  }
  g_object_set(element, "pem", identity().pem.c_str(), nullptr);
}

}  // namespace

const std::string& dtls_identity_pem() {
  return identity().pem;
}

std::string dtls_identity_fingerprint() {
  return identity().fingerprint;
}

std::string with_own_fingerprint(std::string sdp) {
  const std::string& fingerprint = identity().fingerprint;
  if (fingerprint.empty()) return sdp;
  constexpr std::string_view kLine = "a=fingerprint:sha-256 ";
  // The search resumes at the value just written, which cannot contain the prefix, so the loop
  // moves on to the next line. Only the value is replaced: "a=fingerprint:sha-256 00:11" keeps its
  // line ending, and a last line without one is replaced up to the end of the text.
  for (std::size_t at = sdp.find(kLine); at != std::string::npos; at = sdp.find(kLine, at)) {
    at += kLine.size();
    const std::size_t end = sdp.find_first_of("\r\n", at);
    sdp.replace(at, (end == std::string::npos ? sdp.size() : end) - at, fingerprint);
  }
  return sdp;
}

void use_dtls_identity(GstElement* pipeline) {
  // Asking for the PEM here also creates the identity on the caller's thread, before a decoder
  // needs it.
  if (pipeline == nullptr || dtls_identity_pem().empty()) return;
  g_signal_connect(pipeline, "deep-element-added", G_CALLBACK(&on_element), nullptr);
}

}  // namespace native::call::webrtc
