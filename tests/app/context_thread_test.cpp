#include "app/context_thread.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <stdexcept>

namespace talvero::app {
namespace {

std::size_t own_stack_size() {
  pthread_attr_t attr;
  if (pthread_getattr_np(pthread_self(), &attr) != 0) return 0;
  std::size_t size = 0;
  pthread_attr_getstacksize(&attr, &size);
  pthread_attr_destroy(&attr);
  return size;
}

TEST(BuildContextOnLargeStack, BuildsOnAThreadWithAnEightMebibyteStack) {
  std::size_t stack = 0;
  auto context = build_context_on_large_stack([&] {
    stack = own_stack_size();
    framework::Context made;
    made.identity.product_name = "Talvero";
    return made;
  });
  ASSERT_TRUE(context.ok()) << context.error();
  EXPECT_EQ(context.value().identity.product_name, "Talvero");
  EXPECT_GE(stack, kContextThreadStackSize);
}

TEST(BuildContextOnLargeStack, ReportsAThreadThatCannotBeMade) {
  // Smaller than any stack the system accepts.
  auto context = build_context_on_large_stack([] { return framework::Context{}; }, 1);
  ASSERT_FALSE(context.ok());
  EXPECT_EQ(context.error().rfind("unable to create thread with 8MiB stack: ", 0), 0u) << context.error();
}

TEST(BuildContextOnLargeStack, ReportsABuildThatFails) {
  auto context = build_context_on_large_stack([]() -> framework::Context { throw std::runtime_error("bad table"); });
  ASSERT_FALSE(context.ok());
  EXPECT_EQ(context.error(), "the generated context failed during creation: bad table");
}

}  // namespace
}  // namespace talvero::app
