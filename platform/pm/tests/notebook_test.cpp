// The notebook and the scroll bar driven by messages, keys and the mouse
// against a recording owner.
#include "platform/pmharness.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zvx {
namespace {

// Filled by both window procedures below. The notebook tests store a notification code and a page
// id, the scroll bar tests a scroll command and a position.
std::vector<std::pair<USHORT, ULONG>> g_heard;  // (code or scroll message, detail)
// Set by a test to make the owner turn down the next page change. SetUp resets it, so it does not
// carry over into another test.
bool g_refuse_turn = false;

MRESULT owner(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  // Only the notebook, control 10, is recorded here. Notifications from other controls go on to
  // the default procedure.
  if (msg == WM_CONTROL && SHORT1FROMMP(mp1) == 10) {
    USHORT code = SHORT2FROMMP(mp1);
    ULONG detail = 0;
    // Only for these two codes is mp2 read as a PAGESELECTNOTIFY. Other codes, such as the one for
    // a deleted page, are recorded with a detail of 0.
    if (code == BKN_PAGESELECTED || code == BKN_PAGESELECTEDPENDING) {
      auto* n = static_cast<PAGESELECTNOTIFY*>(mp2);
      // The new page is read before it may be set to 0, so the log shows the page that was asked
      // for even when the turn is refused. Writing 0 into ulPageIdNew is how the owner refuses.
      detail = n->ulPageIdNew;
      if (code == BKN_PAGESELECTEDPENDING && g_refuse_turn) n->ulPageIdNew = 0;
    }
    g_heard.push_back({code, detail});
    return nullptr;
  }
  // The second short of mp2 is the scroll command and the first the position. Both are recorded
  // and the message ends here, so the owner does not move the bar.
  if (msg == WM_VSCROLL) {
    g_heard.push_back({USHORT(SHORT2FROMMP(mp2)), SHORT1FROMMP(mp2)});
    return nullptr;
  }
  return WinDefDlgProc(hwnd, msg, mp1, mp2);
}

// Records scrolling as the dialog's owner does, but passes the rest to WinDefWindowProc, because
// it serves as the client of a standard frame and not as a dialog.
MRESULT client_proc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg == WM_VSCROLL) {
    g_heard.push_back({USHORT(SHORT2FROMMP(mp2)), SHORT1FROMMP(mp2)});
    return nullptr;
  }
  return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

const char* kForm = R"(DIALOG 1 "Book" 0 0 200 140 WS_VISIBLE {
  NOTEBOOK 10 "" 4 30 190 106 BKS_TABBEDDIALOG | BKS_MAJORTABTOP
  SCROLLBAR 11 "" 180 2 10 26 SBS_VERT
})";

class NotebookTest : public ::testing::Test {
protected:
  void SetUp() override {
    // The globals are reset before the form is loaded, since owner is already called while the
    // form is being created.
    g_heard.clear();
    g_refuse_turn = false;
    dlg = harness::load(kForm, owner);
    ASSERT_NE(dlg, 0u);
    book = WinWindowFromID(dlg, 10);
  }
  void TearDown() override { WinDestroyWindow(dlg); }
  // Inserts a page and gives it a tab text. The id is 0 when the insertion fails, and then no text
  // is sent. The relative page matters for BKA_NEXT, while calls with BKA_FIRST or BKA_LAST pass
  // 0.
  ULONG insert(ULONG relative, USHORT style, USHORT order, const char* tab) {
    ULONG id = LONGFROMMR(WinSendMsg(book, BKM_INSERTPAGE, MPFROMLONG(relative), MPFROM2SHORT(style, order)));
    if (id) WinSendMsg(book, BKM_SETTABTEXT, MPFROMLONG(id), MPFROMP(tab));
    return id;
  }
  ULONG top() { return LONGFROMMR(WinSendMsg(book, BKM_QUERYPAGEID, nullptr, MPFROM2SHORT(BKA_TOP, 0))); }
  // Counts the entries with one code whatever their detail, for checks where other notifications
  // may lie in between.
  size_t heard(USHORT code) {
    size_t n = 0;
    for (auto [c, d] : g_heard) n += c == code;
    return n;
  }
  harness::Session session;
  HWND dlg = 0, book = 0;
};

