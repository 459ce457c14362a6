// The resource compiler as the build runs it, and templates it embedded.
#include "platform/pm/core.h"
#include "platform/pmwin.h"
#include "support/scratch.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

namespace zvx {
namespace {

using test::ProgramTest;

// The tests below depend on these numbers: 5 is the id they look up, and the button's 10 10
// becomes the pixel probed in the rendering. The client control starts at 0 0, so it adds no
// offset of its own to the button's position.
const char* kGood = "DIALOG 5 \"Look\" 0 0 100 50 FCF_TITLEBAR {\n"
                    "  CONTROL FID_CLIENT \"\" 0 0 100 50 CLASS FormClient WS_VISIBLE {\n"
                    "    DEFPUSHBUTTON DID_OK \"OK\" 10 10 40 14\n"
                    "  }\n"
                    "}\n";

class ZrcTest : public ProgramTest {};

TEST_F(ZrcTest, MalformedTemplateFailsWithFileAndLine) {
  std::string file = scratch.write("bad.zrc", "DIALOG 5 \"x\" 0 0 10 10 {\n\n  BUTTON 1 \"a\" 0 0 1 1\n}\n");
  // Both runs, with and without --embed, must report the same error.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{file}, {file, "--embed", scratch / "out.cpp"}}) {
    auto r = run("zrc", args);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(file + "(3): error: unknown item kind 'BUTTON'"), std::string::npos) << r.err;
  }
  // No partial output is left behind.
  EXPECT_FALSE(std::ifstream(scratch / "out.cpp").good());
}

TEST_F(ZrcTest, EmbedWritesTheRegistration) {
  std::string file = scratch.write("good.zrc", kGood);
  auto r = run("zrc", {file, "--embed", scratch / "good.cpp"});
  ASSERT_EQ(r.status, 0) << r.err;
  std::string cpp = scratch.read("good.cpp");
  // The 5u is the id from the DIALOG line of kGood. Only the generated text is checked here; it is
  // not compiled.
  EXPECT_NE(cpp.find("register_dialog_template(5u, kTemplate)"), std::string::npos);
}

TEST_F(ZrcTest, RenderDrawsTheDialogToPng) {
  std::string file = scratch.write("good.zrc", kGood);
  auto r = run("zrc", {file, "--render", "5", scratch / "look.png"});
  ASSERT_EQ(r.status, 0) << r.err;
  pm::Surface s;
  ASSERT_EQ(pm::read_png(scratch / "look.png", s), 0u);
  EXPECT_GT(s.width, 50);
  EXPECT_GT(s.height, 20);
  // The frame's outline and the dialog background.
  EXPECT_EQ(s.at_point(0, 0), 0x000000u);
  EXPECT_EQ(s.at_point(s.width / 2, 5), 0xCCCCCCu);
  // The program's own client class is drawn by a stand-in; the default
  // button inside it shows its black outline.
  pm::DialogUnits u = pm::dialog_units();
  // Dialog units are quarters of the character width and eighths of its height. With an 8 by 16
  // character, 10 10 gives 80 / 4 = 20 and 160 / 8 = 20 pixels.
  LONG bx = 10 * u.char_width / 4, by = 10 * u.char_height / 8;
  EXPECT_EQ(s.at_point(3 + bx, 3 + by), 0x000000u);
  // An unknown dialog or bad arguments are refused.
  EXPECT_EQ(run("zrc", {file, "--render", "6", scratch / "x.png"}).status, 1);
  // Incomplete arguments exit with 2, while a dialog or file that can't be found exits with 1.
  EXPECT_EQ(run("zrc", {file, "--render"}).status, 2);
  EXPECT_EQ(run("zrc", {scratch / "missing.zrc"}).status, 1);
}

TEST(EmbeddedTemplates, LoadByNumber) {
  ::setenv("ZVX_PM_BACKEND", "headless", 1);
  HAB hab = WinInitialize(0);
  ASSERT_NE(hab, 0u);
  HMQ hmq = WinCreateMsgQueue(hab, 0);
  for (ULONG id : {3000u, 3100u}) {
    HWND dlg = WinLoadDlg(HWND_DESKTOP, 0, WinDefDlgProc, 0, id, nullptr);
    ASSERT_NE(dlg, 0u) << id;
    EXPECT_EQ(WinQueryWindowUShort(dlg, QWS_ID), id);
    WinDestroyWindow(dlg);
  }
  // The loop destroyed its copy of dialog 3000, so it is loaded again to read the text of its
  // child 3001.
  EXPECT_EQ(WinQueryWindowString(WinWindowFromID(
                WinLoadDlg(HWND_DESKTOP, 0, WinDefDlgProc, 0, 3000, nullptr), 3001)),
            "Built in");
  WinDestroyMsgQueue(hmq);
  WinTerminate(hab);
}

}  // namespace
}  // namespace zvx
