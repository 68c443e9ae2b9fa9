#pragma once
// A request body taken piece by piece on the connection's thread, for routes whose bodies may
// arrive slowly: the handler checks the head on a worker and hands back a sink, the connection
// feeds it as bytes come (holding no worker meanwhile), and a worker answers once the body ended.
#include <cstddef>

#include <httplib.h>

namespace local_service {

class BodySink {
 public:
  virtual ~BodySink() = default;
  // On the connection's thread, quick work only; false cuts the connection.
  virtual bool take(const char* data, std::size_t size) = 0;
  // On a worker, once the whole body has been taken.
  virtual void finish(httplib::Response& res) = 0;
};

}  // namespace local_service
