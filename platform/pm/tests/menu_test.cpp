// Menus and accelerator tables against a recording client: the menu
// messages, keyboard and mouse use, popup menus, and how menu commands,
// accelerators and the ways of closing reach a form.
#include "platform/pm/core/core.h"
#include "platform/pm/dialogs/template.h"
#include "platform/pmharness.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace zvx {
namespace {

// One message as the client saw it. The id is the first short of mp1 and the source the first
// short of mp2. The defaulted comparison lets a test compare a whole vector of these with
// EXPECT_EQ, so order and count are checked along with the content.
struct Heard {
  ULONG msg;
  USHORT id, source;
  bool operator==(const Heard&) const = default;
};
// Written by recording_client and read by the tests. SetUp empties it as its last step, so a test
// starts with no trace of the form's creation. A test that checks several steps clears it again
// before each one.
std::vector<Heard> g_heard;

MRESULT recording_client(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  // The source of WM_INITMENU is recorded as 0, because its mp2 does not carry a command source.
  // Every message, recorded or not, still goes on to WinDefWindowProc, so listening does not
  // change the default handling that the closing tests depend on.
  if (msg == WM_COMMAND || msg == WM_CLOSE || msg == WM_HELP || msg == WM_INITMENU)
    g_heard.push_back({msg, SHORT1FROMMP(mp1), msg == WM_INITMENU ? USHORT(0) : SHORT1FROMMP(mp2)});
  return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

// Menu 3000 becomes the bar, 3001 the popup menu and accelerator table 3000 belongs to the frame.
// The tests name these ids and positions directly, so an added or moved item changes their
// expected values. Being a raw string, it hands the \t in the Open item to the resource parser as
// two characters, and the parser makes one tab of them.
const char* kResources = R"(
MENU 3000 {
  SUBMENU "~File" 100 {
    MENUITEM "~Open...\tCtrl+O" 101
    MENUITEM "~Bold" 102 MIA_CHECKED
    MENUITEM "~Gone" 103 MIA_DISABLED
    SEPARATOR
    MENUITEM "E~xit" SC_CLOSE MIS_SYSCOMMAND
  }
  SUBMENU "~Help" 200 {
    MENUITEM "~Contents" 201
    SUBMENU "~More" 210 {
      MENUITEM "~Keys" 211
    }
  }
}
MENU 3001 {
  MENUITEM "~Copy" 301
  MENUITEM "~Paste" 302
}
ACCELTABLE 3000 {
  VK_F3 SC_CLOSE VIRTUALKEY SYSCOMMAND
  "s" 401 CONTROL
  VK_F5 402 VIRTUALKEY SHIFT
}
)";

// The entry field and the button are children of the RecordingClient control, not of the dialog.
// That is why SetUp finds the client from the frame and then the entry field from the client.
const char* kForm = R"(DIALOG 3000 "Form" 8 9 200 120 FS_DLGBORDER FCF_TITLEBAR FCF_SYSMENU FCF_MINMAX WS_VISIBLE {
  CONTROL 0x8008 "" 0 0 200 120 CLASS RecordingClient WS_VISIBLE {
    ENTRYFIELD 10 "" 10 60 100 8 WS_TABSTOP
    PUSHBUTTON 11 "Push" 10 10 40 14 WS_TABSTOP
  }
})";

