/*
 * Takes one variable through setting, a refused and a forced overwrite, and removal in the real
 * process environment, so each step relies on the one before.
 */
#include "rtl/environ.h"

#include <gtest/gtest.h>

#include "rtl/errors.h"

namespace zvx {
namespace {

TEST(Environment, SetsAndKeepsNamesWithCase) {
  ASSERT_EQ(setenv("ZVX_TEST_VAR", "one", 1), 0);
  EXPECT_STREQ(getenv("ZVX_TEST_VAR"), "one");
  EXPECT_EQ(getenv("zvx_test_var"), nullptr);
  // Cleared so that the number checked below must come from the refused call.
  error_number() = 0;
  EXPECT_EQ(setenv("ZVX_TEST_VAR", "two", 0), -1);
  EXPECT_EQ(error_number(), error_name_exists);
  EXPECT_STREQ(getenv("ZVX_TEST_VAR"), "one");
  EXPECT_EQ(setenv("ZVX_TEST_VAR", "two", 1), 0);
  EXPECT_STREQ(getenv("ZVX_TEST_VAR"), "two");
  EXPECT_EQ(unsetenv("ZVX_TEST_VAR"), 0);
  EXPECT_EQ(getenv("ZVX_TEST_VAR"), nullptr);
  EXPECT_EQ(setenv("A=B", "x", 1), -1);
  EXPECT_EQ(setenv("", "x", 1), -1);
}

}  // namespace
}  // namespace zvx
