// The list box, the multi-line entry field and the combination box driven
// by messages, keys and the mouse against a recording owner: each call's
// result and the notifications it caused.
#include "platform/pm/core/core.h"
#include "platform/pmharness.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zvx {
namespace {

// One log serves the list box, entry field and combination box tests below. Each fixture's SetUp
// empties it after loading its form, so nothing carries over from one test to the next.
std::vector<std::pair<USHORT, USHORT>> g_heard;  // (id, notification)

// Owner procedure for all three forms. It keeps the sender's id and the notification code, the two
// halves of mp1, then lets WinDefDlgProc handle the message as usual.
MRESULT recording_owner(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg == WM_CONTROL) g_heard.push_back({SHORT1FROMMP(mp1), SHORT2FROMMP(mp1)});
  return WinDefDlgProc(hwnd, msg, mp1, mp2);
}

// The notifications heard from `id` since the last call, as codes.
std::vector<USHORT> heard(USHORT id) {
  std::vector<USHORT> codes;
  for (auto [i, code] : g_heard)
    if (i == id) codes.push_back(code);
  // Entries of other ids are thrown away too, so each call starts a fresh period for every control
  // at once.
  g_heard.clear();
  return codes;
}

// List 10 takes a single selection and list 11 several. The button gives the focus somewhere else
// to go in the focus test.
const char* kForm = R"(DIALOG 1 "Lists" 0 0 220 160 WS_VISIBLE {
  LISTBOX 10 "" 4 60 80 40
  LISTBOX 11 "" 90 60 80 40 LS_MULTIPLESEL
  PUSHBUTTON 12 "b" 4 4 40 14
})";

class ListBoxTest : public ::testing::Test {
protected:
  void SetUp() override {
    g_heard.clear();
    dlg = harness::load(kForm, recording_owner);
    // A fatal failure here makes GoogleTest skip the test body, so no test sends messages to
    // windows that were not created.
    ASSERT_NE(dlg, 0u);
    single = WinWindowFromID(dlg, 10);
    multi = WinWindowFromID(dlg, 11);
    // Pump first, then clear: queued start-up messages may reach the owner during the pump and
    // would otherwise be counted as the test's own notifications.
    harness::pump();
    g_heard.clear();
  }
  void TearDown() override { WinDestroyWindow(dlg); }
  static SHORT send(HWND list, ULONG msg, MPARAM mp1, MPARAM mp2 = nullptr) {
    // Narrowing to a signed 16-bit value lets results be compared directly with negative codes
    // such as LIT_NONE; 0xFFFF becomes -1.
    return SHORT(SHORT1FROMMR(WinSendMsg(list, msg, mp1, mp2)));
  }
  static std::string text(HWND list, SHORT index) {
    // Preset so that a query which writes nothing reads as "?" rather than as stray bytes.
    char buffer[64] = "?";
    send(list, LM_QUERYITEMTEXT, MPFROM2SHORT(USHORT(index), sizeof buffer), buffer);
    return buffer;
  }
  static std::vector<SHORT> selected(HWND list) {
    std::vector<SHORT> out;
    // Each reply is the starting point of the next query, and LIT_NONE ends the loop. For {0, 3}
    // the list is asked from LIT_FIRST, from 0 and from 3.
    for (SHORT i = send(list, LM_QUERYSELECTION, MPFROMSHORT(USHORT(LIT_FIRST))); i != LIT_NONE;
         i = send(list, LM_QUERYSELECTION, MPFROMSHORT(USHORT(i))))
      out.push_back(i);
    return out;
  }
  void fill(HWND list, std::initializer_list<const char*> items) {
    for (const char* item : items) send(list, LM_INSERTITEM, MPFROMSHORT(USHORT(LIT_END)), MPFROMP(item));
  }
  // Declared in the fixture so that it spans SetUp, the test body and TearDown; the form is loaded
  // and destroyed while it is alive.
  harness::Session session;
  HWND dlg = 0, single = 0, multi = 0;
};

// Packs an index or a LIT_ code into the low word; the USHORT cast stops a negative code from
// filling the high word.
MPARAM sh(SHORT v) { return MPFROMSHORT(USHORT(v)); }

