// pmsample follows the suite's frame: help, a numbered message and status 1
// when the window system cannot start. Under a private X server it is
// driven by real X events as a user drives it: menus from the keyboard, the
// clipboard between its entry fields and another client, spin buttons,
// notebook tabs and a container cell; each step is checked by what the
// sample reports on standard output.
#include "pmsample/sample_form.h"
#include "platform/pmharness.h"
#include "support/scratch.h"
#include "support/x11_program_test.h"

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

// The same form laid out in-process on the headless window system (same
// fonts, same sizes): where its tabs, arrows and cells lie in the X window.
class SampleLayout {
public:
  SampleLayout() {
    if (session_.ok() && pmsample::register_form_classes(session_.hab())) form_ = pmsample::load_form(session_.hab());
    harness::pump();
  }
  ~SampleLayout() {
    if (form_) WinDestroyWindow(form_);
  }
  bool ok() const { return form_ != 0; }
  HWND control(USHORT id) const { return WinWindowFromID(WinWindowFromID(form_, FID_CLIENT), id); }

  // Point (x, y) of `window` (its own coordinates) in the X window.
  test::XPoint at(HWND window, LONG x, LONG y) const {
    POINTL p{x, y};
    WinMapWindowPoints(window, form_, &p, 1);
    SWP swp;
    WinQueryWindowPos(form_, &swp);
    return {int(p.x), int(swp.cy) - 1 - int(p.y)};
  }
  // The middle of major tab `index` (from 0).
  test::XPoint tab(int index) const {
    HWND book = control(pmsample::kNotebookId);
    RECTL r;
    WinQueryWindowRect(book, &r);
    return at(book, 2 + index * pmsample::kTabWidth + pmsample::kTabWidth / 2, r.yTop - pmsample::kTabHeight / 2);
  }
  // The up arrow of spin button `id` on the notebook page `index`.
  test::XPoint up_arrow_on_page(int index, USHORT id) const {
    HWND book = control(pmsample::kNotebookId);
    ULONG page = LONGFROMMR(WinSendMsg(book, BKM_QUERYPAGEID, nullptr, MPFROM2SHORT(BKA_FIRST, 0)));
    for (int i = 0; i < index; ++i)
      page = LONGFROMMR(WinSendMsg(book, BKM_QUERYPAGEID, MPFROMLONG(page), MPFROM2SHORT(BKA_NEXT, 0)));
    WinSendMsg(book, BKM_TURNTOPAGE, MPFROMLONG(page), nullptr);
    harness::pump();
    HWND page_window = HWND(LONGFROMMR(WinSendMsg(book, BKM_QUERYPAGEWINDOWHWND, MPFROMLONG(page), nullptr)));
    HWND spin = WinWindowFromID(page_window, id);
    RECTL r;
    WinQueryWindowRect(spin, &r);
    return at(spin, r.xRight - 3, r.yTop - 3);
  }
  // A point of the first column of container row `index` (from 0).
  test::XPoint cell(int index) const {
    HWND cnr = control(pmsample::kContainerId);
    auto* record = static_cast<RECORDCORE*>(
        WinSendMsg(cnr, CM_QUERYRECORD, nullptr, MPFROM2SHORT(CMA_FIRST, CMA_ITEMORDER)));
    for (int i = 0; i < index && record; ++i)
      record = static_cast<RECORDCORE*>(WinSendMsg(cnr, CM_QUERYRECORD, record, MPFROM2SHORT(CMA_NEXT, CMA_ITEMORDER)));
    QUERYRECORDRECT query;
    query.pRecord = record;
    RECTL r{};
    WinSendMsg(cnr, CM_QUERYRECORDRECT, &r, &query);
    return at(cnr, r.xLeft + 8, (r.yBottom + r.yTop) / 2);
  }

private:
  harness::Session session_;
  HWND form_ = 0;
};

using PmsampleX11 = test::WindowProgramTest;

TEST_F(PmsampleX11, DrivenByXEventsAndClosedByTheWindowManager) {
  SampleLayout layout;
  ASSERT_TRUE(layout.ok());
  auto sample = start("pmsample", {});
  test::XClient& user = this->user();
  const Window w = user.find("Sample dialog");
  ASSERT_NE(w, 0u) << "the form did not appear";
  auto reported = [&](const std::string& line) { return sample->read_until_contains(line + "\n", 20); };
  auto click = [&](test::XPoint p) { user.click(w, p.x, p.y); };

  // The menu bar from the keyboard: Edit, Copy puts the first field's
  // selected text on the display's clipboard.
  user.key(w, XK_Home, 0);
  user.key(w, XK_End, ShiftMask);
  for (KeySym k : {XK_F10, XK_Down, XK_Down, XK_Return}) user.key(w, k, 0);
  EXPECT_TRUE(reported("command 202"));
  std::string copied;
  EXPECT_TRUE(test::eventually([&] { return (copied = read_clipboard()) == "typed text"; }, 20)) << copied;
  // Pasted into the second field through the selection.
  user.key(w, XK_Tab, 0);
  user.key(w, XK_v, ControlMask);
  EXPECT_TRUE(reported("field 103 typed text"));
  // Another client's text pasted over it (Alt+E, P), then copied back from
  // there (Ctrl+C).
  Display* d = user.display();
  const Atom clipboard = XInternAtom(d, "CLIPBOARD", False);
  const Window peer = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
  XSetSelectionOwner(d, clipboard, peer, CurrentTime);
  XFlush(d);
  user.key(w, XK_Home, 0);
  user.key(w, XK_End, ShiftMask);
  user.key(w, XK_e, Mod1Mask);
  user.key(w, XK_p, 0);
  EXPECT_TRUE(user.serve_clipboard("from another client"));
  EXPECT_TRUE(reported("field 103 from another client"));
  user.key(w, XK_Home, 0);
  user.key(w, XK_End, ShiftMask);
  user.key(w, XK_c, ControlMask);
  EXPECT_TRUE(test::eventually([&] { return XGetSelectionOwner(d, clipboard) != peer; }, 20));
  EXPECT_EQ(read_clipboard(), "from another client");
  XDestroyWindow(d, peer);

  // The spin button below them spins with Up.
  user.key(w, XK_Tab, 0);
  user.key(w, XK_Up, 0);
  EXPECT_TRUE(reported("spin 104 1"));

  // The second notebook tab turns to its page; its spin button's up arrow
  // and then the Up key move its list value.
  click(layout.tab(1));
  EXPECT_TRUE(reported("page Colour"));
  click(layout.up_arrow_on_page(1, 121));
  EXPECT_TRUE(reported("spin 121 1"));
  user.key(w, XK_Up, 0);
  EXPECT_TRUE(reported("spin 121 2"));

  // Help, About through the keyboard.
  for (KeySym k : {XK_F10, XK_Right, XK_Down, XK_Return}) user.key(w, k, 0);
  EXPECT_TRUE(reported("command 301"));

  // A double click on the second row's name edits it; typing replaces the
  // selected text and Enter keeps it.
  const test::XPoint cell = layout.cell(1);
  click(cell);
  click(cell);
  user.type(w, "renamed");
  user.key(w, XK_Return, 0);
  EXPECT_TRUE(reported("cell renamed"));

  pm::Surface shot;
  EXPECT_TRUE(keep_picture(w, "pmsample", shot));
  EXPECT_GT(shot.width, 300);

  user.close_request(w);
  EXPECT_EQ(sample->wait(), 0) << sample->out() << sample->err();
}

}  // namespace
}  // namespace zvx
