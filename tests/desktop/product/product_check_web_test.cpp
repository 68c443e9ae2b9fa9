// The product window's built-in check with a courseware folder as its material: the library's
// preview and the class show it in the web engine, which this program prepares before the
// application.
#include "product_check_fixture.hpp"

namespace product::testing {
namespace {

TEST_F(ProductCheck, StepsZeroToTwentyTwoWithACoursewareFolder) {
  run_kind("courseware");
}

}  // namespace
}  // namespace product::testing