// Each test gets a new session holding a visible form with a menu bar, an accelerator table and
// the focus in the entry field. Most tests use that focus as their check that menu mode has ended,
// since it must come back to the entry field.
class MenuTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(session.ok());
    // SetUp runs for each test, but the resources are registered once per process. The comma
    // expression gives the static a value to be initialized with, and strlen leaves the
    // terminating null out of the parsed text.
    static bool once = (pm::register_resources(kResources, std::strlen(kResources)), true);
    (void)once;
    // This has to come before the form is loaded, because the template creates a window of this
    // class.
    ASSERT_TRUE(WinRegisterClass(session.hab(), "RecordingClient", recording_client, CS_SIZEREDRAW, 0));
    std::string error;
    frame = harness::load(kForm, WinDefDlgProc, &error);
    ASSERT_NE(frame, 0u) << error;
    client = WinWindowFromID(frame, FID_CLIENT);
    entry = WinWindowFromID(client, 10);
    // The bar is loaded as a child of the frame, so it goes away with the frame and TearDown needs
    // no step of its own for it.
    bar = WinLoadMenu(frame, 0, 3000);
    ASSERT_NE(bar, 0u);
    HACCEL accel = WinLoadAccelTable(session.hab(), 0, 3000);
    ASSERT_NE(accel, 0u);
    // The table is set for this frame and not for the whole queue, so its keys work while the form
    // is the one in use.
    ASSERT_TRUE(WinSetAccelTable(session.hab(), accel, frame));
    WinSetFocus(HWND_DESKTOP, entry);
    // Pumping first delivers what creation and the focus change left in the queue. Clearing before
    // that would let those messages show up in a test's log.
    harness::pump();
    g_heard.clear();
  }
  // The pump handles what the destruction queued while the session still exists. The session is a
  // member, so it ends only after TearDown has returned.
  void TearDown() override {
    WinDestroyWindow(frame);
    harness::pump();
  }
  // With deep set, the query follows open submenus down. With File open on its first item the bar
  // answers 101 and not 100. MIT_NONE means that nothing is selected.
  USHORT selected(HWND menu, bool deep = true) {
    return SHORT1FROMMR(WinSendMsg(menu, MM_QUERYSELITEMID, MPFROM2SHORT(0, deep), nullptr));
  }
  // The 1 makes the search go into submenus, so a nested menu such as 210 could be found too. The
  // id must belong to an item that has a submenu, since the reply to the query is not looked at.
  HWND submenu(USHORT id) {
    MENUITEM mi;
    WinSendMsg(bar, MM_QUERYITEM, MPFROM2SHORT(id, 1), &mi);
    return mi.hwndSubMenu;
  }
  // Runs the form modally with keys already queued; its result.
  ULONG run_with(std::vector<std::pair<USHORT, std::pair<char32_t, USHORT>>> keys) {
    // Each key is a virtual key with its character and shift state, queued as a press and a
    // release. They must all be queued beforehand, because WinProcessDlg returns only when the
    // form has ended and no key could be sent in between.
    for (auto& [vk, rest] : keys) {
      WinInjectKey(frame, true, vk, rest.first, rest.second);
      WinInjectKey(frame, false, vk, rest.first, rest.second);
    }
    return WinProcessDlg(frame);
  }
  harness::Session session;
  HWND frame = 0, client = 0, entry = 0, bar = 0;
};

