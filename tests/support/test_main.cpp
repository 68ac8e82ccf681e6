/*
 * Runs the registered tests between creating and removing the temporary home, and exits with their
 * result.
 */
#include <gtest/gtest.h>

namespace talvero::testing {
void set_up_temp_home();
void tear_down_temp_home();
}  // namespace talvero::testing

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  talvero::testing::set_up_temp_home();
  int result = RUN_ALL_TESTS();
  talvero::testing::tear_down_temp_home();
  return result;
}