// Each row works on the list the previous rows left, so inserting or moving one shifts the results
// after it. After the four inserts the list is apple, fig, pear, plum. Selecting 2 notifies once,
// repeating it is silent though it still returns 1, and selecting 0 moves the selection with a
// single LN_SELECT. The searches expect "PE" to match pear as a prefix without regard to case,
// "pe" to fail as a whole text, and "Fig" to fail when case counts.
TEST_F(ListBoxTest, Messages) {
  struct Case {
    const char* what;
    ULONG msg;
    MPARAM mp1, mp2;
    SHORT result;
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
    // heard() empties the log, so what is compared here belongs to this step alone.
    EXPECT_EQ(heard(10), c.notes) << c.what;
    // Checked at this step because the following row deletes apple and moves the others down.
    if (c.msg == LM_SETITEMTEXT) {
      EXPECT_EQ(text(single, 0), "apple");
      EXPECT_EQ(text(single, 1), "date");
      EXPECT_EQ(text(single, 2), "pear");
      EXPECT_EQ(text(single, 3), "plum");
    }
  }
}

// UTF-8 text must be cut between characters. Of "h", C3 A9, "llo", a 3-byte buffer could take "h"
// and C3 before the terminator, but half a character is not allowed, so one byte is copied and
// counted. With no room at all the result is 0.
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
  // One LN_SELECT per program change: two items selected, one deselected. Reading the selection
  // through selected() adds none.
  EXPECT_EQ(heard(11), (std::vector<USHORT>{LN_SELECT, LN_SELECT, LN_SELECT}));
  // A click toggles one item; Space toggles the cursor's.
  SWP swp;
  // The height is needed because y grows upwards from the bottom edge; the first row is found by
  // measuring down from cy.
  WinQueryWindowPos(multi, &swp);
  harness::click(multi, 10, swp.cy - 4);  // inside the first row
  EXPECT_EQ(selected(multi), (std::vector<SHORT>{0, 3}));
  // Starts from the clicked item 0: Down takes the cursor to 1 and leaves {0, 3} selected, so the
  // toggle by Space gives {0, 1, 3}.
  harness::key(multi, VK_DOWN);
  harness::key(multi, VK_SPACE, ' ');
  EXPECT_EQ(selected(multi), (std::vector<SHORT>{0, 1, 3}));
}

TEST_F(ListBoxTest, KeysMouseAndScrolling) {
  for (int i = 0; i < 30; ++i) {
    std::string item = "item " + std::to_string(100 + i);
    send(single, LM_INSERTITEM, sh(LIT_END), MPFROMP(item.c_str()));
  }
  // The list already has the focus, so it must lose it before a gain can be seen; the expected
  // order is LN_KILLFOCUS, then LN_SETFOCUS.
  WinSetFocus(HWND_DESKTOP, WinWindowFromID(dlg, 12));
  WinSetFocus(HWND_DESKTOP, single);
  harness::pump();
  EXPECT_EQ(heard(10), (std::vector<USHORT>{LN_KILLFOCUS, LN_SETFOCUS}));
  struct Case {
    USHORT vk;
    char32_t ch;
    // Expected cursor index, or -1 where the result depends on the number of rows shown.
    SHORT cursor;
    bool scrolled;
  } keys[] = {
      {VK_DOWN, 0, 1, false},
      {VK_END, 0, 29, true},
      {VK_HOME, 0, 0, true},
      {VK_PAGEDOWN, 0, -1, false},  // a page: the rows shown
  };
  // The keys build on each other: 0 to 1 by Down, to 29 by End, back to 0 by Home, then a page on
  // from 0. Down must not scroll since item 1 is already in view.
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
    // Not checked for page-down, whose scrolled value is therefore unused.
    if (k.cursor >= 0) {
      EXPECT_EQ(scrolled, k.scrolled) << k.vk;
    }
  }
  // Text "item 100" to "item 129" all matches "i", so the exact target is left open and just a
  // return to item 0 would fail.
  harness::key(single, 0, 'i');
  EXPECT_GT(send(single, LM_QUERYSELECTION, sh(LIT_CURSOR)), 0);
  harness::key(single, VK_ENTER, '\r');
  // The log also holds what the typed "i" caused, hence the look at the last entry.
  EXPECT_EQ(heard(10).back(), LN_ENTER);
  // The program scrolls; a click picks the item under the pointer.
  send(single, LM_SETTOPINDEX, sh(5));
  EXPECT_EQ(send(single, LM_QUERYTOPINDEX, nullptr), 5);
  // Scrolling by the program is reported like scrolling by key, and once; the queries in between
  // are silent.
  EXPECT_EQ(heard(10), (std::vector<USHORT>{LN_SCROLL}));
  send(single, LM_SETTOPINDEX, sh(500));  // clamped: the last page
  SHORT last_top = send(single, LM_QUERYTOPINDEX, nullptr);
  // The clamped index depends on how many rows fit, so the test asks that it moved past 5 and
  // stayed a valid index below 30.
  EXPECT_GT(last_top, 5);
  EXPECT_LT(last_top, 30);
  SWP swp;
  WinQueryWindowPos(single, &swp);
  harness::click(single, 10, swp.cy - 4);
  // The top row now shows item last_top, so a click there proves that the pointer position is
  // offset by the scroll position.
  EXPECT_EQ(send(single, LM_QUERYSELECTION, sh(LIT_FIRST)), last_top);
  harness::double_click(single, 10, swp.cy - 4);
  std::vector<USHORT> notes = heard(10);
  EXPECT_NE(std::find(notes.begin(), notes.end(), LN_ENTER), notes.end());
}

}  // namespace
}  // namespace zvx