TEST_F(NotebookTest, PagesTabsAndTurning) {
  USHORT major = BKA_MAJOR | BKA_STATUSTEXTON | BKA_AUTOPAGESIZE;
  // The order of insertion differs from the order in the book. After these four calls the pages
  // stand as p0, p1, p2, p3, with p2 a minor page behind p1.
  ULONG p1 = insert(0, major, BKA_LAST, "CPU 1");
  ULONG p3 = insert(0, major, BKA_LAST, "CPU 3");
  ULONG p2 = insert(p1, BKA_MINOR, BKA_NEXT, "detail");
  ULONG p0 = insert(0, major, BKA_FIRST, "Summary");
  ASSERT_TRUE(p0 && p1 && p2 && p3);
  EXPECT_EQ(insert(999, major, BKA_NEXT, "x"), 0u);  // an unknown relative page
  // mp1 and mp2 are plain numbers here, so a pair of shorts is packed by hand with the second one
  // shifted by 16. Asking for the next major page after p1 passes over the minor p2 and gives p3.
  // Putting p0 in front later did not take p1 off the top.
  struct Case {
    const char* what;
    ULONG msg;
    ULONG mp1;
    ULONG mp2;
    ULONG expect;
  } cases[] = {
      {"count of all pages", BKM_QUERYPAGECOUNT, 0, BKA_END, 4},
      {"count of major pages", BKM_QUERYPAGECOUNT, 0, BKA_MAJOR, 3},
      {"first page", BKM_QUERYPAGEID, 0, BKA_FIRST, p0},
      {"next after CPU 1", BKM_QUERYPAGEID, p1, BKA_NEXT, p2},
      {"next major after CPU 1", BKM_QUERYPAGEID, p1, ULONG(BKA_NEXT) | ULONG(BKA_MAJOR) << 16, p3},
      {"last page", BKM_QUERYPAGEID, 0, BKA_LAST, p3},
      {"style of a minor page", BKM_QUERYPAGESTYLE, p2, 0, BKA_MINOR},
      {"the first inserted page is on top", BKM_QUERYPAGEID, 0, BKA_TOP, p1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(LONGFROMMR(WinSendMsg(book, c.msg, MPFROMLONG(c.mp1), MPFROMLONG(c.mp2))), c.expect) << c.what;
  // Status line and tab texts, cut to the caller's buffer.
  WinSendMsg(book, BKM_SETSTATUSLINETEXT, MPFROMLONG(p1), MPFROMP("GenuineIntel processor"));
  char buffer[8];
  // The struct carries the buffer and its size. Eight bytes hold the 7 characters of "Genuine" and
  // the terminating null.
  BOOKTEXT bt{buffer, sizeof buffer};
  EXPECT_EQ(LONGFROMMR(WinSendMsg(book, BKM_QUERYSTATUSLINETEXT, MPFROMLONG(p1), &bt)), 7u);
  EXPECT_STREQ(buffer, "Genuine");
  // A page window is shown, sized to the page, only while its page is on top.
  HWND w1 = WinCreateWindow(book, WC_STATIC, "one", 0, 0, 0, 10, 10, book, HWND_TOP, 21, nullptr, nullptr);
  HWND w3 = WinCreateWindow(book, WC_STATIC, "three", 0, 0, 0, 10, 10, book, HWND_TOP, 23, nullptr, nullptr);
  WinSendMsg(book, BKM_SETPAGEWINDOWHWND, MPFROMLONG(p1), MPFROMHWND(w1));
  WinSendMsg(book, BKM_SETPAGEWINDOWHWND, MPFROMLONG(p3), MPFROMHWND(w3));
  // Page p1 is already on top, so its window appears as soon as it is set, without a turn. It was
  // created 10 wide, so a width over 100 shows that the notebook has resized it.
  EXPECT_TRUE(WinIsWindowVisible(w1));
  SWP swp;
  WinQueryWindowPos(w1, &swp);
  EXPECT_GT(swp.cx, 100);
  g_heard.clear();
  EXPECT_TRUE(WinSendMsg(book, BKM_TURNTOPAGE, MPFROMLONG(p3), nullptr));
  EXPECT_EQ(top(), p3);
  EXPECT_FALSE(WinIsWindowVisible(w1));
  EXPECT_TRUE(WinIsWindowVisible(w3));
  // One turn makes exactly two notifications. The pending one comes first, while the owner can
  // still refuse, and the other follows when the page has changed.
  ASSERT_EQ(g_heard.size(), 2u);
  EXPECT_EQ(g_heard[0], (std::pair<USHORT, ULONG>{BKN_PAGESELECTEDPENDING, p3}));
  EXPECT_EQ(g_heard[1], (std::pair<USHORT, ULONG>{BKN_PAGESELECTED, p3}));
  // The owner may refuse a turn.
  g_refuse_turn = true;
  // A refused turn returns false and leaves p3 on top.
  EXPECT_FALSE(WinSendMsg(book, BKM_TURNTOPAGE, MPFROMLONG(p0), nullptr));
  EXPECT_EQ(top(), p3);
  g_refuse_turn = false;
  // Keys: Left and Right go from major tab to major tab, Page Up and Page
  // Down from page to page.
  WinSetFocus(HWND_DESKTOP, book);
  // Left goes from p3 straight to p1, passing over the minor page p2 between them.
  harness::key(book, VK_LEFT);
  EXPECT_EQ(top(), p1);
  harness::key(book, VK_PAGEDOWN);
  EXPECT_EQ(top(), p2);
  // The first Page Up goes from p2 to p1, the second from p1 to p0.
  harness::key(book, VK_PAGEUP);
  harness::key(book, VK_PAGEUP);
  EXPECT_EQ(top(), p0);
  // Deleting the page on top turns to the next one and tells the owner.
  g_heard.clear();
  EXPECT_TRUE(WinSendMsg(book, BKM_DELETEPAGE, MPFROMLONG(p0), MPFROMSHORT(BKA_SINGLE)));
  EXPECT_EQ(heard(BKN_PAGEDELETED), 1u);
  EXPECT_EQ(top(), p1);
  // A major tab goes with its minor pages.
  EXPECT_TRUE(WinSendMsg(book, BKM_DELETEPAGE, MPFROMLONG(p1), MPFROMSHORT(BKA_TAB)));
  // BKA_TAB took p1 together with its minor page p2, so p3 is the only page left and comes to the
  // top.
  EXPECT_EQ(LONGFROMMR(WinSendMsg(book, BKM_QUERYPAGECOUNT, nullptr, MPFROMSHORT(BKA_END))), 1u);
  EXPECT_EQ(top(), p3);
  // The page has been deleted, so its old id is refused.
  EXPECT_EQ(WinSendMsg(book, BKM_DELETEPAGE, MPFROMLONG(p1), MPFROMSHORT(BKA_SINGLE)), nullptr);
}

TEST_F(NotebookTest, TabClicksAndSizes) {
  // Fixing the tab size makes the click positions below independent of the width of the tab texts.
  WinSendMsg(book, BKM_SETDIMENSIONS, MPFROM2SHORT(60, 20), MPFROMSHORT(BKA_MAJORTAB));
  ULONG a = insert(0, BKA_MAJOR, BKA_LAST, "One");
  ULONG b = insert(0, BKA_MAJOR, BKA_LAST, "Two");
  SWP swp;
  WinQueryWindowPos(book, &swp);
  // The second tab of width 60 from the left edge (+2), in the top row.
  harness::click(book, 2 + 60 + 30, swp.cy - 10);
  // The click was at x 92, the middle of the second tab, which runs from 62 to 122. Heights count
  // from the bottom, so 10 below the top edge is the middle of a tab row 20 high.
  EXPECT_EQ(top(), b);
  harness::click(book, 2 + 30, swp.cy - 10);
  EXPECT_EQ(top(), a);
  std::string tree = harness::window_tree(dlg);
  // In the window tree the notebook's value is the id of the page on top. The line also shows that
  // clicking a tab gave the notebook the focus.
  EXPECT_NE(tree.find("10 #40 \"\" value=" + std::to_string(a) + " focus"), std::string::npos) << tree;
}

TEST_F(NotebookTest, ScrollBar) {
  HWND sb = WinWindowFromID(dlg, 11);
  // Each row starts from the position and range of the one before. The range is packed with its
  // first value in the low short and its last in the high one, so 10u << 16 is 0 to 10. Position
  // 50 becomes 10, and shrinking the range to 0 to 3 then brings it to 3.
  struct Case {
    const char* what;
    ULONG msg;
    ULONG mp1, mp2;
    SHORT pos;
  } cases[] = {
      {"range 0..10 at 4", SBM_SETSCROLLBAR, 4, 10u << 16, 4},
      {"past the end: kept in the range", SBM_SETPOS, 50, 0, 10},
      {"a range that shrinks below the position", SBM_SETSCROLLBAR, 10, 3u << 16, 3},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(WinSendMsg(sb, c.msg, MPFROMLONG(c.mp1), MPFROMLONG(c.mp2))) << c.what;
    EXPECT_EQ(SHORT(SHORT1FROMMR(WinSendMsg(sb, SBM_QUERYPOS, nullptr, nullptr))), c.pos) << c.what;
  }
  EXPECT_EQ(LONGFROMMR(WinSendMsg(sb, SBM_QUERYRANGE, nullptr, nullptr)), 3u << 16);
  // The arrows ask the owner to move; the bar itself stays until told.
  g_heard.clear();
  SWP swp;
  WinQueryWindowPos(sb, &swp);
  // The y axis points up, so the top arrow lies near cy and the bottom arrow near 0.
  harness::click(sb, swp.cx / 2, swp.cy - 2);  // the up arrow at the top
  harness::click(sb, swp.cx / 2, 1);           // the down arrow
  // Each click gives a line command and then SB_ENDSCROLL. The position stays 3 in all four,
  // because nobody has told the bar to move.
  std::vector<std::pair<USHORT, ULONG>> expect = {
      {SB_LINEUP, 3}, {SB_ENDSCROLL, 3}, {SB_LINEDOWN, 3}, {SB_ENDSCROLL, 3}};
  EXPECT_EQ(g_heard, expect);
}

TEST_F(NotebookTest, FrameScrollBarsSpeakToTheClient) {
  ULONG flags = FCF_TITLEBAR | FCF_VERTSCROLL | FCF_HORZSCROLL;
  HWND client = 0;
  // The class must be registered before the standard window is created, which makes its client
  // from it.
  WinRegisterClass(session.hab(), "ScrollClient", client_proc, 0, 0);
  HWND frame = WinCreateStdWindow(HWND_DESKTOP, WS_VISIBLE, &flags, "ScrollClient", "s", 0, 0, 1, &client);
  ASSERT_NE(frame, 0u);
  // With SWP_SIZE alone only the size is applied, and the zeros for the position are ignored.
  WinSetWindowPos(frame, 0, 0, 0, 200, 150, SWP_SIZE);
  HWND v = WinWindowFromID(frame, FID_VERTSCROLL), h = WinWindowFromID(frame, FID_HORZSCROLL);
  ASSERT_TRUE(v && h);
  SWP cs, vs, hs;
  WinQueryWindowPos(client, &cs);
  WinQueryWindowPos(v, &vs);
  WinQueryWindowPos(h, &hs);
  EXPECT_EQ(vs.x, cs.x + cs.cx);  // right of the client
  EXPECT_EQ(hs.y + hs.cy, cs.y);  // below it
  // Position 2 in a range of 0 to 9.
  WinSendMsg(v, SBM_SETSCROLLBAR, MPFROMSHORT(2), MPFROM2SHORT(0, 9));
  g_heard.clear();
  harness::click(v, vs.cx / 2, 1);
  ASSERT_FALSE(g_heard.empty());
  // The client's procedure recorded this, so the frame's bar reports to the client. The position
  // is still the 2 set above, since the arrow only asks for the move.
  EXPECT_EQ(g_heard[0], (std::pair<USHORT, ULONG>{SB_LINEDOWN, 2}));
  // The frame is a window of the desktop and not of the dialog, so TearDown would not destroy it.
  WinDestroyWindow(frame);
}

}  // namespace
}  // namespace zvx
