// Dialface as a program: its command line in-process, and the window under
// a private X server, started and closed as a user would.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dialface/dialface_form.h"
#include "platform/pmharness.h"
#include "support/in_process_program.h"
#include "support/x11_program_test.h"

namespace zvx::dialface {
namespace {

// Calls the program's own run in this process, so the harness can answer its message boxes and
// read them.
int run_with(std::vector<std::string> args) { return test::run_program(run, "dialface", std::move(args)); }

TEST(DialfaceProgram, CommandLineErrors) {
  ::setenv("ZVX_PM_BACKEND", "headless", 1);
  struct Case {
    std::vector<std::string> args;
    std::string text;
  } cases[] = {
      {{"/TZ="}, "The TZ option needs a value"},
      {{"/TZ=Europe/Nowhere"}, "The time zone \"Europe/Nowhere\" is not known."},
      {{"/I"}, "Option /I needs a value."},
      {{"-N="}, "Option -N needs a value."},
      {{"/ANTI", "/Q"}, "Unknown switch \"Q\" in \"/Q\"."},
      {{"clock"}, "Too many operands: \"clock\"."},
  };
  for (const Case& c : cases) {
    harness::MessageBoxSeen seen;
    // The answer is queued before the run because the box opens and closes inside run_with; seen
    // then holds the title and text for the checks below.
    harness::answer_next_message_box(MBID_OK, &seen);
    EXPECT_EQ(run_with(c.args), 1) << c.args[0];
    EXPECT_EQ(seen.title, "DIALFACE Error");
    // One box carries both the message and the usage, so each is searched for as a part of the
    // text.
    EXPECT_NE(seen.text.find(c.text), std::string::npos) << seen.text;
    EXPECT_NE(seen.text.find("Usage: DIALFACE [/?] [/I=name]"), std::string::npos) << seen.text;
  }
  // An answer still queued here would mean that some case ended without showing its box.
  EXPECT_EQ(harness::pending_message_box_answers(), 0);
}

// -N follows -? and still counts: the expected texts carry "Paris", so help has to wait until the
// whole command line is read.
TEST(DialfaceProgram, HelpRequestShowsItsPanel) {
  test::expect_help_request(run, "dialface", {"-?", "-N=Paris"}, "Paris", "Analogue clock - Paris - The clock",
                            "Usage: DIALFACE [/?] [/I=name] [/N=title] [/TZ=str] [/ANTI[+|-]] [/ONTOP[+|-]] "
                            "[/CONFIRMCLOSE[+|-]] [/WIDGETS[+|-]] [/U[+|-]]");
}

using DialfaceX11 = test::WindowProgramTest;

TEST_F(DialfaceX11, StartedShownAndClosedByTheWindowManager) {
  // The clock the program reads moves a second at each reading.
  auto program = start("dialface", {"/N=Paris", "/TZ=Europe/Paris"}, {"ZVX_FAKE_NOW=1767236400+1"});
  const Window w = find_main("Paris", "DIALFACE Error");
  ASSERT_NE(w, 0u) << "the window did not appear";
  pm::Surface shot;
  EXPECT_TRUE(keep_picture(w, "dialface", shot));
  // The second hand moves on its own.
  EXPECT_TRUE(test::eventually([&] {
    // A failed grab counts as no change yet and is tried again.
    pm::Surface now;
    return user().grab(w, now) && now.pixels != shot.pixels;
  }, 20));
  // A double click on the dial hides the title bar; another brings it back.
  const std::uint32_t title_colour = shot.at(shot.width / 2, 8);
  // One pixel in the middle column, eight rows down, stands for the title bar. With shown false
  // the test passes once its colour differs from the first picture's.
  auto title_is = [&](bool shown) {
    pm::Surface now;
    return user().grab(w, now) && (now.at(now.width / 2, 8) == title_colour) == shown;
  };
  // Each pass sends two clicks as one double click, 20 rows below the middle. Waiting for the
  // result before the next pass keeps the four clicks from running together.
  for (bool shown : {false, true}) {
    user().click(w, shot.width / 2, shot.height / 2 + 20);
    user().click(w, shot.width / 2, shot.height / 2 + 20);
    EXPECT_TRUE(test::eventually([&] { return title_is(shown); }, 20)) << shown;
  }
  // /CONFIRMCLOSE was not given, so the request alone must end the program.
  user().close_request(w);
  EXPECT_EQ(program->wait(), 0);
}

TEST_F(DialfaceX11, ConfirmationBeforeClosing) {
  auto program = start("dialface", {"/CONFIRMCLOSE+", "/WIDGETS-"});
  // Without /N the window bears the default title.
  const Window w = find_main("Analogue clock", "DIALFACE Error");
  ASSERT_NE(w, 0u);
  user().close_request(w);
  const Window box = user().find("Confirm closure");
  ASSERT_NE(box, 0u) << "no confirmation";
  // Left moves to another button and Return presses it; the program ends only if that button
  // agrees to the closure.
  user().key(box, XK_Left, 0);
  user().key(box, XK_Return, 0);
  EXPECT_EQ(program->wait(), 0);
}

}  // namespace
}  // namespace zvx::dialface
