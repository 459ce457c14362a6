// Captioner run as a user runs it, under a private X server: a folder
// listed and kept as a screenshot, a description typed into a cell with
// the keyboard, the window closed by the window manager, and the file
// holding exactly that attribute; command-line errors end with their
// message box and status 1.
#include <gtest/gtest.h>
#include <sys/xattr.h>

#include "support/child.h"
#include "support/scratch.h"
#include "support/window_program.h"

namespace zvx {
namespace {

class CaptionerProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
    ASSERT_TRUE(user.ok());
  }
  test::RunOptions options() const {
    return {.env = {"DISPLAY=" + server.display(), "ZVX_PM_BACKEND=x11"}, .directory = scratch.path()};
  }
  std::string stored(const std::string& name) {
    char buffer[256];
    const ssize_t n = ::getxattr((scratch / name).c_str(), "user..SUBJECT", buffer, sizeof buffer);
    return n < 0 ? "(none)" : std::string(buffer, std::size_t(n));
  }
  void press(Window w, KeySym key, int times = 1) {
    for (int i = 0; i < times; ++i) user.key(w, key, 0);
  }
  test::Xvfb server;
  test::XClient user{server.display()};
  test::ScratchDir scratch;
};

TEST_F(CaptionerProgram, ADescriptionTypedIntoItsCellAndClosedByTheWindowManager) {
  scratch.write("alpha.txt", "a");
  const std::string beta = scratch.write("beta.txt", "bb");
  if (::setxattr(beta.c_str(), "user..SUBJECT", "\xFD\xFF\x03\x00old", 7, 0) != 0)
    GTEST_SKIP() << "no user extended attributes here";
  scratch.write("gamma.txt", "ccc");
  test::Child program("captioner", {"*.txt"}, options());
  const Window w = test::find_main_window(user, "Edit file descriptions", "CAPTIONER Error");
  ASSERT_NE(w, 0u) << "the window did not appear";
  EXPECT_TRUE(test::keep_screenshot(user, w, "captioner"));
  // The rows: alpha, beta, gamma. The second one's description, edited with
  // F2, the old text replaced by what is typed, Enter to end.
  press(w, XK_Home);
  press(w, XK_Down);
  press(w, XK_F2);
  for (KeySym k : {XK_n, XK_e, XK_w, XK_space, XK_t, XK_e, XK_x, XK_t}) press(w, k);
  press(w, XK_Return);
  // A second edit, cancelled with Escape, changes nothing.
  press(w, XK_Down);
  press(w, XK_F2);
  press(w, XK_z);
  press(w, XK_Escape);
  user.close_request(w);
  EXPECT_EQ(program.wait(), 0) << program.err();
  EXPECT_EQ(stored("beta.txt"), std::string("\xFD\xFF\x08\x00", 4) + "new text");
  EXPECT_EQ(stored("alpha.txt"), "(none)");
  EXPECT_EQ(stored("gamma.txt"), "(none)");
}

TEST_F(CaptionerProgram, CommandLineErrorsEndWithAMessageBox) {
  const struct {
    const char* name;
    std::vector<std::string> args;
  } cases[] = {
      {"bad_rule", {"-AX"}},
      {"unknown_switch", {"-Q"}},
  };
  for (const auto& c : cases) {
    test::Child program("captioner", c.args, options());
    const Window box = user.find("CAPTIONER Error");
    ASSERT_NE(box, 0u) << c.name;
    EXPECT_TRUE(test::keep_screenshot(user, box, std::string("captioner_") + c.name)) << c.name;
    user.close_request(box);
    EXPECT_EQ(program.wait(), 1) << c.name;
  }
}

}  // namespace
}  // namespace zvx