namespace zvx {
namespace {

// The entry field under test has no wrap style, so it starts with one shown line per text line;
// the wrap tests switch that on by message.
const char* kMleForm = R"(DIALOG 1 "Text" 0 0 220 160 WS_VISIBLE {
  MLE 20 "" 4 60 120 60 MLS_BORDER | MLS_VSCROLL
  ENTRYFIELD 21 "" 130 60 60 12
})";

class MleTest : public ::testing::Test {
protected:
  void SetUp() override {
    dlg = harness::load(kMleForm, recording_owner);
    ASSERT_NE(dlg, 0u);
    mle = WinWindowFromID(dlg, 20);
    harness::pump();
    g_heard.clear();
  }
  void TearDown() override { WinDestroyWindow(dlg); }
  // Keeps all 32 bits, unlike the list box helper, since results include text offsets and colours;
  // a failure of -1 stays negative.
  LONG send(ULONG msg, MPARAM mp1 = nullptr, MPARAM mp2 = nullptr) {
    return LONG(LONGFROMMR(WinSendMsg(mle, msg, mp1, mp2)));
  }
  std::string text() { return WinQueryWindowString(mle); }
  harness::Session session;
  HWND dlg = 0, mle = 0;
};

// The ULONG cast carries a negative value such as the "no limit" -1 over as its bit pattern.
MPARAM l(LONG v) { return MPFROMLONG(ULONG(v)); }