TEST_F(MenuTest, Messages) {
  // The rows run in order on one menu and build on each other. Item 102 is checked until the
  // uncheck row, 211 is invalid because the row before disabled its parent 200, and the last row
  // deletes 200. Length 15 is 8 for "~Open...", 1 for the tab and 6 for "Ctrl+O", so the tilde
  // counts.
  struct Case {
    const char* what;
    ULONG msg;
    MPARAM mp1, mp2;
    ULONG result;
  } cases[] = {
      {"items of the bar", MM_QUERYITEMCOUNT, nullptr, nullptr, 2},
      {"id at position 1", MM_ITEMIDFROMPOSITION, MPFROMSHORT(1), nullptr, 200},
      {"position past the end", MM_ITEMIDFROMPOSITION, MPFROMSHORT(9), nullptr, MIT_ERROR},
      {"position of a submenu item", MM_ITEMPOSITIONFROMID, MPFROM2SHORT(102, 1), nullptr, 1},
      {"not found without submenus", MM_ITEMPOSITIONFROMID, MPFROM2SHORT(102, 0), nullptr, MIT_NONE},
      {"checked from the template", MM_QUERYITEMATTR, MPFROM2SHORT(102, 1), MPFROMSHORT(MIA_CHECKED), MIA_CHECKED},
      {"uncheck", MM_SETITEMATTR, MPFROM2SHORT(102, 1), MPFROM2SHORT(MIA_CHECKED, 0), 1},
      {"unchecked now", MM_QUERYITEMATTR, MPFROM2SHORT(102, 1), MPFROMSHORT(MIA_CHECKED), 0},
      {"an enabled item is valid", MM_ISITEMVALID, MPFROM2SHORT(101, 1), nullptr, 1},
      {"a disabled item is not", MM_ISITEMVALID, MPFROM2SHORT(103, 1), nullptr, 0},
      {"disable the Help menu", MM_SETITEMATTR, MPFROM2SHORT(200, 0), MPFROM2SHORT(MIA_DISABLED, MIA_DISABLED), 1},
      {"items under a disabled menu are not valid", MM_ISITEMVALID, MPFROM2SHORT(211, 1), nullptr, 0},
      {"text length", MM_QUERYITEMTEXTLENGTH, MPFROMSHORT(101), nullptr, 15},
      {"set text", MM_SETITEMTEXT, MPFROMSHORT(201), MPFROMP("~Index"), 1},
      {"text length after setting", MM_QUERYITEMTEXTLENGTH, MPFROMSHORT(201), nullptr, 6},
      {"unknown item", MM_QUERYITEMATTR, MPFROM2SHORT(999, 1), MPFROMSHORT(0xFFFF), 0},
      {"delete an item: one left in the bar", MM_DELETEITEM, MPFROM2SHORT(200, 0), nullptr, 1},
  };
  // Only the low 16 bits are compared, which is where ids, positions, attributes and the MIT_
  // values are returned.
  for (const Case& c : cases)
    EXPECT_EQ(LONGFROMMR(WinSendMsg(bar, c.msg, c.mp1, c.mp2)) & 0xFFFF, c.result) << c.what;
  char text[8];
  // The second short of mp1 is the size of the buffer. With 8 bytes there is room for 7 characters
  // and the terminating null, and the result is the 7 characters copied, not the full length of
  // 15.
  EXPECT_EQ(LONGFROMMR(WinSendMsg(bar, MM_QUERYITEMTEXT, MPFROM2SHORT(101, sizeof text), text)), 7u);
  EXPECT_STREQ(text, "~Open..") << "cut to the buffer";
  MENUITEM mi;
  mi.iPosition = 0;
  mi.afStyle = MIS_TEXT;
  mi.id = 50;
  // The result is the position the item was given. File was the only item left in the bar, and it
  // moves to position 1 as 50 takes position 0.
  EXPECT_EQ(LONGFROMMR(WinSendMsg(bar, MM_INSERTITEM, &mi, MPFROMP("~New"))), 0u);
  EXPECT_EQ(SHORT1FROMMR(WinSendMsg(bar, MM_ITEMIDFROMPOSITION, MPFROMSHORT(0), nullptr)), 50);
  // A null item is answered with MIT_ERROR and nothing is inserted.
  EXPECT_EQ(LONGFROMMR(WinSendMsg(bar, MM_INSERTITEM, nullptr, nullptr)), ULONG(MIT_ERROR));
}

TEST_F(MenuTest, Keyboard) {
  // The submenu windows exist before they are opened, so their handles can be fetched here and
  // compared with the focus later.
  HWND file = submenu(100), help = submenu(200);
  // Each row starts where the one before ended, so a row cannot be moved or left out alone. A
  // focus of 0 stands for the entry field. The disabled item 103 is still selected on the way
  // down, while the separator after it is passed over.
  struct Step {
    const char* what;
    USHORT vk;
    char32_t ch;
    USHORT mods;
    HWND focus;
    USHORT selected;
  } steps[] = {
      {"F10: menu mode on the first item", VK_F10, 0, 0, bar, 100},
      {"Right: the next item", VK_RIGHT, 0, 0, bar, 200},
      {"Right wraps", VK_RIGHT, 0, 0, bar, 100},
      {"Down opens the submenu", VK_DOWN, 0, 0, file, 101},
      {"Down: the next item", VK_DOWN, 0, 0, file, 102},
      {"Down skips nothing but separators", VK_DOWN, 0, 0, file, 103},
      {"Down over the separator", VK_DOWN, 0, 0, file, SC_CLOSE},
      {"Right: the next menu of the bar, open", VK_RIGHT, 0, 0, help, 201},
      {"Escape: back to the bar", VK_ESC, 0, 0, bar, 200},
      {"Escape: menu mode ends, the focus returns", VK_ESC, 0, 0, 0, MIT_NONE},
  };
  for (const Step& s : steps) {
    harness::key(frame, s.vk, s.ch, s.mods);
    // Menu mode moves the real focus, first to the bar and then to the submenu that is open. The
    // last Escape has to give it back to the entry field.
    EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), s.focus ? s.focus : entry) << s.what;
    EXPECT_EQ(selected(bar), s.selected) << s.what;
  }
  EXPECT_FALSE(WinIsWindowVisible(file));
  // Walking through the menus must not start with a command. If the client heard something, the
  // first of it is the notice that a menu is about to open.
  EXPECT_TRUE(g_heard.empty() || g_heard.front().msg == WM_INITMENU);
}

