#pragma once
// Random packet loss in this process's network namespace: a share of the UDP packets sent from
// a range of source ports is dropped on the way out (nftables), until the object goes.
#include <cstdlib>
#include <string>

namespace testing_support {

class PacketLoss {
 public:
  PacketLoss(int first_port, int last_port, int percent) {
    const std::string rule =
        "nft add table inet pcl_loss && nft add chain inet pcl_loss out "
        "'{ type filter hook output priority 0; }' && nft add rule inet "
        "pcl_loss out udp sport " +
        std::to_string(first_port) + "-" + std::to_string(last_port) +
        " numgen random mod 100 '<' " + std::to_string(percent) + " drop";
    active_ = std::system(("nft delete table inet pcl_loss 2>/dev/null; " + rule).c_str()) == 0;
  }
  ~PacketLoss() { (void)std::system("nft delete table inet pcl_loss 2>/dev/null"); }
  PacketLoss(const PacketLoss&) = delete;
  PacketLoss& operator=(const PacketLoss&) = delete;

  // False when nft(8) is missing or refused the rule.
  bool active() const { return active_; }

 private:
  bool active_ = false;
};

}  // namespace testing_support