TEST_F(MleTest, Messages) {
  WinSetWindowText(mle, "one\ntwo\nthree");
  // Setting the window text counts as a change; reading the log here also leaves it empty for the
  // first row.
  EXPECT_EQ(heard(20), (std::vector<USHORT>{MLN_CHANGE}));
  struct Case {
    const char* what;
    ULONG msg;
    MPARAM mp1, mp2;
    LONG result;
    const char* text;  // afterwards, or null: unchanged
    std::vector<USHORT> notes;
  } cases[] = {
      {"lines", MLM_QUERYLINECOUNT, nullptr, nullptr, 3, nullptr, {}},
      {"start of line 2", MLM_CHARFROMLINE, l(2), nullptr, 8, nullptr, {}},
      {"no line 9", MLM_CHARFROMLINE, l(9), nullptr, -1, nullptr, {}},
      {"line of offset 5", MLM_LINEFROMCHAR, l(5), nullptr, 1, nullptr, {}},
      {"length of its line", MLM_QUERYLINELENGTH, l(5), nullptr, 3, nullptr, {}},
      {"length", MLM_QUERYTEXTLENGTH, nullptr, nullptr, 13, nullptr, {}},
      {"select 'two'", MLM_SETSEL, l(4), l(7), 1, nullptr, {}},
      {"anchor", MLM_QUERYSEL, l(MLFQS_ANCHORSEL), nullptr, 4, nullptr, {}},
      {"cursor", MLM_QUERYSEL, l(MLFQS_CURSORSEL), nullptr, 7, nullptr, {}},
      {"insert over it", MLM_INSERT, MPFROMP("2"), nullptr, 1, "one\n2\nthree", {MLN_CHANGE}},
      {"delete", MLM_DELETE, l(0), l(4), 4, "2\nthree", {MLN_CHANGE}},
      {"delete past the end", MLM_DELETE, l(5), l(99), 2, "2\nthr", {MLN_CHANGE}},
      {"changed", MLM_QUERYCHANGED, nullptr, nullptr, 1, nullptr, {}},
      {"clear changed: was set", MLM_SETCHANGED, l(0), nullptr, 1, nullptr, {}},
      {"limit 6", MLM_SETTEXTLIMIT, l(6), nullptr, 1, nullptr, {}},
      {"limit", MLM_QUERYTEXTLIMIT, nullptr, nullptr, 6, nullptr, {}},
      {"insert over the limit: cut", MLM_INSERT, MPFROMP("xyz"), nullptr, 1, "2\nthrx", {MLN_OVERFLOW, MLN_CHANGE}},
      {"no limit", MLM_SETTEXTLIMIT, l(-1), nullptr, 1, nullptr, {}},
      {"read-only: was not", MLM_SETREADONLY, l(1), nullptr, 0, nullptr, {}},
      {"the program still writes", MLM_INSERT, MPFROMP("!"), nullptr, 1, "2\nthrx!", {MLN_CHANGE}},
      {"read-only clear", MLM_CLEAR, nullptr, nullptr, 0, nullptr, {}},
      {"writable again", MLM_SETREADONLY, l(0), nullptr, 1, nullptr, {}},
      {"wrap", MLM_SETWRAP, l(1), nullptr, 1, nullptr, {}},
      {"wrap on", MLM_QUERYWRAP, nullptr, nullptr, 1, nullptr, {}},
      {"tab stop", MLM_SETTABSTOP, l(40), nullptr, 1, nullptr, {}},
      {"tab stop back", MLM_QUERYTABSTOP, nullptr, nullptr, 40, nullptr, {}},
      {"bad tab stop", MLM_SETTABSTOP, l(0), nullptr, 0, nullptr, {}},
      {"text colour", MLM_SETTEXTCOLOR, l(0x123456), nullptr, 1, nullptr, {}},
      {"text colour back", MLM_QUERYTEXTCOLOR, nullptr, nullptr, 0x123456, nullptr, {}},
  };
  for (const Case& c : cases) {
    // Taken before the message is sent, so that a row with a null text can prove the message left
    // the contents alone.
    std::string before = text();
    EXPECT_EQ(send(c.msg, c.mp1, c.mp2), c.result) << c.what;
    EXPECT_EQ(text(), c.text ? c.text : before) << c.what;
    EXPECT_EQ(heard(20), c.notes) << c.what;
  }
}

// Forty words without a line end make one line until wrapping is on. The wrapped count depends on
// the width of the font, so it is just bounded from below.
TEST_F(MleTest, WordWrapAndScrolling) {
  std::string words;
  for (int i = 0; i < 40; ++i) words += "word" + std::to_string(i) + " ";
  WinSetWindowText(mle, words.c_str());
  EXPECT_EQ(send(MLM_QUERYLINECOUNT), 1);
  send(MLM_SETWRAP, l(1));
  LONG lines = send(MLM_QUERYLINECOUNT);
  EXPECT_GT(lines, 5);
  // Every shown line but the last ends after a space: words stay whole.
  for (LONG i = 1; i < lines; ++i) EXPECT_EQ(words[std::size_t(send(MLM_CHARFROMLINE, l(i))) - 1], ' ') << i;
  // Discards what setting the text and switching the wrap reported, so that the next check sees
  // the scroll alone.
  g_heard.clear();
  send(MLM_SETSEL, l(LONG(words.size())), l(LONG(words.size())));  // the cursor to the end scrolls
  // The first shown character is no longer offset 0, which proves that the view followed the
  // cursor to the end.
  EXPECT_GT(send(MLM_QUERYFIRSTCHAR), 0);
  EXPECT_EQ(heard(20), (std::vector<USHORT>{MLN_VSCROLL}));
  send(MLM_SETFIRSTCHAR, l(0));
  EXPECT_EQ(send(MLM_QUERYFIRSTCHAR), 0);
}

