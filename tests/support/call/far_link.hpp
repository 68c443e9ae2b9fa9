#pragma once
// A server across a real-looking network: a second network namespace joined to this process's
// one by two TUN devices and a thread that holds each packet for half the round trip and drops a
// share of those coming back, as a home network between the call hosts and the media server does.
// The kernel here has neither netem nor a user-space packet queue, and over the media namespace's
// loopback the round trip measures under a millisecond, which Janus reads as none: it then keeps
// no packets to resend and answers every retransmission request with nothing.
//
// Make it after `make_media_namespace`; threads may exist by then. Start the server inside with
// `run_far`: a child process started there stays in the far namespace.
#include <fcntl.h>
#include <linux/if.h>
#include <linux/if_tun.h>
#include <poll.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace testing_support {

inline constexpr const char* kFarAddress = "198.18.49.2";
inline constexpr const char* kFarInterface = "pclfar";

class FarLink {
 public:
  explicit FarLink(std::chrono::microseconds round_trip) : half_trip_(round_trip / 2) {
    near_fd_ = open_tun("pclnear");
    if (near_fd_ < 0) {
      why_ = "cannot open a TUN device (/dev/net/tun)";
      return;
    }
    if (std::system("ip addr add 198.18.49.1/30 dev pclnear && ip link set pclnear up") != 0) {
      why_ = "cannot set up the near TUN device with ip(8)";
      return;
    }
    // Only the calling thread enters a namespace it unshares, so one thread of its own makes the
    // far side and stays there to run what `run_far` hands it: a child started with a parent-death
    // signal dies with the thread that started it, not with the process.
    far_thread_ = std::thread([this] { far_side(); });
    {
      std::unique_lock lock(far_lock_);
      far_changed_.wait(lock, [this] { return far_set_up_; });
    }
    if (far_namespace_ < 0) {
      if (why_.empty()) why_ = "cannot hold the far namespace";
      return;
    }
    ::pipe2(wake_, O_CLOEXEC);
    forwarder_ = std::thread([this] { forward(); });
    ready_ = true;
  }

  ~FarLink() {
    if (far_thread_.joinable()) {
      {
        const std::lock_guard lock(far_lock_);
        far_done_ = true;
      }
      far_changed_.notify_all();
      far_thread_.join();
    }
    if (forwarder_.joinable()) {
      stop_ = true;
      const char byte = 0;
      (void)::write(wake_[1], &byte, 1);
      forwarder_.join();
    }
    for (const int fd : {near_fd_, far_fd_, far_namespace_, wake_[0], wake_[1]})
      if (fd >= 0) ::close(fd);
  }
  FarLink(const FarLink&) = delete;
  FarLink& operator=(const FarLink&) = delete;

  bool ready() const { return ready_; }
  const std::string& why() const { return why_; }

  // The share of the packets from the far side that never arrive, from now on.
  void set_loss_percent(int percent) { loss_percent_ = percent; }
  std::uint64_t dropped() const { return dropped_; }

  // Runs `work` on the thread inside the far namespace and waits for it.
  template <class Work>
  void run_far(Work&& work) {
    std::function<void()> task = std::forward<Work>(work);
    std::unique_lock lock(far_lock_);
    far_task_ = &task;
    far_changed_.notify_all();
    far_changed_.wait(lock, [this] { return far_task_ == nullptr; });
  }

 private:
  using Clock = std::chrono::steady_clock;
  struct Held {
    Clock::time_point due;
    std::vector<char> bytes;
  };

  static int open_tun(const char* name) {
    const int fd = ::open("/dev/net/tun", O_RDWR | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return -1;
    ifreq request{};
    request.ifr_flags = IFF_TUN | IFF_NO_PI;
    std::strncpy(request.ifr_name, name, IFNAMSIZ - 1);
    if (::ioctl(fd, TUNSETIFF, &request) != 0) {
      ::close(fd);
      return -1;
    }
    return fd;
  }

  void far_side() {
    const bool entered = ::unshare(CLONE_NEWNET) == 0;
    if (entered) far_fd_ = open_tun(kFarInterface);
    const std::string setup = std::string("ip link set lo up && ip addr add ") + kFarAddress +
                              "/30 dev " + kFarInterface + " && ip link set " + kFarInterface +
                              " up && ip route add 198.18.47.0/24 dev " + kFarInterface;
    const bool set_up = entered && far_fd_ >= 0 && std::system(setup.c_str()) == 0;
    std::unique_lock lock(far_lock_);
    if (set_up) {
      far_namespace_ = ::open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
    } else {
      why_ = entered ? "cannot set up the far TUN device" : "unshare(CLONE_NEWNET) failed";
    }
    far_set_up_ = true;
    far_changed_.notify_all();
    while (!far_done_) {
      far_changed_.wait(lock, [this] { return far_done_ || far_task_ != nullptr; });
      if (far_task_ == nullptr) continue;
      lock.unlock();
      (*far_task_)();
      lock.lock();
      far_task_ = nullptr;
      far_changed_.notify_all();
    }
  }

  // Each direction keeps its order: packets are held the same time, so the oldest is due first.
  void forward() {
    std::deque<Held> outward;  // near to far
    std::deque<Held> inward;   // far to near
    std::minstd_rand random(7);
    std::vector<char> buffer(65536);
    while (!stop_) {
      const auto now = Clock::now();
      for (auto* queue : {&outward, &inward}) {
        const int to = queue == &outward ? far_fd_ : near_fd_;
        while (!queue->empty() && queue->front().due <= now) {
          (void)::write(to, queue->front().bytes.data(), queue->front().bytes.size());
          queue->pop_front();
        }
      }
      int wait_ms = 50;
      for (const auto* queue : {&outward, &inward}) {
        if (queue->empty()) continue;
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(queue->front().due - now);
        wait_ms = std::min(wait_ms, static_cast<int>(std::max<std::int64_t>(left.count(), 0)));
      }
      pollfd fds[] = {{near_fd_, POLLIN, 0}, {far_fd_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
      if (::poll(fds, 3, wait_ms) <= 0) continue;
      for (int i = 0; i < 2; ++i) {
        if ((fds[i].revents & POLLIN) == 0) continue;
        for (;;) {
          const ssize_t n = ::read(fds[i].fd, buffer.data(), buffer.size());
          if (n <= 0) break;
          if (i == 1 && static_cast<int>(random() % 100) < loss_percent_.load()) {
            ++dropped_;
            continue;
          }
          (i == 0 ? outward : inward)
              .push_back({Clock::now() + half_trip_, {buffer.begin(), buffer.begin() + n}});
        }
      }
    }
  }

  std::chrono::microseconds half_trip_;
  int near_fd_ = -1;
  int far_fd_ = -1;
  int far_namespace_ = -1;
  int wake_[2] = {-1, -1};
  std::string why_;
  bool ready_ = false;
  std::atomic<bool> stop_{false};
  std::atomic<int> loss_percent_{0};
  std::atomic<std::uint64_t> dropped_{0};
  std::thread forwarder_;
  std::thread far_thread_;
  std::mutex far_lock_;
  std::condition_variable far_changed_;
  bool far_set_up_ = false;
  bool far_done_ = false;
  std::function<void()>* far_task_ = nullptr;
};

}  // namespace testing_support
