#include "core/control/http_agent.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <array>
#include <mutex>
#include <vector>

#include "core/base/version.hpp"

namespace control {
namespace {

void global_init() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct Sink {
  std::string* body;
  std::size_t limit;
  bool over = false;
};

std::size_t write_body(char* data, std::size_t size, std::size_t count, void* user) {
  auto* sink = static_cast<Sink*>(user);
  const std::size_t n = size * count;
  const std::size_t room = sink->limit + 1 - sink->body->size();
  if (n > room) {
    sink->body->append(data, room);
    sink->over = true;
    return 0;  // stops the transfer
  }
  sink->body->append(data, n);
  return n;
}

// libcurl's read callback over a pulled body; a reader that ends before the declared length
// aborts the transfer instead of sending a short body.
struct Source {
  const PulledBody* body;
  std::uint64_t sent = 0;
};

std::size_t read_body(char* into, std::size_t size, std::size_t count, void* user) {
  auto* source = static_cast<Source*>(user);
  const std::uint64_t left = source->body->length - source->sent;
  if (left == 0) return 0;
  const std::size_t room = static_cast<std::size_t>(std::min<std::uint64_t>(size * count, left));
  const std::size_t n = source->body->read(into, room);
  if (n == 0 || n > room) return CURL_READFUNC_ABORT;
  source->sent += n;
  return n;
}

}  // namespace

struct HttpAgent::Impl {
  Settings settings;
  CURLSH* share = nullptr;
  std::array<std::mutex, CURL_LOCK_DATA_LAST> locks;
  // Idle easy handles: reusing one saves setting up its transfer state for every request. A
  // handle keeps the options that are the same for every request of this agent; send() sets
  // the rest each time.
  std::mutex idle_mutex;
  std::vector<CURL*> idle;

  CURL* take_handle() {
    {
      std::lock_guard lock(idle_mutex);
      if (!idle.empty()) {
        CURL* handle = idle.back();
        idle.pop_back();
        return handle;
      }
    }
    CURL* handle = curl_easy_init();
    if (handle) set_common_options(handle);
    return handle;
  }
  void set_common_options(CURL* e) const {
    static const std::string user_agent = "PeluClass/" + std::string(base::version());
    curl_easy_setopt(e, CURLOPT_SHARE, share);
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, settings.timeout_ms);
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(e, CURLOPT_ACCEPT_ENCODING, "gzip");
    curl_easy_setopt(e, CURLOPT_USERAGENT, user_agent.c_str());
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &write_body);
    if (!settings.reuse_connections) {
      curl_easy_setopt(e, CURLOPT_FORBID_REUSE, 1L);
      curl_easy_setopt(e, CURLOPT_FRESH_CONNECT, 1L);
    }
  }
  void give_back(CURL* handle) {
    // Drop the pointers into this request, which ends now.
    curl_easy_setopt(handle, CURLOPT_HTTPHEADER, nullptr);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, nullptr);
    curl_easy_setopt(handle, CURLOPT_POSTFIELDS, nullptr);
    curl_easy_setopt(handle, CURLOPT_UPLOAD, 0L);
    curl_easy_setopt(handle, CURLOPT_READFUNCTION, nullptr);
    curl_easy_setopt(handle, CURLOPT_READDATA, nullptr);
    std::lock_guard lock(idle_mutex);
    if (idle.size() < 16) {
      idle.push_back(handle);
      return;
    }
    curl_easy_cleanup(handle);
  }

  static void lock(CURL*, curl_lock_data data, curl_lock_access, void* user) {
    static_cast<Impl*>(user)->locks[static_cast<std::size_t>(data)].lock();
  }
  static void unlock(CURL*, curl_lock_data data, void* user) {
    static_cast<Impl*>(user)->locks[static_cast<std::size_t>(data)].unlock();
  }
};

HttpAgent::HttpAgent(Settings settings) : impl_(std::make_unique<Impl>()) {
  global_init();
  impl_->settings = settings;
  impl_->share = curl_share_init();
  curl_share_setopt(impl_->share, CURLSHOPT_LOCKFUNC, &Impl::lock);
  curl_share_setopt(impl_->share, CURLSHOPT_UNLOCKFUNC, &Impl::unlock);
  curl_share_setopt(impl_->share, CURLSHOPT_USERDATA, impl_.get());
  curl_share_setopt(impl_->share, CURLSHOPT_SHARE, CURL_LOCK_DATA_CONNECT);
  curl_share_setopt(impl_->share, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
  curl_share_setopt(impl_->share, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
}

HttpAgent::~HttpAgent() {
  for (CURL* handle : impl_->idle) curl_easy_cleanup(handle);
  curl_share_cleanup(impl_->share);
}

std::optional<HttpAnswer> HttpAgent::send(const HttpRequest& request, std::size_t body_limit) {
  CURL* e = impl_->take_handle();
  if (!e) return std::nullopt;
  struct Return {
    Impl* impl;
    CURL* handle;
    ~Return() { impl->give_back(handle); }
  } give_back{impl_.get(), e};
  HttpAnswer answer;
  Sink sink{&answer.body, body_limit};

  curl_slist* headers = nullptr;
  for (const auto& [name, value] : request.headers)
    headers = curl_slist_append(headers, (name + ": " + value).c_str());
  headers = curl_slist_append(headers, "Expect:");  // no 100-continue round trip
  std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> header_list(headers,
                                                                          &curl_slist_free_all);
  curl_easy_setopt(e, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(e, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, &sink);
  curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, nullptr);  // left from the handle's last request
  Source source{request.pulled ? &*request.pulled : nullptr};
  if (request.pulled) {
    curl_easy_setopt(e, CURLOPT_UPLOAD, 1L);  // PUT with the declared length
    curl_easy_setopt(e, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(request.pulled->length));
    curl_easy_setopt(e, CURLOPT_READFUNCTION, &read_body);
    curl_easy_setopt(e, CURLOPT_READDATA, &source);
  } else if (request.method == "GET") {
    curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
  } else {
    if (request.method != "POST")
      curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, request.method.c_str());
    curl_easy_setopt(e, CURLOPT_POST, 1L);
    static const std::string no_body;
    const std::string& body = request.body ? *request.body : no_body;  // outlives the transfer
    curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    curl_easy_setopt(e, CURLOPT_POSTFIELDS, body.data());
  }

  const CURLcode result = curl_easy_perform(e);
  long status = 0;
  curl_easy_getinfo(e, CURLINFO_RESPONSE_CODE, &status);
  if (status <= 0) return std::nullopt;
  // A success that came before the whole pulled body went out is no success.
  if (request.pulled && source.sent < request.pulled->length && status / 100 == 2)
    return std::nullopt;
  answer.status = static_cast<int>(status);
  answer.body_failed = result != CURLE_OK || sink.over;
  curl_off_t declared = -1;
  if (curl_easy_getinfo(e, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &declared) == CURLE_OK &&
      declared >= 0) {
    answer.declared_length = static_cast<std::uint64_t>(declared);
  }
  curl_header* date = nullptr;
  if (curl_easy_header(e, "Date", 0, CURLH_HEADER, -1, &date) == CURLHE_OK && date)
    answer.date = std::string(date->value);
  return answer;
}

std::optional<std::int64_t> http_date_seconds(std::string_view text) {
  const std::string copy(text);
  const time_t seconds = curl_getdate(copy.c_str(), nullptr);
  if (seconds == -1) return std::nullopt;
  return static_cast<std::int64_t>(seconds);
}

}  // namespace control