// The three spellings start at 0, 4 and 8. A case-sensitive search from 1 finds the one at 4,
// writes that offset back to iptStart and, with MLFSEARCH_SELECTMATCH, selects 4 to 7. From 5
// there is no further match and the search does not wrap, so it returns 0.
TEST_F(MleTest, SearchAndReplace) {
  WinSetWindowText(mle, "Cat cat CAT dog");
  MLE_SEARCHDATA s;
  s.pchFind = "cat";
  s.cchFind = 3;
  s.iptStart = 1;
  EXPECT_EQ(send(MLM_SEARCH, l(MLFSEARCH_CASESENSITIVE | MLFSEARCH_SELECTMATCH), &s), 1);
  EXPECT_EQ(s.iptStart, 4);
  EXPECT_EQ(send(MLM_QUERYSEL, l(MLFQS_MINSEL)), 4);
  EXPECT_EQ(send(MLM_QUERYSEL, l(MLFQS_MAXSEL)), 7);
  s.iptStart = 5;
  EXPECT_EQ(send(MLM_SEARCH, l(MLFSEARCH_CASESENSITIVE), &s), 0);
  s.pchReplace = "bird";
  s.cchReplace = 4;
  // Without the case flag all three spellings match. The ones at 0 and 4 are replaced although
  // iptStart was last set to 5, so a change of all is not limited to the text after it. The
  // replacement is one character longer, so later matches shift as earlier ones are replaced.
  EXPECT_EQ(send(MLM_SEARCH, l(MLFSEARCH_CHANGEALL), &s), 1);
  EXPECT_EQ(text(), "bird bird bird dog");
  // A search without its data structure must be refused with 0.
  EXPECT_EQ(send(MLM_SEARCH, l(0), nullptr), 0);
}

