// Chippane as a program: its command line in-process, and the window under
// a private X server on this machine.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "chippane/chippane_form.h"
#include "platform/cpu.h"
#include "platform/pmharness.h"
#include "support/in_process_program.h"
#include "support/x11_program_test.h"

namespace zvx::chippane {
namespace {

// Calls run() inside this process, so that the harness can answer the message boxes it shows.
int run_with(std::vector<std::string> args) { return test::run_program(run, "chippane", std::move(args)); }

TEST(ChippaneProgram, CommandLineErrors) {
  ::setenv("ZVX_PM_BACKEND", "headless", 1);
  struct Case {
    std::vector<std::string> args;
    std::string text;
  } cases[] = {
      {{"/I"}, "Option /I needs a value."},
      {{"/I:"}, "Option /I needs a value."},
      {{"/Z"}, "Unknown switch \"Z\" in \"/Z\"."},
      {{"cpu"}, "Too many operands: \"cpu\"."},
  };
  for (const Case& c : cases) {
    harness::MessageBoxSeen seen;
    // Queued before the run, since a bad command line is reported in a message box, and run
    // returns 1 only once that is answered.
    harness::answer_next_message_box(MBID_OK, &seen);
    EXPECT_EQ(run_with(c.args), 1) << c.args[0];
    EXPECT_EQ(seen.title, "CHIPPANE Error");
    EXPECT_NE(seen.text.find(c.text), std::string::npos) << seen.text;
    EXPECT_NE(seen.text.find("Usage: CHIPPANE [/?] [/I=name] [/CONFIRMCLOSE[-|+]]"), std::string::npos);
  }
  // Nothing left over means that each run showed its box and used up the answer.
  EXPECT_EQ(harness::pending_message_box_answers(), 0);
}

// Nothing after the help request is looked at.
TEST(ChippaneProgram, HelpRequestShowsItsPanel) {
  // "cpu" and "/Z" are errors on their own, as the cases above show; after /? they must not be
  // reported.
  test::expect_help_request(run, "chippane", {"/?", "cpu", "/Z"}, "Information from the CPUID instruction",
                            "CPU ID Information - The processor pages",
                            "Usage: CHIPPANE [/?] [/I=name] [/CONFIRMCLOSE[-|+]]");
}

using ChippaneX11 = test::WindowProgramTest;

TEST_F(ChippaneX11, StartedShownAndClosedByTheWindowManager) {
  auto program = start("chippane", {"/I=x11"});
  const Window w = find_main("Information from the CPUID instruction", "CHIPPANE Error");
  ASSERT_NE(w, 0u) << "the window did not appear";
  pm::Surface shot;
  EXPECT_TRUE(keep_picture(w, "chippane", shot));
  // The program is ended by the close request alone, and wait() then gives its exit status, 0 for
  // a normal end.
  user().close_request(w);
  EXPECT_EQ(program->wait(), 0);
}

TEST_F(ChippaneX11, ConfirmationBeforeClosing) {
  // The switch is given with a dash here, where the usage text shows a slash.
  auto program = start("chippane", {"-CONFIRMCLOSE"});
  const Window w = find_main("Information from the CPUID instruction", "CHIPPANE Error");
  ASSERT_NE(w, 0u);
  user().close_request(w);
  const Window box = user().find("Confirm closure");
  ASSERT_NE(box, 0u) << "no confirmation";
  // Left moves to another button and Return presses it. The program must end after these two keys,
  // so together they have to confirm the closing.
  user().key(box, XK_Left, 0);
  user().key(box, XK_Return, 0);
  EXPECT_EQ(program->wait(), 0);
}

}  // namespace
}  // namespace zvx::chippane
