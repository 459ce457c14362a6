// pmsample follows the suite's frame: help, a numbered message and status 1
// when the window system cannot start (it ended with 1 and no word).
#include "support/scratch.h"

#include <gtest/gtest.h>

namespace zvx {
namespace {

using test::ProgramTest;

class PmsampleTest : public ProgramTest {};

TEST_F(PmsampleTest, HelpUsageErrorsAndNoDisplay) {
  const std::vector<std::string> no_display = {"DISPLAY", "ZVX_PM_BACKEND"};
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* out;  // in standard output (help) or standard error
  } cases[] = {
      {{"-?"}, 0, "Usage: PMSAMPLE [/?]"},
      {{"extra"}, 1, "PMSAMPLE [/?]"},
      {{}, 1, "no display can be opened"},
  };
  for (const Case& c : cases) {
    auto r = run("pmsample", c.args, {.env = no_display});
    EXPECT_EQ(r.status, c.status) << c.out;
    EXPECT_NE((c.status == 0 ? r.out : r.err).find(c.out), std::string::npos) << r.out << r.err;
  }
}

}  // namespace
}  // namespace zvx
