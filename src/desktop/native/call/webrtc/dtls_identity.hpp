#pragma once
// The process's DTLS identity: an ECDSA P-256 key and a self-signed certificate, made with
// OpenSSL once per process in about a millisecond and held in its memory only (never written to
// a file, never logged), given to every DTLS decoder webrtcbin makes.
#include <gst/gst.h>

#include <string>

namespace native::call::webrtc {

// The certificate's then the key's PEM; empty when OpenSSL could not make them (webrtcbin then
// keeps GStreamer's own RSA identity).
const std::string& dtls_identity_pem();

// The certificate's SHA-256 fingerprint as an SDP names it ("AB:CD:..."); empty as above.
std::string dtls_identity_fingerprint();

// `sdp` with each SHA-256 fingerprint naming the identity's certificate. webrtcbin 1.22 digests
// the whole PEM it was given, the key's lines too, so the fingerprint it writes matches no
// certificate and the server would refuse the handshake. Unchanged without an identity.
std::string with_own_fingerprint(std::string sdp);

// Gives the identity to each DTLS decoder made inside `pipeline` from now on, as it is added and
// before its connection starts: webrtcbin names the decoder's certificate in its descriptions and
// its encoder takes the decoder's connection.
void use_dtls_identity(GstElement* pipeline);

}  // namespace native::call::webrtc
