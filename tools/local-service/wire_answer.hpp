#pragma once
// Answers as they go on the wire: a handler's answer, and the service's own refusals of
// requests it will not read.
#include <string>

#include <httplib.h>

namespace local_service {

struct WireOptions {
  bool head_only = false;  // a HEAD request: the head alone, its length the body's
  bool keep_alive = true;  // else "Connection: close"
  bool chunked = false;    // the body in small chunks, with no declared length
};

// A status of -1 (a handler that set none) is 200.
std::string wire_answer(const httplib::Response& res, const WireOptions& options);
// A refusal with a JSON body {"message": …} and "Connection: close"; `allow` for a 405.
std::string wire_refusal(int status, const std::string& message, const std::string& allow = {});

}  // namespace local_service
