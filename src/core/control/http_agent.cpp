#include "core/control/http_agent.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <expected>
#include <mutex>
#include <span>
#include <vector>

#include "core/base/version.hpp"

namespace control {
namespace {

void global_init() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// How far a streamed body may run ahead of its consumer.
constexpr std::size_t kHeldAhead = 256 * 1024;

// Where the body goes: collected into the answer, or, once the consumer took it, held until the
// consumer reads it.
struct Sink {
  CURL* handle;
  std::string* body;
  std::size_t limit;
  BodyConsumer* consumer;
  bool over = false;
  bool decided = false;   // the consumer was asked
  bool streamed = false;  // and took the body
  bool paused = false;    // held back until the consumer has read what it holds
  std::string pending;    // streamed bytes not read yet
  std::size_t taken = 0;  // bytes of `pending` already read
  std::size_t received = 0;
};

std::size_t write_body(char* data, std::size_t size, std::size_t count, void* user) {
  auto* sink = static_cast<Sink*>(user);
  const std::size_t n = size * count;
  if (!sink->decided) {
    // Body bytes mean the head is in.
    sink->decided = true;
    if (sink->consumer != nullptr) {
      long status = 0;
      curl_easy_getinfo(sink->handle, CURLINFO_RESPONSE_CODE, &status);
      curl_off_t declared = -1;
      std::optional<std::uint64_t> length;
      if (curl_easy_getinfo(sink->handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &declared) ==
              CURLE_OK &&
          declared >= 0) {
        length = static_cast<std::uint64_t>(declared);
      }
      sink->streamed = sink->consumer->takes(static_cast<int>(status), length);
    }
  }
  if (sink->streamed && sink->pending.size() - sink->taken >= kHeldAhead) {
    // The consumer is behind: the transfer waits (curl keeps these bytes) rather than the
    // whole body piling up here.
    sink->paused = true;
    return CURL_WRITEFUNC_PAUSE;
  }
  const std::size_t room = sink->limit + 1 - sink->received;
  std::string& into = sink->streamed ? sink->pending : *sink->body;
  if (sink->streamed && sink->taken == sink->pending.size()) {
    sink->pending.clear();
    sink->taken = 0;
  }
  if (n > room) {
    into.append(data, room);
    sink->received += room;
    sink->over = true;
    return 0;  // stops the transfer
  }
  into.append(data, n);
  sink->received += n;
  return n;
}

// One transfer driven step by step, so that a consumer can pull the body along.
class Transfer final : public model::wire::ByteStream {
 public:
  Transfer(CURLM* multi, Sink& sink) : multi_(multi), sink_(sink) {}

  bool done() const { return done_; }
  CURLcode result() const { return result_; }

  // Runs the transfer until it ends or, while the consumer takes the body, until it has bytes
  // the consumer has not read.
  void step() {
    int running = 0;
    if (curl_multi_perform(multi_, &running) != CURLM_OK) {
      finish(CURLE_RECV_ERROR);
      return;
    }
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(multi_, &left)) {
      if (message->msg == CURLMSG_DONE) finish(message->data.result);
    }
    if (!done_ && running == 0) finish(CURLE_RECV_ERROR);
    if (done_ || has_unread()) return;
    curl_multi_poll(multi_, nullptr, 0, 1000, nullptr);
  }

  std::expected<std::size_t, std::string> read(std::span<char> into) override {
    while (!has_unread()) {
      if (sink_.over) return std::unexpected(std::string("the body passed its limit"));
      if (done_) {
        if (result_ != CURLE_OK) return std::unexpected(std::string("the transfer failed"));
        return 0;
      }
      if (sink_.paused) {
        // Everything held was read: the held-back bytes come in again right away.
        sink_.paused = false;
        curl_easy_pause(sink_.handle, CURLPAUSE_CONT);
        continue;
      }
      step();
    }
    const std::size_t n = std::min(into.size(), sink_.pending.size() - sink_.taken);
    std::memcpy(into.data(), sink_.pending.data() + sink_.taken, n);
    sink_.taken += n;
    return n;
  }

 private:
  bool has_unread() const { return sink_.taken < sink_.pending.size(); }
  void finish(CURLcode result) {
    if (done_) return;
    done_ = true;
    result_ = result;
  }

  CURLM* multi_;
  Sink& sink_;
  bool done_ = false;
  CURLcode result_ = CURLE_OK;
};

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
  // Idle multi handles, for transfers driven step by step; kept like the easy handles, since
  // setting one up costs about as much as a request on loopback.
  std::vector<CURLM*> idle_multi;

  CURLM* take_multi() {
    {
      std::lock_guard lock(idle_mutex);
      if (!idle_multi.empty()) {
        CURLM* multi = idle_multi.back();
        idle_multi.pop_back();
        return multi;
      }
    }
    return curl_multi_init();
  }
  void give_back_multi(CURLM* multi) {
    std::lock_guard lock(idle_mutex);
    if (idle_multi.size() < 16) {
      idle_multi.push_back(multi);
      return;
    }
    curl_multi_cleanup(multi);
  }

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
  for (CURLM* multi : impl_->idle_multi) curl_multi_cleanup(multi);
  for (CURL* handle : impl_->idle) curl_easy_cleanup(handle);
  curl_share_cleanup(impl_->share);
}

std::optional<HttpAnswer> HttpAgent::send(const HttpRequest& request, std::size_t body_limit,
                                          BodyConsumer* consumer) {
  auto answer = perform(request, body_limit, consumer);
  if (impl_->settings.on_answer) impl_->settings.on_answer(answer ? answer->status : 0);
  return answer;
}

std::optional<HttpAnswer> HttpAgent::perform(const HttpRequest& request, std::size_t body_limit,
                                             BodyConsumer* consumer) {
  CURL* e = impl_->take_handle();
  if (!e) return std::nullopt;
  struct Return {
    Impl* impl;
    CURL* handle;
    ~Return() { impl->give_back(handle); }
  } give_back{impl_.get(), e};
  HttpAnswer answer;
  Sink sink{e, &answer.body, body_limit, consumer};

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

  CURLcode result = CURLE_OK;
  if (consumer == nullptr) {
    result = curl_easy_perform(e);
  } else {
    // Driven step by step, so that a body the consumer takes is read as it arrives.
    struct ReturnMulti {
      Impl* impl;
      CURLM* multi;
      ~ReturnMulti() {
        if (multi) impl->give_back_multi(multi);
      }
    } multi_handle{impl_.get(), impl_->take_multi()};
    CURLM* multi = multi_handle.multi;
    if (!multi || curl_multi_add_handle(multi, e) != CURLM_OK) return std::nullopt;
    Transfer transfer(multi, sink);
    while (!transfer.done() && !sink.streamed) transfer.step();
    if (sink.streamed) {
      answer.consumed = true;
      consumer->consume(transfer);
    }
    // Taken off before the body ended, the transfer stops and its connection is closed.
    curl_multi_remove_handle(multi, e);
    result = transfer.done() ? transfer.result() : CURLE_ABORTED_BY_CALLBACK;
  }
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