TEST_F(MleTest, KeysMouseAndClipboard) {
  WinSetFocus(HWND_DESKTOP, mle);
  harness::type(mle, "ab");
  harness::key(mle, VK_ENTER, '\r');
  harness::type(mle, "cd");
  EXPECT_EQ(text(), "ab\ncd");
  // The cursor stands at 5, column 2 of "cd"; Up keeps the column and lands at 2, the end of "ab".
  harness::key(mle, VK_UP);
  EXPECT_EQ(send(MLM_QUERYSEL, l(MLFQS_CURSORSEL)), 2);
  // Shift keeps the anchor at 2 while the cursor goes to 0, so the selection runs backwards; the
  // cut that follows must handle that order.
  harness::key(mle, VK_HOME, 0, KC_SHIFT);
  EXPECT_EQ(send(MLM_QUERYSEL, l(MLFQS_ANCHORSEL)), 2);
  EXPECT_EQ(send(MLM_QUERYSEL, l(MLFQS_CURSORSEL)), 0);
  harness::key(mle, 0, 'x', KC_CTRL);  // cut "ab"
  EXPECT_EQ(text(), "\ncd");
  // After the cut the cursor is at the start, so it has to go to the end for the paste to give
  // "\ncdab".
  harness::key(mle, VK_END, 0, KC_CTRL);
  harness::key(mle, 0, 'v', KC_CTRL);
  EXPECT_EQ(text(), "\ncdab");
  // The clipboard's other line ends become "\n"; text that is not UTF-8 is refused.
  pm::clipboard_set("x\r\ny\rz");
  // Both "\r\n" and a lone "\r" turn into one "\n", so five characters are added: x, newline, y,
  // newline, z.
  send(MLM_PASTE);
  EXPECT_EQ(text(), "\ncdabx\ny\nz");
  // The byte FF never occurs in UTF-8, so the paste must return 0.
  pm::clipboard_set("\xFF");
  EXPECT_EQ(send(MLM_PASTE), 0);
  // Read-only: typing and cutting do nothing, copying works.
  send(MLM_SETREADONLY, l(1));
  // Selects "cd". Typing or Backspace would replace or remove a selection in a writable field,
  // which makes the unchanged text below a real check; the copy returns its length, 2.
  send(MLM_SETSEL, l(1), l(3));
  harness::type(mle, "q");
  harness::key(mle, VK_BACKSPACE);
  EXPECT_EQ(send(MLM_CUT), 0);
  EXPECT_EQ(send(MLM_COPY), 2);
  EXPECT_EQ(text(), "\ncdabx\ny\nz");
  // A click puts the cursor under the pointer: the start of the first line.
  SWP swp;
  WinQueryWindowPos(mle, &swp);
  // The first line is empty, so a click in it can only mean offset 0, however far right the
  // pointer is.
  harness::click(mle, 4, swp.cy - 5);
  EXPECT_EQ(send(MLM_QUERYSEL, l(MLFQS_CURSORSEL)), 0);
  // Tab moves on with MLS_IGNORETAB only; here it is text.
  send(MLM_SETREADONLY, l(0));
  // Read-only was lifted just before, and the click left the cursor at 0, so the tab goes in front
  // of the first line end.
  harness::key(mle, VK_TAB, '\t');
  EXPECT_EQ(text(), "\t\ncdabx\ny\nz");
}

}  // namespace
}  // namespace zvx

namespace zvx {
namespace {

// Box 30 opens and closes its list, while 31 has the simple style, whose list shows without being
// opened.
const char* kComboForm = R"(DIALOG 1 "Combo" 0 0 220 160 WS_VISIBLE {
  COMBOBOX 30 "" 4 40 90 80 CBS_DROPDOWN
  COMBOBOX 31 "" 100 40 90 80 CBS_SIMPLE
  PUSHBUTTON 32 "b" 4 4 40 14
})";

class ComboBoxTest : public ::testing::Test {
protected:
  void SetUp() override {
    dlg = harness::load(kComboForm, recording_owner);
    ASSERT_NE(dlg, 0u);
    drop = WinWindowFromID(dlg, 30);
    // The items are sent to the combination box itself, not to its list, and get the indexes red
    // 0, green 1, blue 2.
    for (const char* item : {"red", "green", "blue"})
      WinSendMsg(drop, LM_INSERTITEM, MPFROMSHORT(USHORT(LIT_END)), MPFROMP(item));
    harness::pump();
    g_heard.clear();
  }
  void TearDown() override { WinDestroyWindow(dlg); }
  LONG send(ULONG msg, MPARAM mp1 = nullptr, MPARAM mp2 = nullptr) {
    // Takes the low word as signed before widening, because the combination box answers list
    // messages with 16-bit results.
    return LONG(SHORT(SHORT1FROMMR(WinSendMsg(drop, msg, mp1, mp2))));
  }
  harness::Session session;
  HWND dlg = 0, drop = 0;
};

