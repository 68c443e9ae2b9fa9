#pragma once
// The certified OpenID provider of the interop tests, started with node on an ephemeral port of
// 127.0.0.1 for one test program.
#include <string>

namespace testing_support {

class CertifiedProvider {
 public:
  // Throws std::runtime_error with what is missing (node, the installed packages) or why the
  // provider did not start. The users' password and the classroom service's client secret are
  // given to it here.
  CertifiedProvider(const std::string& password, const std::string& service_secret);
  ~CertifiedProvider();
  CertifiedProvider(const CertifiedProvider&) = delete;
  CertifiedProvider& operator=(const CertifiedProvider&) = delete;

  int port() const { return port_; }
  std::string issuer() const { return "http://127.0.0.1:" + std::to_string(port_); }

 private:
  int pid_ = -1;
  int port_ = 0;
};

}  // namespace testing_support
