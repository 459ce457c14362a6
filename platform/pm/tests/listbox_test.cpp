// The list box, the multi-line entry field and the combination box driven
// by messages, keys and the mouse against a recording owner: each call's
// result and the notifications it caused.
#include "platform/pmharness.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zvx {
namespace {

// Shared log: recording_owner appends to it and heard() empties it. It outlives a single test, so
// SetUp clears it.
std::vector<std::pair<USHORT, USHORT>> g_heard;  // (id, notification)

// WM_CONTROL packs the sender's id in the low word of mp1 and the notification code in the high
// word. The message still goes on to WinDefDlgProc, so recording does not replace the default
// dialog handling.
MRESULT recording_owner(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg == WM_CONTROL) g_heard.push_back({SHORT1FROMMP(mp1), SHORT2FROMMP(mp1)});
  return WinDefDlgProc(hwnd, msg, mp1, mp2);
}

// The notifications heard from `id` since the last call, as codes.
std::vector<USHORT> heard(USHORT id) {
  std::vector<USHORT> codes;
  for (auto [i, code] : g_heard)
    if (i == id) codes.push_back(code);
  // Drops the whole log, including entries from other ids, so a test that needs two controls'
  // notifications cannot get the second set by calling again.
  g_heard.clear();
  return codes;
}

const char* kForm = R"(DIALOG 1 "Lists" 0 0 220 160 WS_VISIBLE {
  LISTBOX 10 "" 4 60 80 40
  LISTBOX 11 "" 90 60 80 40 LS_MULTIPLESEL
  PUSHBUTTON 12 "b" 4 4 40 14
})";

class ListBoxTest : public ::testing::Test {
protected:
  // The pump runs before the second clear so that notifications caused by creating and showing the
  // form don't count against the test's first step.
  void SetUp() override {
    g_heard.clear();
    dlg = harness::load(kForm, recording_owner);
    ASSERT_NE(dlg, 0u);
    single = WinWindowFromID(dlg, 10);
    multi = WinWindowFromID(dlg, 11);
    harness::pump();
    g_heard.clear();
  }
  void TearDown() override { WinDestroyWindow(dlg); }
  // The low word is read as signed, so a result of 0xFFFF comes back as -1 and compares equal to
  // negative LIT_ codes.
  static SHORT send(HWND list, ULONG msg, MPARAM mp1, MPARAM mp2 = nullptr) {
    return SHORT(SHORT1FROMMR(WinSendMsg(list, msg, mp1, mp2)));
  }
  static std::string text(HWND list, SHORT index) {
    // The "?" shows up in a failed comparison if the list writes nothing. The buffer size travels
    // in the high word of mp1, beside the index.
    char buffer[64] = "?";
    send(list, LM_QUERYITEMTEXT, MPFROM2SHORT(USHORT(index), sizeof buffer), buffer);
    return buffer;
  }
  // Walks the selection by handing each found index back as the place to continue from. With items
  // 1 and 3 selected the replies are 1, 3, LIT_NONE.
  static std::vector<SHORT> selected(HWND list) {
    std::vector<SHORT> out;
    for (SHORT i = send(list, LM_QUERYSELECTION, MPFROMSHORT(USHORT(LIT_FIRST))); i != LIT_NONE;
         i = send(list, LM_QUERYSELECTION, MPFROMSHORT(USHORT(i))))
      out.push_back(i);
    return out;
  }
  void fill(HWND list, std::initializer_list<const char*> items) {
    for (const char* item : items) send(list, LM_INSERTITEM, MPFROMSHORT(USHORT(LIT_END)), MPFROMP(item));
  }
  // As a fixture member the session exists before SetUp loads the form and is destroyed after
  // TearDown has destroyed the window.
  harness::Session session;
  HWND dlg = 0, single = 0, multi = 0;
};

// Going through USHORT keeps a negative code such as LIT_END within the low word instead of
// spreading its sign into the high one.
MPARAM sh(SHORT v) { return MPFROMSHORT(USHORT(v)); }

