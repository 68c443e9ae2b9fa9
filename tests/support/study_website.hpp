#pragma once
// A small website of the study pages on a loopback port, served from a thread of its own so that
// a test can run the client program beside it: "study/homework/" and "study/learn/" answer a
// titled page; every request is counted by its path.
#include <httplib.h>

#include <map>
#include <mutex>
#include <string>
#include <thread>

namespace testing_support {

class StudyWebsite {
 public:
  StudyWebsite() {
    const auto page = [this](const char* title) {
      return [this, title](const httplib::Request& req, httplib::Response& res) {
        count(req.path);
        res.set_header("Cache-Control", "no-store");
        res.set_content(std::string("<!doctype html><meta charset=utf-8><title>") + title +
                            "</title><p>" + title + "</p>",
                        "text/html; charset=utf-8");
      };
    };
    server_.Get("/study/homework/", page("作业 · 佩露中文"));
    server_.Get("/study/learn/", page("练字 · 佩露中文"));
    port_ = server_.bind_to_any_port("127.0.0.1");
    // Bound already: connections wait in the backlog until the thread takes them.
    thread_ = std::thread([this] { server_.listen_after_bind(); });
  }
  ~StudyWebsite() {
    server_.stop();
    thread_.join();
  }
  StudyWebsite(const StudyWebsite&) = delete;
  StudyWebsite& operator=(const StudyWebsite&) = delete;

  std::string base() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }
  int requests(const std::string& path) {
    std::lock_guard lock(mutex_);
    const auto it = requests_.find(path);
    return it == requests_.end() ? 0 : it->second;
  }

 private:
  void count(const std::string& path) {
    std::lock_guard lock(mutex_);
    ++requests_[path];
  }

  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
  std::mutex mutex_;
  std::map<std::string, int> requests_;
};

}  // namespace testing_support