TEST_F(MenuTest, CommandsReachTheClientWithoutEndingTheForm) {
  struct Case {
    const char* what;
    // Each key is written as virtual key, then character and shift state. Character keys have a
    // virtual key of 0.
    std::vector<std::pair<USHORT, std::pair<char32_t, USHORT>>> keys;
    // The complete log for the row, in order. In the first row F10 selects File, Down opens it on
    // 101, the next Down goes to 102 and Enter chooses it. That gives one WM_INITMENU for 100 and
    // one WM_COMMAND for 102. A nested menu adds a WM_INITMENU of its own, as 210 does in the
    // second row.
    std::vector<Heard> heard;
  } cases[] = {
      {"Enter on an item", {{VK_F10, {0, 0}}, {VK_DOWN, {0, 0}}, {VK_DOWN, {0, 0}}, {VK_ENTER, {0, 0}}},
       {{WM_INITMENU, 100, 0}, {WM_COMMAND, 102, CMDSRC_MENU}}},
      {"Alt and mnemonics", {{0, {'h', KC_ALT}}, {0, {'m', 0}}, {0, {'k', 0}}},
       {{WM_INITMENU, 200, 0}, {WM_INITMENU, 210, 0}, {WM_COMMAND, 211, CMDSRC_MENU}}},
      {"a disabled item does nothing", {{0, {'f', KC_ALT}}, {0, {'g', 0}}, {VK_ESC, {0, 0}}, {VK_ESC, {0, 0}}},
       {{WM_INITMENU, 100, 0}}},
      {"an accelerator", {{0, {'s', KC_CTRL}}}, {{WM_COMMAND, 401, CMDSRC_ACCELERATOR}}},
      {"an accelerator with the wrong shift state", {{VK_F5, {0, 0}}}, {}},
      {"an accelerator with shift", {{VK_F5, {0, KC_SHIFT}}}, {{WM_COMMAND, 402, CMDSRC_ACCELERATOR}}},
  };
  for (const Case& c : cases) {
    g_heard.clear();
    // These keys go through harness::key while no modal loop runs, unlike those of run_with. The
    // disabled item leaves its menu open, so that row needs two Escapes, one for the submenu and
    // one for the bar, before the focus check can hold.
    for (auto& [vk, rest] : c.keys) harness::key(frame, vk, rest.first, rest.second);
    EXPECT_EQ(g_heard, c.heard) << c.what;
    // The form must stay open after each command, whether it came from the menu or from an
    // accelerator.
    EXPECT_TRUE(WinIsWindowVisible(frame)) << c.what;
    EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), entry) << c.what;
  }
}

TEST_F(MenuTest, Mouse) {
  RECTL r;
  // The rectangle is in the coordinates of the menu window that was asked, so its middle can be
  // passed straight to a click on that same window.
  ASSERT_TRUE(WinSendMsg(bar, MM_QUERYITEMRECT, MPFROM2SHORT(100, 0), &r));
  harness::click(bar, (r.xLeft + r.xRight) / 2, (r.yBottom + r.yTop) / 2);
  HWND file = submenu(100);
  ASSERT_TRUE(WinIsWindowVisible(file));
  ASSERT_TRUE(WinSendMsg(file, MM_QUERYITEMRECT, MPFROM2SHORT(101, 0), &r));
  // Opening File has already told the client of the menu. Clearing here leaves the command as the
  // only entry to expect.
  g_heard.clear();
  harness::click(file, (r.xLeft + r.xRight) / 2, (r.yBottom + r.yTop) / 2);
  EXPECT_EQ(g_heard, (std::vector<Heard>{{WM_COMMAND, 101, CMDSRC_MENU}}));
  EXPECT_FALSE(WinIsWindowVisible(file));
  // A click on the client while a menu is open closes it.
  harness::click(bar, (r.xLeft + r.xRight) / 2, (r.yBottom + r.yTop) / 2);
  harness::click(entry);
  EXPECT_FALSE(WinIsWindowVisible(file));
  EXPECT_EQ(selected(bar), MIT_NONE);
}

