// Zonewiz as a program: its command line in-process, and the window under
// a private X server, started and closed as a user would.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/pmharness.h"
#include "support/in_process_program.h"
#include "support/x11_program_test.h"
#include "zonewiz/zonewiz_form.h"

namespace zvx::zonewiz {
namespace {

const char usage_line[] = "Usage: ZONEWIZ [/?] [/TZ=str] [/CONFIRMCLOSE[-|+]]";
const char title[] = "ISO/IEC 9445-1:1990 (POSIX 1003.1) TZ environment variable calculator";

int run_with(std::vector<std::string> args) { return test::run_program(run, "zonewiz", std::move(args)); }

// Every command-line error is a message box, and status 1 before the window
// opens.
TEST(ZonewizProgram, CommandLineErrors) {
  ::setenv("ZVX_PM_BACKEND", "headless", 1);
  struct Case {
    std::vector<std::string> args;
    std::string text;
  } cases[] = {
      {{"/TZ="}, "The TZ option needs a value"},
      {{"/tz"}, "The TZ option needs a value"},
      {{"-TZ:"}, "The TZ option needs a value"},
      {{"/X"}, "Unknown switch \"X\" in \"/X\"."},
      {{"/CONFIRMCLOSE", "extra"}, "Too many operands: \"extra\"."},
  };
  for (const Case& c : cases) {
    harness::MessageBoxSeen seen;
    harness::answer_next_message_box(MBID_OK, &seen);
    EXPECT_EQ(run_with(c.args), 1) << c.args[0];
    EXPECT_EQ(seen.title, "ZONEWIZ Error");
    EXPECT_NE(seen.text.find(c.text), std::string::npos) << seen.text;
    EXPECT_NE(seen.text.find(usage_line), std::string::npos) << seen.text;
  }
  EXPECT_EQ(harness::pending_message_box_answers(), 0);
}

TEST(ZonewizProgram, HelpRequestShowsItsPanel) {
  test::expect_help_request(run, "zonewiz", {"/?"}, title, "TZ calculator - Composing a TZ string", usage_line);
}

using ZonewizX11 = test::WindowProgramTest;

TEST_F(ZonewizX11, StartedShownAndClosedByTheWindowManager) {
  auto program = start("zonewiz", {"/TZ=CET-1CEST,M3.5.0,M10.5.0/3"});
  const Window w = find_main(title, "ZONEWIZ Error");
  ASSERT_NE(w, 0u) << "the window did not appear";
  pm::Surface shot;
  EXPECT_TRUE(keep_picture(w, "zonewiz", shot));
  EXPECT_GT(shot.width, 400);
  // The result field is the last one: Shift+Tab from the first, select it
  // all, and copy it into the X selection.
  user().key(w, XK_Tab, ShiftMask);
  user().key(w, XK_Home, 0);
  user().key(w, XK_End, ShiftMask);
  user().key(w, XK_Insert, ControlMask);
  std::string copied;
  EXPECT_TRUE(test::eventually([&] { return (copied = read_clipboard()) == "CET-1CEST-2,M3.5.0,M10.5.0/3"; }, 20))
      << copied;
  user().close_request(w);
  EXPECT_EQ(program->wait(), 0);
}

// A help request prints the help text and opens the window with its help.
TEST_F(ZonewizX11, HelpRequest) {
  auto program = start("zonewiz", {"/?"});
  ASSERT_TRUE(program->read_until_contains("Usage: ZONEWIZ [/?] [/TZ=str] [/CONFIRMCLOSE[-|+]]"));
  const Window w = find_main(title, "ZONEWIZ Error");
  ASSERT_NE(w, 0u);
  const Window help = user().find("TZ calculator - Composing a TZ string");
  ASSERT_NE(help, 0u) << "no help viewer";
  EXPECT_TRUE(keep_screenshot(user(), help, "zonewiz-help"));
  user().close_request(w);
  EXPECT_EQ(program->wait(), 0);
}

TEST_F(ZonewizX11, ConfirmationBeforeClosing) {
  auto program = start("zonewiz", {"/CONFIRMCLOSE"});
  const Window w = find_main(title, "ZONEWIZ Error");
  ASSERT_NE(w, 0u);
  // Cancel keeps the window, OK closes it.
  user().close_request(w);
  Window box = user().find("Confirm closure");
  ASSERT_NE(box, 0u) << "no confirmation";
  pm::Surface shot;
  EXPECT_TRUE(keep_picture(box, "zonewiz-confirm", shot));
  user().key(box, XK_Escape, 0);
  ASSERT_TRUE(test::eventually([&] { return user().find("Confirm closure", 0) == 0; }, 20));
  EXPECT_NE(user().find(title, 0), 0u) << "cancelled, the window stays";
  user().close_request(w);
  box = user().find("Confirm closure");
  ASSERT_NE(box, 0u);
  user().key(box, XK_Left, 0);
  user().key(box, XK_Return, 0);
  EXPECT_EQ(program->wait(), 0);
}

}  // namespace
}  // namespace zvx::zonewiz
