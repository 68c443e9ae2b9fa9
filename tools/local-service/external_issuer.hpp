#pragma once
// An identity service outside this one (on this machine) that the sign-in configuration names,
// whose access tokens the API accepts after asking the issuer about them (RFC 7662).
#include <mutex>
#include <optional>
#include <string>

namespace local_service {

class ExternalIssuer {
 public:
  // `issuer` must be an http address on 127.0.0.1; the service introspects as
  // `introspection_client` with its secret (HTTP Basic).
  ExternalIssuer(std::string issuer, std::string client_id, std::string introspection_client,
                 std::string introspection_secret);

  const std::string& issuer() const { return issuer_; }
  const std::string& client_id() const { return client_id_; }

  // The "sub" of an active access token that the issuer gave the desktop client; none for any
  // other token, or when the issuer cannot be asked.
  std::optional<std::string> subject_of(const std::string& access_token);

 private:
  std::optional<std::string> introspection_endpoint();

  std::string issuer_;
  std::string client_id_;
  std::string introspection_client_;
  std::string introspection_secret_;
  std::string origin_;  // "http://127.0.0.1:PORT"
  int port_ = 0;
  std::string path_;                     // of the issuer, without trailing "/"
  std::mutex mutex_;                     // guards endpoint_
  std::optional<std::string> endpoint_;  // path on origin_, once discovered
};

// Whether `issuer` is an http address on 127.0.0.1 with a port, as ExternalIssuer needs.
bool loopback_issuer(const std::string& issuer);

}  // namespace local_service