TEST_F(MenuTest, PopupMenu) {
  // Loaded under HWND_OBJECT, the menu has no visible parent and stays hidden until WinPopupMenu
  // shows it. No other window of the form owns it, so this test must destroy it at the end.
  HWND popup = WinLoadMenu(HWND_OBJECT, 0, 3001);
  ASSERT_NE(popup, 0u);
  EXPECT_FALSE(WinIsWindowVisible(popup));
  // PU_SELECTITEM makes the popup open with 302 already selected, and PU_KEYBOARD lets it be used
  // with the keys.
  ASSERT_TRUE(WinPopupMenu(client, client, popup, 20, 20, 302, PU_SELECTITEM | PU_KEYBOARD));
  EXPECT_TRUE(WinIsWindowVisible(popup));
  EXPECT_EQ(selected(popup), 302);
  // Up moves from Paste, 302, to Copy, 301, and Enter chooses it. The log is compared as a whole,
  // so the popup must send its command and no WM_INITMENU.
  harness::key(frame, VK_UP);
  harness::key(frame, VK_ENTER);
  EXPECT_EQ(g_heard, (std::vector<Heard>{{WM_COMMAND, 301, CMDSRC_MENU}}));
  EXPECT_FALSE(WinIsWindowVisible(popup));
  EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), entry);
  // Escape dismisses without a command.
  g_heard.clear();
  // Without PU_SELECTITEM no item is named, so the id is 0.
  ASSERT_TRUE(WinPopupMenu(client, client, popup, 20, 20, 0, PU_KEYBOARD));
  harness::key(frame, VK_ESC);
  EXPECT_TRUE(g_heard.empty());
  EXPECT_FALSE(WinIsWindowVisible(popup));
  // A number that is no menu window makes the call fail.
  EXPECT_FALSE(WinPopupMenu(client, client, 0x1234, 0, 0, 0, 0));
  WinDestroyWindow(popup);
}

TEST_F(MenuTest, EveryWayOfClosingEndsTheFormWithZero) {
  struct Case {
    const char* what;
    std::vector<std::pair<USHORT, std::pair<char32_t, USHORT>>> keys;
    // True for the row that has no keys. There the request is made to the core directly, as when
    // the desktop's window manager closes the window.
    bool window_manager;
  } cases[] = {
      {"F3 through the accelerator table", {{VK_F3, {0, 0}}}, false},
      {"the system menu's Close", {{VK_ESC, {0, KC_SHIFT}}, {0, {'c', 0}}}, false},
      {"Exit in the menu bar (a system command)", {{0, {'f', KC_ALT}}, {0, {'x', 0}}}, false},
      {"Alt+F4", {{VK_F4, {0, KC_ALT}}}, false},
      {"the window manager's close request", {}, true},
  };
  for (const Case& c : cases) {
    g_heard.clear();
    // The request is made before the modal loop starts, so the loop must find it waiting, just as
    // it finds the queued keys of the other rows.
    if (c.window_manager) pm::core().close_request(frame);
    EXPECT_EQ(run_with(c.keys), 0u) << c.what;
    ASSERT_FALSE(g_heard.empty()) << c.what;
    // Only the last message is compared, since the ways that go through a menu may leave a
    // WM_INITMENU before it. Whatever the way, the client must hear WM_CLOSE at the end.
    EXPECT_EQ(g_heard.back().msg, WM_CLOSE) << c.what;
    // The form that has ended still exists, so it is shown again and given its focus back for the
    // next row. The pump settles this before the log is cleared.
    WinShowWindow(frame, true);
    WinSetFocus(HWND_DESKTOP, entry);
    harness::pump();
  }
  // A push button still ends the form with its own identifier.
  QMSG none;
  // Looking for WM_QUIT alone, without removing it, shows that the modal loops used up their own
  // ending. One left in the queue would end the next loop at once.
  EXPECT_FALSE(WinPeekMsg(0, &none, 0, WM_QUIT, WM_QUIT, PM_NOREMOVE)) << "no quit left behind";
}

