// What every window program does where no window can be opened.
#include <gtest/gtest.h>

#include <string>

#include "support/run.h"

namespace zvx::test {
namespace {

// Without a display the program cannot show its message boxes: it says why
// on standard error and ends with status 1 instead of ending silently.
TEST(WindowPrograms, NoDisplayIsReportedOnStandardError) {
  for (const char* program : {"zonewiz", "dialface", "chippane", "captioner", "startpanel"}) {
    const RunResult r = run(program, {}, {.env = {"DISPLAY", "ZVX_PM_BACKEND"}});
    EXPECT_EQ(r.status, 1) << program;
    EXPECT_NE(r.err.find("no display can be opened"), std::string::npos) << program << ": " << r.err;
  }
}

}  // namespace
}  // namespace zvx::test
