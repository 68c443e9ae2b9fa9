#include "core/base/fd.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <utility>

namespace {

bool is_open(int fd) {
  return ::fcntl(fd, F_GETFD) != -1;
}

// Each descriptor is closed exactly once: by its last owner, on a move-assignment over it, and
// never after release.
TEST(Fd, ClosesOnceByItsLastOwner) {
  const int raw = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  ASSERT_GE(raw, 0);
  {
    base::Fd first(raw);
    base::Fd second(std::move(first));
    EXPECT_FALSE(first.ok());
    EXPECT_EQ(second.get(), raw);
    EXPECT_TRUE(is_open(raw));
  }
  EXPECT_FALSE(is_open(raw));

  const int a = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  const int b = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  ASSERT_GE(a, 0);
  ASSERT_GE(b, 0);
  base::Fd held(a);
  held = base::Fd(b);
  EXPECT_FALSE(is_open(a));
  EXPECT_EQ(held.get(), b);
  const int kept = held.release();
  EXPECT_FALSE(held.ok());
  EXPECT_TRUE(is_open(kept));
  ::close(kept);
}

}  // namespace