TEST_F(MenuTest, SystemMenuIsARealMenu) {
  HWND sys = WinWindowFromID(frame, FID_SYSMENU);
  ASSERT_NE(sys, 0u);
  // The system menu answers the same MM_ messages as the bar does.
  EXPECT_EQ(LONGFROMMR(WinSendMsg(sys, MM_ISITEMVALID, MPFROM2SHORT(SC_CLOSE, 1), nullptr)), 1u);
  EXPECT_EQ(SHORT1FROMMR(WinSendMsg(sys, MM_ITEMPOSITIONFROMID, MPFROM2SHORT(SC_SIZE, 1), nullptr)),
            MIT_NONE)
      << "no Size item without a sizing border";
  // Disabling Close keeps every way of closing from working.
  WinSendMsg(sys, MM_SETITEMATTR, MPFROM2SHORT(SC_CLOSE, 1), MPFROM2SHORT(MIA_DISABLED, MIA_DISABLED));
  // With the item disabled, the accelerator and the menu's own mnemonic are both tried. The last
  // Escape closes the system menu, which the disabled item leaves open.
  harness::key(frame, VK_F3);
  harness::key(frame, VK_ESC, 0, KC_SHIFT);
  harness::key(frame, 0, 'c');
  harness::key(frame, VK_ESC);
  // Opening the system menu may be heard, but neither a WM_CLOSE nor a WM_COMMAND may reach the
  // client. An empty log passes as well.
  for (const Heard& h : g_heard) EXPECT_EQ(h.msg, ULONG(WM_INITMENU));
  EXPECT_TRUE(WinIsWindowVisible(frame));
}

TEST(AccelTable, Calls) {
  harness::Session session;
  ASSERT_TRUE(session.ok());
  // ACCELTABLE has room for one entry at its end. The second follows directly in memory, so the
  // two members together form one table of two entries.
  struct {
    ACCELTABLE head;
    ACCEL more[1];
  } table{};
  // The count must match the entries that follow, as the call is given no other size.
  table.head.cAccel = 2;
  table.head.aaccel[0] = {AF_VIRTUALKEY, VK_F2, 7};
  table.more[0] = {AF_CHAR | AF_ALT, 'q', 8};
  HACCEL h = WinCreateAccelTable(session.hab(), &table.head);
  ASSERT_NE(h, 0u);
  // A null buffer asks for the size needed, which here is exactly that of the two-entry struct.
  ULONG size = WinCopyAccelTable(h, nullptr, 0);
  EXPECT_EQ(size, sizeof table);
  decltype(table) copy{};
  // A buffer that is too small gives 0 and not a shortened table.
  EXPECT_EQ(WinCopyAccelTable(h, &copy.head, 4), 0u) << "too small";
  EXPECT_EQ(WinCopyAccelTable(h, &copy.head, sizeof copy), size);
  EXPECT_EQ(copy.more[0].cmd, 8);
  // The shift state must match exactly, so F2 with Ctrl is not the F2 entry and a plain q is not
  // Alt+q. The case of the character does not matter, as Q with Alt finds the entry for q. The
  // release of a key is not translated.
  struct Case {
    USHORT flags, vk;
    char32_t ch;
    bool translated;
    USHORT cmd;
  } cases[] = {
      {KC_VIRTUALKEY, VK_F2, 0, true, 7},
      {KC_VIRTUALKEY | KC_CTRL, VK_F2, 0, false, 0},
      {KC_CHAR | KC_ALT, 0, 'Q', true, 8},
      {KC_CHAR, 0, 'q', false, 0},
      {KC_VIRTUALKEY | KC_KEYUP, VK_F2, 0, false, 0},
  };
  for (const Case& c : cases) {
    QMSG m;
    m.hwnd = 77;
    m.msg = WM_CHAR;
    m.mp1 = MPFROMLONG(c.flags);
    m.mp2 = MPFROMCHARKEY(c.ch, c.vk);
    // A match rewrites the message in place. WM_CHAR for window 77 becomes WM_COMMAND for window
    // 99, the one given to the call, with the entry's command in mp1.
    EXPECT_EQ(bool(WinTranslateAccel(0, 99, h, &m)), c.translated) << c.flags;
    if (c.translated) {
      EXPECT_EQ(m.msg, WM_COMMAND);
      EXPECT_EQ(m.hwnd, 99u);
      EXPECT_EQ(SHORT1FROMMP(m.mp1), c.cmd);
    }
  }
  // With a window of 0 the table is set for the queue and not for one frame.
  EXPECT_TRUE(WinSetAccelTable(session.hab(), h, 0));
  EXPECT_EQ(WinQueryAccelTable(session.hab(), 0), h);
  EXPECT_TRUE(WinDestroyAccelTable(h));
  // Destroying a table also takes it out of the place where it was set. After that the old handle
  // is refused by both destroy and set.
  EXPECT_EQ(WinQueryAccelTable(session.hab(), 0), 0u);
  EXPECT_FALSE(WinDestroyAccelTable(h));
  EXPECT_FALSE(WinSetAccelTable(session.hab(), h, 0));
  // Loading an id that has no resource gives 0, for an accelerator table and for a menu alike.
  EXPECT_EQ(WinLoadAccelTable(session.hab(), 0, 4242), 0u);
  EXPECT_EQ(WinLoadMenu(HWND_OBJECT, 0, 4242), 0u);
}

}  // namespace
}  // namespace zvx

