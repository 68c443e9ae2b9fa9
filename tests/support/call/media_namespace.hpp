#pragma once
// The network the media tests and the call benchmark run in: a namespace of this process with
// one veth pair (198.18.47.1 on pcl0), made before any thread exists. No default route, no IPv6,
// nothing leaves it; ICE gathers a real host candidate (loopback alone gives none).
#include <sched.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace testing_support {

inline constexpr const char* kMediaAddress = "198.18.47.1";
inline constexpr const char* kMediaInterface = "pcl0";

inline bool make_media_namespace(std::string* why) {
  if (::geteuid() != 0) {
    *why = "the media tests make a network namespace and need root (CI runs them as root)";
    return false;
  }
  if (::unshare(CLONE_NEWNET) != 0) {
    *why = "unshare(CLONE_NEWNET) failed";
    return false;
  }
  const std::string setup = std::string("ip link set lo up && ip link add ") + kMediaInterface +
                            " type veth peer name pcl1 && ip link set pcl1 up && ip addr add " +
                            kMediaAddress + "/24 dev " + kMediaInterface + " && ip link set " +
                            kMediaInterface + " up";
  if (std::system(setup.c_str()) != 0) {
    *why = "cannot set up the test interface with ip(8)";
    return false;
  }
  return true;
}

}  // namespace testing_support