// The rows share one box and run in order. Opening reports CBN_SHOWLIST, but opening again and
// closing are silent though both return 1. Choosing green changes the field first, so CBN_EFCHANGE
// precedes CBN_LBSELECT. Selecting 0 to 3 marks "gre", and clearing it leaves "en", which the last
// rows still expect.
TEST_F(ComboBoxTest, Messages) {
  struct Case {
    const char* what;
    ULONG msg;
    MPARAM mp1, mp2;
    LONG result;
    // Compared after every row, so an unchanged text is written out again rather than left null.
    const char* text;
    std::vector<USHORT> notes;
  } cases[] = {
      {"items", LM_QUERYITEMCOUNT, nullptr, nullptr, 3, "", {}},
      {"closed", CBM_ISLISTSHOWING, nullptr, nullptr, 0, "", {}},
      {"open", CBM_SHOWLIST, MPFROMLONG(1), nullptr, 1, "", {CBN_SHOWLIST}},
      {"open again", CBM_SHOWLIST, MPFROMLONG(1), nullptr, 1, "", {}},
      {"showing", CBM_ISLISTSHOWING, nullptr, nullptr, 1, "", {}},
      {"choose green: its text", LM_SELECTITEM, MPFROMSHORT(1), MPFROMLONG(1), 1, "green",
       {CBN_EFCHANGE, CBN_LBSELECT}},
      {"select the text", EM_SETSEL, MPFROM2SHORT(0, 3), nullptr, 1, "green", {}},
      {"clear it", EM_CLEAR, nullptr, nullptr, 1, "en", {CBN_EFCHANGE}},
      {"close", CBM_SHOWLIST, MPFROMLONG(0), nullptr, 1, "en", {}},
      {"highlight", CBM_HILITE, MPFROMLONG(1), nullptr, 1, "en", {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(send(c.msg, c.mp1, c.mp2), c.result) << c.what;
    EXPECT_EQ(WinQueryWindowString(drop), c.text) << c.what;
    EXPECT_EQ(heard(30), c.notes) << c.what;
  }
  // Text set on the box must reach its inner entry field, which is asked directly here.
  WinSetWindowText(drop, "typed");
  EXPECT_EQ(WinQueryWindowString(WinWindowFromID(drop, CBID_EDIT)), "typed");
  // Sent without the helper, which addresses the drop-down box 30.
  EXPECT_EQ(LONGFROMMR(WinSendMsg(WinWindowFromID(dlg, 31), CBM_ISLISTSHOWING, nullptr, nullptr)), 1u);
}

TEST_F(ComboBoxTest, KeysAndMouse) {
  HWND list = WinWindowFromID(drop, CBID_LIST);
  SWP swp;
  WinQueryWindowPos(drop, &swp);
  // The button sits at the top right, and y counts from the bottom, hence both distances are taken
  // from the far edges.
  harness::click(drop, swp.cx - 3, swp.cy - 3);  // the drop button
  EXPECT_TRUE(WinIsWindowVisible(list));
  EXPECT_EQ(heard(30).back(), CBN_SHOWLIST);
  // The same click on an open list closes it again, so the keyboard part starts with the list
  // closed.
  harness::click(drop, swp.cx - 3, swp.cy - 3);
  EXPECT_FALSE(WinIsWindowVisible(list));
  // In the field: Down chooses the next item, Alt+Down opens, Enter closes.
  WinSetFocus(HWND_DESKTOP, drop);
  // Nothing is chosen yet: the first Down takes red and the second green.
  harness::key(drop, VK_DOWN);
  harness::key(drop, VK_DOWN);
  EXPECT_EQ(WinQueryWindowString(drop), "green");
  // With Alt the key opens the list and leaves the choice on green, which is why the single Up
  // that follows ends on red.
  harness::key(drop, VK_DOWN, 0, KC_ALT);
  EXPECT_TRUE(WinIsWindowVisible(list));
  harness::key(drop, VK_UP);
  harness::key(drop, VK_ENTER, '\r');
  EXPECT_FALSE(WinIsWindowVisible(list));
  EXPECT_EQ(WinQueryWindowString(drop), "red");
  std::vector<USHORT> notes = heard(30);
  // The log holds everything since the first click's check, so just its last entry is tied to
  // Enter.
  EXPECT_EQ(notes.back(), CBN_ENTER);
  // Typing edits the field.
  harness::key(drop, VK_END);
  harness::type(drop, "!");
  EXPECT_EQ(WinQueryWindowString(drop), "red!");
  // A click on an item of the open list chooses it and, doubled, closes.
  harness::key(drop, VK_F4);
  SWP lp;
  WinQueryWindowPos(list, &lp);
  harness::double_click(list, 10, lp.cy - 5);
  EXPECT_EQ(WinQueryWindowString(drop), "red");
  EXPECT_FALSE(WinIsWindowVisible(list));
}

}  // namespace
}  // namespace zvx