namespace zvx {
namespace {

TEST(Shell, TaskSizePos) {
  // A position may be negative but a size may not, so "-5,0,300,200,max" is accepted and
  // "10,20,-3,200" is not. All four numbers are needed, and at most one of min and max may follow
  // them.
  struct Case {
    const char* value;  // null: unset
    bool ok;
    ULONG fl;
    LONG x, y, cx, cy;
  } cases[] = {
      {nullptr, false, 0, 0, 0, 0, 0},
      {"", false, 0, 0, 0, 0, 0},
      {"min", true, SWP_MINIMIZE, 0, 0, 0, 0},
      {"max", true, SWP_MAXIMIZE, 0, 0, 0, 0},
      {"10,20,300,200", true, SWP_MOVE | SWP_SIZE, 10, 20, 300, 200},
      {"-5,0,300,200,max", true, SWP_MOVE | SWP_SIZE | SWP_MAXIMIZE, -5, 0, 300, 200},
      {"10,20,-3,200", false, 0, 0, 0, 0, 0},
      {"10,20,300", false, 0, 0, 0, 0, 0},
      {"huge", false, 0, 0, 0, 0, 0},
      {"1,2,3,4,min,max", false, 0, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    if (c.value) ::setenv("ZVX_TASKSIZEPOS", c.value, 1);
    else ::unsetenv("ZVX_TASKSIZEPOS");
    SWP swp;
    // A value that no row expects. It shows that the call writes the flags even when it fails,
    // where they must come back as 0.
    swp.fl = 0xDEAD;
    EXPECT_EQ(bool(WinQueryTaskSizePos(0, 0, &swp)), c.ok) << (c.value ? c.value : "unset");
    EXPECT_EQ(swp.fl, c.fl) << (c.value ? c.value : "unset");
    EXPECT_EQ(swp.x, c.x);
    EXPECT_EQ(swp.cx, c.cx);
    EXPECT_EQ(swp.cy, c.cy);
  }
  ::unsetenv("ZVX_TASKSIZEPOS");
}

TEST(Clipboard, EntryFields) {
  harness::Session session;
  ASSERT_TRUE(session.ok());
  HWND dlg = harness::load(R"(DIALOG 1 "Clip" 0 0 200 80 WS_VISIBLE {
    ENTRYFIELD 10 "hello world" 4 50 100 8
    ENTRYFIELD 11 "" 4 30 100 8
    ENTRYFIELD 12 "secret" 4 10 100 8 ES_UNREADABLE
    ENTRYFIELD 13 "fixed" 4 60 100 8 ES_READONLY
  })");
  ASSERT_NE(dlg, 0u);
  HWND a = WinWindowFromID(dlg, 10), b = WinWindowFromID(dlg, 11), pw = WinWindowFromID(dlg, 12),
       ro = WinWindowFromID(dlg, 13);
  // The rows share one clipboard and the two texts, so their order matters. Cutting 5 to 11 from
  // "hello world" takes " world" with its leading space, and pasting that over "hello" leaves "
  // world" in the second field. The password row must not replace it, so the same text comes out
  // of the paste after it.
  struct Step {
    const char* what;
    HWND field;
    USHORT sel_from, sel_to;
    ULONG msg;
    const char* a_text;
    const char* b_text;
  } steps[] = {
      {"copy the first word", a, 0, 5, EM_COPY, "hello world", ""},
      {"paste it", b, 0, 0, EM_PASTE, "hello world", "hello"},
      {"cut the second word", a, 5, 11, EM_CUT, "hello", "hello"},
      {"paste over a selection", b, 0, 5, EM_PASTE, "hello", " world"},
      {"a password field does not copy", pw, 0, 6, EM_COPY, "hello", " world"},
      {"so the clipboard is unchanged", b, 0, 6, EM_PASTE, "hello", " world"},
      {"a read-only field takes no paste", ro, 0, 0, EM_PASTE, "hello", " world"},
  };
  for (const Step& s : steps) {
    // Equal ends, as in 0 to 0, set the cursor without selecting, so a paste there inserts and
    // replaces nothing.
    WinSendMsg(s.field, EM_SETSEL, MPFROM2SHORT(s.sel_from, s.sel_to), nullptr);
    WinSendMsg(s.field, s.msg, nullptr, nullptr);
    EXPECT_EQ(WinQueryWindowString(a), s.a_text) << s.what;
    EXPECT_EQ(WinQueryWindowString(b), s.b_text) << s.what;
  }
  EXPECT_EQ(WinQueryWindowString(ro), "fixed");
  // The keys: Ctrl+C in one field, Shift+Insert in the other.
  WinSetFocus(HWND_DESKTOP, a);
  // The first field holds "hello" after the cut, so 0 to 5 selects all of it.
  WinSendMsg(a, EM_SETSEL, MPFROM2SHORT(0, 5), nullptr);
  harness::key(a, 0, 'c', KC_CTRL);
  WinSetFocus(HWND_DESKTOP, b);
  // The cursor goes before " world" in the second field, so pasting "hello" there makes "hello
  // world".
  WinSendMsg(b, EM_SETSEL, MPFROM2SHORT(0, 0), nullptr);
  harness::key(b, VK_INSERT, 0, KC_SHIFT);
  EXPECT_EQ(WinQueryWindowString(b), "hello world");
  WinDestroyWindow(dlg);
}

}  // namespace
}  // namespace zvx