// The rows are one script run on one list, so their order matters. The inserts build pear; apple,
// pear; apple, fig, pear; then plum is added at 3 because index 40 is past the end. Later rows
// rely on those positions: "PE" matches pear at 2, and the search for "i" from 3 finds nothing in
// plum, wraps round and stops at fig, 1. A delete answers with the number of items left, so a bad
// index still gives 3.
TEST_F(ListBoxTest, Messages) {
  struct Case {
    const char* what;
    ULONG msg;
    MPARAM mp1, mp2;
    SHORT result;
    // The exact notifications this step must cause; an empty list means the step must be silent.
    std::vector<USHORT> notes;
  } cases[] = {
      {"append", LM_INSERTITEM, sh(LIT_END), MPFROMP("pear"), 0, {}},
      {"sorted", LM_INSERTITEM, sh(LIT_SORTASCENDING), MPFROMP("apple"), 0, {}},
      {"at 1", LM_INSERTITEM, sh(1), MPFROMP("fig"), 1, {}},
      {"past the end appends", LM_INSERTITEM, sh(40), MPFROMP("plum"), 3, {}},
      {"no text", LM_INSERTITEM, sh(LIT_END), nullptr, LIT_ERROR, {}},
      {"count", LM_QUERYITEMCOUNT, nullptr, nullptr, 4, {}},
      {"length", LM_QUERYITEMTEXTLENGTH, sh(2), nullptr, 4, {}},
      {"length of none", LM_QUERYITEMTEXTLENGTH, sh(9), nullptr, LIT_ERROR, {}},
      {"select 2", LM_SELECTITEM, sh(2), MPFROMLONG(1), 1, {LN_SELECT}},
      {"again: no change", LM_SELECTITEM, sh(2), MPFROMLONG(1), 1, {}},
      {"select 0 deselects 2", LM_SELECTITEM, sh(0), MPFROMLONG(1), 1, {LN_SELECT}},
      {"first selected", LM_QUERYSELECTION, sh(LIT_FIRST), nullptr, 0, {}},
      {"cursor", LM_QUERYSELECTION, sh(LIT_CURSOR), nullptr, 0, {}},
      {"select out of range", LM_SELECTITEM, sh(7), MPFROMLONG(1), 0, {}},
      {"deselect all", LM_SELECTITEM, sh(LIT_NONE), nullptr, 1, {LN_SELECT}},
      {"none selected", LM_QUERYSELECTION, sh(LIT_FIRST), nullptr, LIT_NONE, {}},
      {"prefix, no case", LM_SEARCHSTRING, MPFROM2SHORT(LSS_PREFIX, USHORT(LIT_FIRST)), MPFROMP("PE"), 2, {}},
      {"whole text", LM_SEARCHSTRING, MPFROM2SHORT(0, USHORT(LIT_FIRST)), MPFROMP("pe"), LIT_NONE, {}},
      {"substring wraps", LM_SEARCHSTRING, MPFROM2SHORT(LSS_SUBSTRING, 3), MPFROMP("i"), 1, {}},
      {"case kept", LM_SEARCHSTRING, MPFROM2SHORT(LSS_CASESENSITIVE, USHORT(LIT_FIRST)), MPFROMP("Fig"), LIT_NONE, {}},
      {"handle", LM_SETITEMHANDLE, sh(1), MPFROMLONG(77), 1, {}},
      {"handle back", LM_QUERYITEMHANDLE, sh(1), nullptr, 77, {}},
      {"new text", LM_SETITEMTEXT, sh(1), MPFROMP("date"), 1, {}},
      {"delete 0", LM_DELETEITEM, sh(0), nullptr, 3, {}},
      {"delete none", LM_DELETEITEM, sh(9), nullptr, 3, {}},
      {"top", LM_QUERYTOPINDEX, nullptr, nullptr, 0, {}},
      {"delete all", LM_DELETEALL, nullptr, nullptr, 1, {}},
      {"top of nothing", LM_QUERYTOPINDEX, nullptr, nullptr, LIT_NONE, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(send(single, c.msg, c.mp1, c.mp2), c.result) << c.what;
    EXPECT_EQ(heard(10), c.notes) << c.what;
    // Reads all four items back to show that replacing fig at index 1 left its neighbours alone.
    // This must happen here, since the next row deletes item 0.
    if (c.msg == LM_SETITEMTEXT) {
      EXPECT_EQ(text(single, 0), "apple");
      EXPECT_EQ(text(single, 1), "date");
      EXPECT_EQ(text(single, 2), "pear");
      EXPECT_EQ(text(single, 3), "plum");
    }
  }
}

// The accented letter takes two bytes, C3 A9. Three bytes hold two plus the terminator, which
// would split that letter, so the copy stops after "h" and returns 1. A size of 0 returns 0.
TEST_F(ListBoxTest, TextIsCutWholeCharactersToTheBuffer) {
  fill(single, {"h\xC3\xA9llo"});
  char buffer[3] = "??";
  EXPECT_EQ(send(single, LM_QUERYITEMTEXT, MPFROM2SHORT(0, 3), buffer), 1);
  EXPECT_STREQ(buffer, "h");
  EXPECT_EQ(send(single, LM_QUERYITEMTEXT, MPFROM2SHORT(0, 0), buffer), 0);
}

TEST_F(ListBoxTest, MultipleSelection) {
  fill(multi, {"a", "b", "c", "d"});
  send(multi, LM_SELECTITEM, sh(1), MPFROMLONG(1));
  send(multi, LM_SELECTITEM, sh(3), MPFROMLONG(1));
  EXPECT_EQ(selected(multi), (std::vector<SHORT>{1, 3}));
  send(multi, LM_SELECTITEM, sh(1), MPFROMLONG(0));
  EXPECT_EQ(selected(multi), (std::vector<SHORT>{3}));
  // Three program changes, two selects and one deselect, give one LN_SELECT each. Selecting item 3
  // did not drop item 1, unlike in the single-selection list.
  EXPECT_EQ(heard(11), (std::vector<USHORT>{LN_SELECT, LN_SELECT, LN_SELECT}));
  // A click toggles one item; Space toggles the cursor's.
  SWP swp;
  // Window coordinates start at the bottom left, so cy - 4 lies just below the top edge.
  WinQueryWindowPos(multi, &swp);
  harness::click(multi, 10, swp.cy - 4);  // inside the first row
  EXPECT_EQ(selected(multi), (std::vector<SHORT>{0, 3}));
  // The click left the cursor on item 0. Down moves it to 1 without touching the selection, and
  // Space then adds item 1.
  harness::key(multi, VK_DOWN);
  harness::key(multi, VK_SPACE, ' ');
  EXPECT_EQ(selected(multi), (std::vector<SHORT>{0, 1, 3}));
}

TEST_F(ListBoxTest, KeysMouseAndScrolling) {
  for (int i = 0; i < 30; ++i) {
    std::string item = "item " + std::to_string(100 + i);
    send(single, LM_INSERTITEM, sh(LIT_END), MPFROMP(item.c_str()));
  }
  // Moving the focus to the button and back makes the list report both a loss and a gain. The loss
  // comes first because the list holds the focus when the test starts.
  WinSetFocus(HWND_DESKTOP, WinWindowFromID(dlg, 12));
  WinSetFocus(HWND_DESKTOP, single);
  harness::pump();
  EXPECT_EQ(heard(10), (std::vector<USHORT>{LN_KILLFOCUS, LN_SETFOCUS}));
  struct Case {
    USHORT vk;
    char32_t ch;
    // A value of -1 means the exact index depends on how many rows fit, so the loop asks just for
    // a cursor beyond 1.
    SHORT cursor;
    bool scrolled;
  } keys[] = {
      {VK_DOWN, 0, 1, false},
      {VK_END, 0, 29, true},
      {VK_HOME, 0, 0, true},
      {VK_PAGEDOWN, 0, -1, false},  // a page: the rows shown
  };
  for (const Case& k : keys) {
    harness::key(single, k.vk, k.ch);
    SHORT now = send(single, LM_QUERYSELECTION, sh(LIT_CURSOR));
    std::vector<USHORT> notes = heard(10);
    if (k.cursor >= 0) {
      EXPECT_EQ(now, k.cursor) << k.vk;
    } else {
      EXPECT_GT(now, 1);
    }
    // Single selection follows the cursor; scrolling is reported.
    EXPECT_EQ(send(single, LM_QUERYSELECTION, sh(LIT_FIRST)), now) << k.vk;
    bool scrolled = std::count(notes.begin(), notes.end(), LN_SCROLL) > 0;
    // The page-down row skips this check, so its scrolled value is not an expectation.
    if (k.cursor >= 0) {
      EXPECT_EQ(scrolled, k.scrolled) << k.vk;
    }
  }
  // All the items begin with "i", so a match exists wherever the search starts; the check is that
  // the cursor does not end on item 0.
  harness::key(single, 0, 'i');
  EXPECT_GT(send(single, LM_QUERYSELECTION, sh(LIT_CURSOR)), 0);
  harness::key(single, VK_ENTER, '\r');
  EXPECT_EQ(heard(10).back(), LN_ENTER);
  // The program scrolls; a click picks the item under the pointer.
  send(single, LM_SETTOPINDEX, sh(5));
  EXPECT_EQ(send(single, LM_QUERYTOPINDEX, nullptr), 5);
  EXPECT_EQ(heard(10), (std::vector<USHORT>{LN_SCROLL}));
  send(single, LM_SETTOPINDEX, sh(500));  // clamped: the last page
  SHORT last_top = send(single, LM_QUERYTOPINDEX, nullptr);
  // The last page's top depends on how many rows fit, so it is held between bounds rather than to
  // a fixed index.
  EXPECT_GT(last_top, 5);
  EXPECT_LT(last_top, 30);
  SWP swp;
  WinQueryWindowPos(single, &swp);
  harness::click(single, 10, swp.cy - 4);
  EXPECT_EQ(send(single, LM_QUERYSELECTION, sh(LIT_FIRST)), last_top);
  harness::double_click(single, 10, swp.cy - 4);
  // A double click can log other notifications as well, so LN_ENTER is looked for anywhere in the
  // log.
  std::vector<USHORT> notes = heard(10);
  EXPECT_NE(std::find(notes.begin(), notes.end(), LN_ENTER), notes.end());
}

}  // namespace
}  // namespace zvx
