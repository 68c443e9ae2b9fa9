#pragma once
// Reads the follow-ups a product root was asked for, in order.
#include <string>
#include <vector>

#include "desktop/product/product_root.hpp"

namespace product {

struct ProductRootProbe {
  static std::vector<std::string> take_follow_ups(ProductRoot& root) {
    return std::exchange(root.follow_ups_, {});
  }
};

}  // namespace product