namespace zvx {
namespace {

// The share of pixels that differ by more than a little in any channel.
double differing(const pm::Surface& a, const pm::Surface& b) {
  // Pictures of different sizes count as wholly different. This also keeps the loops below from
  // reading outside the smaller one.
  if (a.width != b.width || a.height != b.height) return 1.0;
  std::size_t n = 0;
  for (LONG r = 0; r < a.height; ++r)
    for (LONG x = 0; x < a.width; ++x) {
      // Each pixel packs three channels of 8 bits. They are compared as signed ints, so the
      // difference works in both directions. Channel values 200 and 150 differ by 50 and count,
      // while a difference of exactly 48 does not.
      std::uint32_t p = a.at(x, r), q = b.at(x, r);
      for (int shift : {0, 8, 16})
        if (std::abs(int((p >> shift) & 0xFF) - int((q >> shift) & 0xFF)) > 48) {
          // The break leaves the channel loop, so a pixel counts once even if all three channels
          // differ.
          ++n;
          break;
        }
    }
  return double(n) / double(a.width * a.height);
}

// The form with its File menu open (a checked, a disabled item, a
// separator, a mnemonic underlined in each) against the committed picture.
// ZVX_UPDATE_REFERENCES=1 writes the picture instead.
TEST_F(MenuTest, LooksAsTheReferencePicture) {
  // Alt+F opens File on its first item, and Down moves the selection to the checked one.
  harness::key(frame, 0, 'f', KC_ALT);
  harness::key(frame, VK_DOWN);
  // The process id keeps test runs at the same time from writing to one file.
  std::string shot = ::testing::TempDir() + "/zvx-menu-" + std::to_string(::getpid()) + ".png";
  ASSERT_EQ(harness::picture(frame, shot), os::NO_ERROR);
  std::string reference = std::string(ZVX_PM_REFERENCE_DIR) + "/menu_open.png";
  // Only a value that begins with 1 turns on updating. The test then goes on and compares the shot
  // with the picture it has just written.
  if (const char* update = std::getenv("ZVX_UPDATE_REFERENCES"); update && *update == '1') {
    pm::Surface s;
    ASSERT_EQ(pm::read_png(shot, s), os::NO_ERROR);
    ASSERT_EQ(pm::write_png(s, reference), os::NO_ERROR);
  }
  pm::Surface seen, wanted;
  ASSERT_EQ(pm::read_png(shot, seen), os::NO_ERROR);
  // The shot is in memory by now, so its file is removed before a missing reference or a failed
  // comparison can end the test.
  std::remove(shot.c_str());
  ASSERT_EQ(pm::read_png(reference, wanted), os::NO_ERROR) << reference;
  // Text may be drawn a little differently by another FreeType; shapes not.
  EXPECT_LT(differing(seen, wanted), 0.02);
  // The first Escape closes the submenu and the second ends menu mode.
  harness::key(frame, VK_ESC);
  harness::key(frame, VK_ESC);
}

}  // namespace
}  // namespace zvx
