// The window core driven by messages on the headless backend: dialogs from
// templates, mouse and keyboard input, focus, the entry field, the message
// box, closing, sends across threads and malformed templates.
#include "platform/pm/core/core.h"
#include "platform/pm/dialogs/template.h"
#include "platform/pmwin.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace zvx {
namespace {

const char* kSample = R"(# A sample dialog
DIALOG 100 "Sample" 10 10 200 120 WS_VISIBLE FCF_TITLEBAR FCF_SYSMENU {
  LTEXT 101 "~Name:" 5 90 40 8
  ENTRYFIELD 102 "" 50 90 100 8 ES_MARGIN
  GROUPBOX 103 "Size" 5 40 90 45
  AUTORADIOBUTTON 104 "~Small" 10 65 60 10 WS_GROUP WS_TABSTOP
  AUTORADIOBUTTON 105 "~Large" 10 50 60 10
  AUTOCHECKBOX 106 "~Bold" 110 60 60 10
  DEFPUSHBUTTON DID_OK "OK" 10 10 40 14
  PUSHBUTTON DID_CANCEL "Cancel" 60 10 40 14
  PUSHBUTTON 200 "~Apply" 110 10 40 14
}
)";

class WinTest : public ::testing::Test {
protected:
  void SetUp() override {
    ::setenv("ZVX_PM_BACKEND", "headless", 1);
    hab = WinInitialize(0);
    ASSERT_NE(hab, 0u);
    hmq = WinCreateMsgQueue(hab, 0);
    ASSERT_NE(hmq, 0u);
  }
  void TearDown() override {
    WinDestroyMsgQueue(hmq);
    WinTerminate(hab);
  }
  // Runs everything waiting in the queue, paints included.
  void pump() {
    QMSG q;
    while (WinPeekMsg(hab, &q, 0, 0, 0, PM_REMOVE)) WinDispatchMsg(hab, &q);
  }
  HWND load(const char* text, PFNWP proc = WinDefDlgProc) {
    std::string error;
    HWND dlg = WinCreateDlgFromText(HWND_DESKTOP, 0, proc, text, nullptr, &error);
    EXPECT_NE(dlg, 0u) << error;
    return dlg;
  }
  // A click in the middle of a control, as the backend reports it.
  void click(HWND dlg, ULONG id) {
    HWND ctl = WinWindowFromID(dlg, id);
    ASSERT_NE(ctl, 0u);
    RECTL r;
    WinQueryWindowRect(ctl, &r);
    POINTL p{r.xRight / 2, r.yTop / 2};
    WinMapWindowPoints(ctl, dlg, &p, 1);
    WinInjectMouse(dlg, 1, true, p.x, p.y);
    WinInjectMouse(dlg, 1, false, p.x, p.y);
  }
  void key(HWND top, USHORT vk, char32_t ch = 0, USHORT mods = 0) {
    WinInjectKey(top, true, vk, ch, mods);
    WinInjectKey(top, false, vk, ch, mods);
  }
  void type(HWND top, const std::string& text) {
    for (char ch : text) key(top, ch == ' ' ? VK_SPACE : 0, char32_t(ch));
  }
  HAB hab = 0;
  HMQ hmq = 0;
};

TEST_F(WinTest, DialogFromTemplateBuildsItsControls) {
  HWND dlg = load(kSample);
  EXPECT_EQ(WinQueryWindowString(dlg), "Sample");
  EXPECT_TRUE(WinIsWindowVisible(dlg));
  struct Case {
    ULONG id;
    const char* cls;
    const char* text;
  } cases[] = {{101, "#5", "~Name:"}, {102, "#6", ""}, {104, "#3", "~Small"},
               {DID_OK, "#3", "OK"}, {FID_TITLEBAR, "#9", ""}, {FID_SYSMENU, "#4", ""}};
  for (const Case& c : cases) {
    HWND h = WinWindowFromID(dlg, c.id);
    ASSERT_NE(h, 0u) << c.id;
    char cls[16];
    WinQueryClassName(h, sizeof cls, cls);
    EXPECT_STREQ(cls, c.cls) << c.id;
    EXPECT_EQ(WinQueryWindowString(h), c.text) << c.id;
  }
  // Template controls are owned by the dialog; frame controls by the frame.
  EXPECT_EQ(WinQueryWindow(WinWindowFromID(dlg, 102), QW_OWNER), dlg);
  // Dialog units come from the font: 4 units per average character width.
  SWP swp;
  WinQueryWindowPos(WinWindowFromID(dlg, DID_OK), &swp);
  pm::DialogUnits u = pm::dialog_units();
  EXPECT_EQ(swp.x, 10 * u.char_width / 4);
  EXPECT_EQ(swp.cx, 40 * u.char_width / 4);
  EXPECT_EQ(swp.cy, 14 * u.char_height / 8);
  // Focus starts on the first tab stop.
  WinDestroyWindow(dlg);
  EXPECT_FALSE(WinIsWindow(hab, dlg));
}

TEST_F(WinTest, MouseClickOnPushButtonDismissesWithItsId) {
  for (ULONG id : {DID_OK, DID_CANCEL, ULONG(200)}) {
    HWND dlg = load(kSample);
    pump();
    click(dlg, id);
    EXPECT_EQ(WinProcessDlg(dlg), id);
    EXPECT_FALSE(WinIsWindowVisible(dlg));
    WinDestroyWindow(dlg);
  }
}

TEST_F(WinTest, KeyboardDrivesTheDialog) {
  struct Case {
    const char* name;
    std::vector<std::pair<USHORT, char32_t>> keys;
    ULONG result;
  } cases[] = {
      {"Enter clicks the default button from the entry field", {{VK_NEWLINE, 0}}, DID_OK},
      {"Escape cancels", {{VK_ESC, 0}}, DID_CANCEL},
      {"Alt+mnemonic clicks", {{0, U'a'}}, 200},
      {"Tab to a push button, then space",
       {{VK_TAB, 0}, {VK_TAB, 0}, {VK_TAB, 0}, {VK_TAB, 0}, {VK_SPACE, U' '}}, DID_CANCEL},
  };
  for (const Case& c : cases) {
    HWND dlg = load(kSample);
    pump();
    ASSERT_EQ(WinQueryFocus(HWND_DESKTOP), WinWindowFromID(dlg, 102)) << c.name;
    for (auto [vk, ch] : c.keys) key(dlg, vk, ch, vk == 0 ? KC_ALT : 0);
    EXPECT_EQ(WinProcessDlg(dlg), c.result) << c.name;
    WinDestroyWindow(dlg);
  }
}

TEST_F(WinTest, TabMovesFocusThroughTabStopsAndWraps) {
  HWND dlg = load(kSample);
  pump();
  // Tab stops in template order: entry, Small, Bold, OK, Cancel, Apply.
  ULONG order[] = {104, 106, DID_OK, DID_CANCEL, 200, 102};
  for (ULONG id : order) {
    key(dlg, VK_TAB);
    pump();
    EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), WinWindowFromID(dlg, id)) << id;
  }
  key(dlg, VK_BACKTAB);
  pump();
  EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), WinWindowFromID(dlg, 200));
  WinDestroyWindow(dlg);
}

// Records the notifications a dialog receives.
std::vector<std::pair<USHORT, USHORT>> g_controls;
MRESULT recording_proc(HWND dlg, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg == WM_CONTROL) g_controls.push_back({SHORT1FROMMP(mp1), SHORT2FROMMP(mp1)});
  return WinDefDlgProc(dlg, msg, mp1, mp2);
}

TEST_F(WinTest, TypingIntoTheEntryField) {
  g_controls.clear();
  HWND dlg = load(kSample, recording_proc);
  pump();
  HWND entry = WinWindowFromID(dlg, 102);
  type(dlg, "Hello wurld");
  key(dlg, VK_LEFT);
  key(dlg, VK_LEFT);
  key(dlg, VK_BACKSPACE);
  key(dlg, VK_BACKSPACE);
  type(dlg, "or");
  key(dlg, VK_END);
  type(dlg, "!");
  pump();
  EXPECT_EQ(WinQueryWindowString(entry), "Hello world!");
  EXPECT_TRUE(LONGFROMMR(WinSendMsg(entry, EM_QUERYCHANGED, nullptr, nullptr)));
  EXPECT_FALSE(LONGFROMMR(WinSendMsg(entry, EM_QUERYCHANGED, nullptr, nullptr)));
  std::size_t changes = 0;
  for (auto [id, code] : g_controls) changes += id == 102 && code == EN_CHANGE;
  EXPECT_EQ(changes, 16u);  // 11 + 2 deletions + 2 + 1
  // A click puts the cursor at the pointer: at the left edge, before "H".
  SWP swp;
  WinQueryWindowPos(entry, &swp);
  WinInjectMouse(dlg, 1, true, swp.x + 3, swp.y + swp.cy / 2);
  WinInjectMouse(dlg, 1, false, swp.x + 3, swp.y + swp.cy / 2);
  type(dlg, ">");
  pump();
  EXPECT_EQ(WinQueryWindowString(entry), ">Hello world!");
  // Text longer than the field scrolls to keep the cursor in sight.
  key(dlg, VK_END);
  type(dlg, std::string(20, 'W'));
  pump();
  EXPECT_GT(LONGFROMMR(WinSendMsg(entry, EM_QUERYFIRSTCHAR, nullptr, nullptr)), 0u);
  // The limit holds; setting text tells the owner too.
  WinSendMsg(entry, EM_SETTEXTLIMIT, MPFROMSHORT(5), nullptr);
  WinSetWindowText(entry, "abcdefgh");
  EXPECT_EQ(WinQueryWindowString(entry), "abcde");
  WinSetWindowText(entry, "abcd\xc3\xa9");  // the limit falls inside the last character
  EXPECT_EQ(WinQueryWindowString(entry), "abcd");
  EXPECT_EQ(g_controls.back(), std::make_pair(USHORT(102), USHORT(EN_CHANGE)));
  WinDestroyWindow(dlg);
}

TEST_F(WinTest, RadioGroupAndCheckBox) {
  g_controls.clear();
  HWND dlg = load(kSample, recording_proc);
  pump();
  HWND small = WinWindowFromID(dlg, 104), large = WinWindowFromID(dlg, 105),
       bold = WinWindowFromID(dlg, 106);
  click(dlg, 104);
  pump();
  EXPECT_EQ(LONGFROMMR(WinSendMsg(small, BM_QUERYCHECK, nullptr, nullptr)), 1u);
  // Arrows move within the group and check the radio button they reach.
  key(dlg, VK_DOWN);
  pump();
  EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), large);
  EXPECT_EQ(LONGFROMMR(WinSendMsg(small, BM_QUERYCHECK, nullptr, nullptr)), 0u);
  EXPECT_EQ(LONGFROMMR(WinSendMsg(large, BM_QUERYCHECKINDEX, nullptr, nullptr)), 1u);
  click(dlg, 106);
  click(dlg, 106);
  click(dlg, 106);
  pump();
  EXPECT_EQ(LONGFROMMR(WinSendMsg(bold, BM_QUERYCHECK, nullptr, nullptr)), 1u);
  std::size_t clicks = 0;
  for (auto [id, code] : g_controls) clicks += id == 106 && code == BN_CLICKED;
  EXPECT_EQ(clicks, 3u);
  // A disabled button ignores the mouse.
  WinEnableWindow(bold, false);
  click(dlg, 106);
  pump();
  EXPECT_EQ(LONGFROMMR(WinSendMsg(bold, BM_QUERYCHECK, nullptr, nullptr)), 1u);
  WinDestroyWindow(dlg);
}

// Answers the next message box that becomes active with the given keys.
std::thread answer_box(std::vector<std::pair<USHORT, char32_t>> keys) {
  HWND before = WinQueryActiveWindow(HWND_DESKTOP);
  return std::thread([keys, before] {
    HWND box = 0;
    for (int i = 0; i < 20000 && !box; ++i) {
      HWND active = WinQueryActiveWindow(HWND_DESKTOP);
      if (active && active != before) box = active;
      else std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    for (auto [vk, ch] : keys) {
      WinInjectKey(box, true, vk, ch);
      WinInjectKey(box, false, vk, ch);
    }
  });
}

TEST_F(WinTest, MessageBoxAnswers) {
  struct Case {
    ULONG style;
    std::vector<std::pair<USHORT, char32_t>> keys;
    ULONG answer;
  } cases[] = {
      {MB_OK, {{VK_ENTER, 0}}, MBID_OK},
      {MB_OK | MB_MOVEABLE, {{VK_ESC, 0}}, MBID_OK},
      {MB_OKCANCEL | MB_DEFBUTTON2 | MB_QUERY, {{VK_NEWLINE, 0}}, MBID_CANCEL},
      {MB_OKCANCEL, {{VK_ESC, 0}}, MBID_CANCEL},
      {MB_YESNO, {{VK_ESC, 0}, {0, U'n'}}, MBID_NO},
      {MB_YESNOCANCEL, {{VK_TAB, 0}, {VK_SPACE, U' '}}, MBID_NO},
  };
  for (const Case& c : cases) {
    std::thread answering = answer_box(c.keys);
    EXPECT_EQ(WinMessageBox(HWND_DESKTOP, HWND_DESKTOP, "Press OK to exit the program",
                            "Confirm closure", 0, c.style),
              c.answer)
        << c.style;
    answering.join();
    pump();
  }
}

// A client that ends the program on close, as a form's client does.
MRESULT quitting_client(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

TEST_F(WinTest, CloseRequestFromTheDisplay) {
  // A plain dialog: the close becomes Cancel.
  HWND dlg = load(kSample);
  pump();
  pm::core().close_request(dlg);
  EXPECT_EQ(WinProcessDlg(dlg), DID_CANCEL);
  WinDestroyWindow(dlg);
  // A dialog with a client: the client's default close ends the modal loop
  // with 0 and leaves no quit message behind (a message box shown after the
  // form would otherwise end at once).
  ASSERT_TRUE(WinRegisterClass(hab, "QuitClient", quitting_client, CS_SIZEREDRAW, 0));
  dlg = load(R"(DIALOG 7 "Form" 10 10 100 60 WS_VISIBLE FCF_TITLEBAR FCF_SYSMENU {
    CONTROL FID_CLIENT "" 0 0 100 60 CLASS QuitClient WS_VISIBLE {
      PUSHBUTTON 300 "Go" 10 10 40 14
    }
  })");
  pump();
  HWND client = WinWindowFromID(dlg, FID_CLIENT);
  ASSERT_NE(client, 0u);
  EXPECT_EQ(WinQueryWindow(WinWindowFromID(client, 300), QW_OWNER), dlg);
  pm::core().close_request(dlg);
  EXPECT_EQ(WinProcessDlg(dlg), 0u);
  QMSG q;
  EXPECT_FALSE(WinPeekMsg(hab, &q, 0, WM_QUIT, WM_QUIT, PM_REMOVE));
  WinDestroyWindow(dlg);
}

TEST_F(WinTest, CloseFromSystemMenuCanBeDisabled) {
  HWND dlg = load(kSample);
  HWND sys = WinWindowFromID(dlg, FID_SYSMENU);
  WinSendMsg(sys, MM_SETITEMATTR, MPFROM2SHORT(SC_CLOSE, 1), MPFROM2SHORT(MIA_DISABLED, MIA_DISABLED));
  pm::core().close_request(dlg);
  pump();
  EXPECT_TRUE(WinIsWindowVisible(dlg));
  WinSendMsg(sys, MM_SETITEMATTR, MPFROM2SHORT(SC_CLOSE, 1), MPFROM2SHORT(MIA_DISABLED, 0));
  pm::core().close_request(dlg);
  EXPECT_EQ(WinProcessDlg(dlg), DID_CANCEL);
  WinDestroyWindow(dlg);
}

// --- Sending across threads ----------------------------------------------------------

std::thread::id g_main_tid, g_callback_tid;
HWND g_main_window = 0;

MRESULT main_proc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg == WM_USER + 1) {
    g_callback_tid = std::this_thread::get_id();
    return MRFROMLONG(LONGFROMMP(mp1) + 1);
  }
  return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

MRESULT worker_proc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg == WM_USER) {
    // Sends back to the waiting thread, which must serve it while it waits.
    ULONG back = LONGFROMMR(WinSendMsg(g_main_window, WM_USER + 1, mp1, nullptr));
    return MRFROMLONG(back * 10);
  }
  return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

TEST_F(WinTest, SendAcrossThreads) {
  ASSERT_TRUE(WinRegisterClass(hab, "MainWindow", main_proc, 0, 0));
  ASSERT_TRUE(WinRegisterClass(hab, "Worker", worker_proc, 0, 0));
  g_main_window = WinCreateWindow(HWND_OBJECT, "MainWindow", "", 0, 0, 0, 0, 0, 0, HWND_TOP, 1,
                                  nullptr, nullptr);
  ASSERT_NE(g_main_window, 0u);
  g_main_tid = std::this_thread::get_id();
  std::atomic<HWND> worker_window{0};
  std::atomic<HMQ> worker_queue{0};
  std::thread worker([&] {
    HAB h = WinInitialize(0);
    HMQ q = WinCreateMsgQueue(h, 0);
    worker_queue = q;
    worker_window = WinCreateWindow(HWND_OBJECT, "Worker", "", 0, 0, 0, 0, 0, 0, HWND_TOP, 2,
                                    nullptr, nullptr);
    QMSG m;
    while (WinGetMsg(h, &m, 0, 0, 0)) WinDispatchMsg(h, &m);
    WinDestroyMsgQueue(q);
    WinTerminate(h);
  });
  while (!worker_window) std::this_thread::yield();
  ULONG tid = 0;
  WinQueryWindowProcess(worker_window, nullptr, &tid);
  ULONG main_tid = 0;
  WinQueryWindowProcess(g_main_window, nullptr, &main_tid);
  EXPECT_NE(tid, main_tid);
  EXPECT_EQ(LONGFROMMR(WinSendMsg(worker_window, WM_USER, MPFROMLONG(4), nullptr)), 50u);
  EXPECT_EQ(g_callback_tid, g_main_tid);  // served on the main thread
  WinPostQueueMsg(worker_queue, WM_QUIT, nullptr, nullptr);
  worker.join();
  // The worker's window went with its queue; sending to it fails cleanly.
  EXPECT_FALSE(WinIsWindow(hab, worker_window));
  EXPECT_EQ(WinSendMsg(worker_window, WM_USER, nullptr, nullptr), nullptr);
  WinDestroyWindow(g_main_window);
}

// --- Queues, painting, tree ------------------------------------------------------------

int g_paints = 0;
MRESULT counting_proc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg == WM_PAINT) ++g_paints;
  return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

TEST_F(WinTest, PaintComesOnlyWhenTheQueueIsEmpty) {
  ASSERT_TRUE(WinRegisterClass(hab, "Counting", counting_proc, CS_SIZEREDRAW, 8));
  HWND w = WinCreateWindow(HWND_DESKTOP, "Counting", "x", WS_VISIBLE, 0, 0, 50, 40, 0, HWND_TOP, 1,
                           nullptr, nullptr);
  ASSERT_NE(w, 0u);
  WinPostMsg(w, WM_USER, nullptr, nullptr);
  WinPostMsg(w, WM_USER + 2, nullptr, nullptr);
  QMSG q;
  ASSERT_TRUE(WinGetMsg(hab, &q, 0, 0, 0));
  EXPECT_EQ(q.msg, ULONG(WM_USER));
  ASSERT_TRUE(WinGetMsg(hab, &q, 0, 0, 0));
  EXPECT_EQ(q.msg, ULONG(WM_USER + 2));
  ASSERT_TRUE(WinGetMsg(hab, &q, 0, 0, 0));
  EXPECT_EQ(q.msg, ULONG(WM_PAINT));
  WinDispatchMsg(hab, &q);
  EXPECT_EQ(g_paints, 1);
  EXPECT_FALSE(WinPeekMsg(hab, &q, 0, 0, 0, PM_NOREMOVE));
  // Window words and the style word.
  EXPECT_TRUE(WinSetWindowULong(w, 4, 0xDEADBEEF));
  EXPECT_EQ(WinQueryWindowULong(w, 4), 0xDEADBEEFu);
  EXPECT_FALSE(WinSetWindowULong(w, 8, 1));  // past the extra bytes
  EXPECT_EQ(WinQueryWindowUShort(w, QWS_ID), 1u);
  EXPECT_TRUE(WinQueryWindowULong(w, QWL_STYLE) & WS_VISIBLE);
  // The quit message ends WinGetMsg.
  WinPostMsg(w, WM_QUIT, nullptr, nullptr);
  EXPECT_FALSE(WinGetMsg(hab, &q, 0, 0, 0));
  WinDestroyWindow(w);
}

PFNWP g_previous = nullptr;
int g_subclassed = 0;
MRESULT subclass_proc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg == WM_USER) ++g_subclassed;
  return g_previous(hwnd, msg, mp1, mp2);
}

TEST_F(WinTest, TreeSubclassingAndEnumeration) {
  HWND dlg = load(kSample);
  g_previous = WinSubclassWindow(dlg, subclass_proc);
  ASSERT_EQ(g_previous, reinterpret_cast<PFNWP>(WinDefDlgProc));
  WinSendMsg(dlg, WM_USER, nullptr, nullptr);
  EXPECT_EQ(g_subclassed, 1);
  // Enumeration walks the children from the top of the z-order.
  std::vector<ULONG> ids;
  HENUM e = WinBeginEnumWindows(dlg);
  while (HWND h = WinGetNextWindow(e)) ids.push_back(WinQueryWindowUShort(h, QWS_ID));
  WinEndEnumWindows(e);
  ASSERT_GE(ids.size(), 11u);
  EXPECT_EQ(std::count(ids.begin(), ids.end(), 101u), 1);
  EXPECT_EQ(WinQueryWindow(WinWindowFromID(dlg, 101), QW_NEXT), WinWindowFromID(dlg, 102));
  EXPECT_EQ(WinQueryWindow(WinWindowFromID(dlg, 102), QW_PARENT), dlg);
  // Owner chains never loop (keys travel along them).
  HWND a = WinWindowFromID(dlg, 101), b = WinWindowFromID(dlg, 102);
  EXPECT_TRUE(WinSetOwner(a, b));
  EXPECT_FALSE(WinSetOwner(b, a));
  EXPECT_FALSE(WinSetOwner(a, a));
  // Moving and sizing.
  HWND ok = WinWindowFromID(dlg, DID_OK);
  WinSetWindowPos(ok, 0, 3, 4, 50, 20, SWP_MOVE | SWP_SIZE);
  SWP swp;
  WinQueryWindowPos(ok, &swp);
  EXPECT_EQ(swp.x, 3);
  EXPECT_EQ(swp.cy, 20);
  // Pixels: the default button's outline is drawn where the button is.
  pump();
  pm::Core& c = pm::core();
  {
    std::lock_guard lk(c.lock);
    pm::Surface& s = c.find(dlg)->surface->pixels;
    EXPECT_EQ(s.at_point(3, 4), 0x000000u);  // the default button's outline
    EXPECT_EQ(s.at_point(3 + 25, 4 + 10) & 0xFFFFFF, 0xCCCCCCu);  // its face
  }
  WinDestroyWindow(dlg);
}

TEST_F(WinTest, MalformedTemplatesFailWithTheirLine) {
  struct Case {
    const char* text;
    int line;
  } cases[] = {
      {"", 1},
      {"DIALOG 1 \"t\" 0 0 10 10 {\n  PUSHBUTTON 1 \"a\" 0 0 1 1\n", 3},
      {"DIALOG 1 \"t\" 0 0 10 10 {\n\n  BUTTON 1 \"a\" 0 0 1 1\n}", 3},
      {"DIALOG 1 \"t\" 0 0 10 10 {\n  PUSHBUTTON 1 \"a\" 0 0 1 1 BS_NOSUCH\n}", 2},
      {"DIALOG 1 \"t\" 0 0 10 10 {\n  PUSHBUTTON 1 \"a 0 0 1 1\n}", 2},
      {"DIALOG 1 \"t\" 0 0 10 0x {\n}", 1},
      {"DIALOG 1 \"t\" 0 0 99999 10 {\n}", 1},
      {"DIALOG 1 \"t\" 0 0 10 10 {\n  CONTROL 5 \"\" 0 0 1 1\n}", 2},
      {"DIALOG 1 \"t\" 0 0 10 10\n", 2},
      {"PUSHBUTTON 1 \"a\" 0 0 1 1", 1},
      {"DIALOG 1 \"t\" 0 0 10 10 {\n  LTEXT 2 \"\\q\" 0 0 1 1\n}", 2},
      {"DIALOG 1 \"t\" 0 0 10 10 {\n  LTEXT 2 \"x\" 0 0 -1 1\n}", 2},
      {"\x01\xff\xfe{{{", 1},
  };
  // Deep nesting is refused, not followed until the stack runs out.
  std::string deep = "DIALOG 1 \"t\" 0 0 10 10 {\n";
  for (int i = 0; i < 100000; ++i) deep += "CONTROL 1 \"\" 0 0 1 1 CLASS X {\n";
  std::string error;
  EXPECT_EQ(WinCreateDlgFromText(HWND_DESKTOP, 0, WinDefDlgProc, deep, nullptr, &error), 0u);
  EXPECT_NE(error.find("nested deeper"), std::string::npos) << error;
  for (const Case& c : cases) {
    std::string error;
    EXPECT_EQ(WinCreateDlgFromText(HWND_DESKTOP, 0, WinDefDlgProc, c.text, nullptr, &error), 0u)
        << c.text;
    EXPECT_EQ(error.rfind("line " + std::to_string(c.line) + ":", 0), 0u) << c.text << " -> " << error;
  }
  // Sizes a template may ask for but memory cannot hold are cut down.
  HWND huge = WinCreateDlgFromText(HWND_DESKTOP, 0, WinDefDlgProc,
                                   "DIALOG 1 \"t\" 0 0 65535 65535 {\n}", nullptr, &error);
  ASSERT_NE(huge, 0u) << error;
  SWP swp;
  WinQueryWindowPos(huge, &swp);
  EXPECT_EQ(swp.cx, pm::kMaxTopLevelSize);
  WinSetWindowPos(huge, 0, 0, 0, 100000, 5, SWP_SIZE);
  WinQueryWindowPos(huge, &swp);
  EXPECT_EQ(swp.cx, pm::kMaxTopLevelSize);
  WinDestroyWindow(huge);
  // A template whose control class does not exist: no window is left over.
  EXPECT_EQ(WinCreateDlgFromText(HWND_DESKTOP, 0, WinDefDlgProc,
                                 "DIALOG 1 \"t\" 0 0 10 10 {\n CONTROL 2 \"\" 0 0 1 1 CLASS Nope\n}",
                                 nullptr, &error),
            0u);
  EXPECT_EQ(WinQueryWindow(HWND_DESKTOP, QW_TOP), 0u);
}

TEST_F(WinTest, RegisteredTemplatesLoadById) {
  pm::register_resources(kSample, std::strlen(kSample));
  HWND dlg = WinLoadDlg(HWND_DESKTOP, 0, WinDefDlgProc, 0, 100, nullptr);
  ASSERT_NE(dlg, 0u);
  EXPECT_EQ(WinQueryWindowUShort(dlg, QWS_ID), 100u);
  WinDestroyWindow(dlg);
  EXPECT_EQ(WinLoadDlg(HWND_DESKTOP, 0, WinDefDlgProc, 0, 4711, nullptr), 0u);
  EXPECT_EQ(WinGetLastError(hab), ULONG(PMERR_RESOURCE_NOT_FOUND));
}

TEST(WinNoDisplay, AnchorBlockFailsCleanly) {
  ::unsetenv("ZVX_PM_BACKEND");
  ::unsetenv("DISPLAY");
  EXPECT_EQ(WinInitialize(0), 0u);
  EXPECT_EQ(WinGetLastError(0), ULONG(PMERR_NO_DISPLAY));
  EXPECT_EQ(WinCreateMsgQueue(0, 0), 0u);
}

}  // namespace
}  // namespace zvx

namespace zvx {
namespace {

TEST_F(WinTest, FrameMinimiseMaximiseRestore) {
  std::string text = kSample;
  text.replace(text.find("FCF_SYSMENU"), 11, "FCF_SYSMENU FCF_MINMAX");
  HWND dlg = load(text.c_str());
  pump();
  SWP before;
  WinQueryWindowPos(dlg, &before);
  // The minimise/maximise control: the right box maximises.
  HWND minmax = WinWindowFromID(dlg, FID_MINMAX);
  ASSERT_NE(minmax, 0u);
  RECTL r;
  WinQueryWindowRect(minmax, &r);
  POINTL p{r.xRight - 2, r.yTop / 2};
  WinMapWindowPoints(minmax, dlg, &p, 1);
  WinInjectMouse(dlg, 1, true, p.x, p.y);
  WinInjectMouse(dlg, 1, false, p.x, p.y);
  pump();
  SWP swp;
  WinQueryWindowPos(dlg, &swp);
  EXPECT_TRUE(swp.fl & SWP_MAXIMIZE);
  EXPECT_EQ(swp.cx, WinQuerySysValue(HWND_DESKTOP, SV_CXSCREEN));
  // The client area follows: the buttons keep their place in the frame, the
  // title bar spans the new width.
  SWP title;
  WinQueryWindowPos(WinWindowFromID(dlg, FID_TITLEBAR), &title);
  EXPECT_GT(title.cx, before.cx / 2);
  WinSendMsg(dlg, WM_SYSCOMMAND, MPFROMSHORT(SC_RESTORE), nullptr);
  WinQueryWindowPos(dlg, &swp);
  EXPECT_EQ(swp.cx, before.cx);
  EXPECT_EQ(swp.x, before.x);
  WinSendMsg(dlg, WM_SYSCOMMAND, MPFROMSHORT(SC_MINIMIZE), nullptr);
  EXPECT_FALSE(WinIsWindowVisible(dlg));
  WinSendMsg(dlg, WM_SYSCOMMAND, MPFROMSHORT(SC_RESTORE), nullptr);
  EXPECT_TRUE(WinIsWindowVisible(dlg));
  // Frame controls moved to the object window disappear from the layout;
  // back in the frame they are laid out again.
  HWND title_bar = WinWindowFromID(dlg, FID_TITLEBAR);
  WinSetParent(title_bar, HWND_OBJECT, false);
  WinSendMsg(dlg, WM_UPDATEFRAME, MPFROMLONG(FCF_MENU), nullptr);
  EXPECT_FALSE(WinIsWindowVisible(title_bar));
  WinSetParent(title_bar, dlg, false);
  WinSendMsg(dlg, WM_UPDATEFRAME, MPFROMLONG(FCF_MENU), nullptr);
  EXPECT_TRUE(WinIsWindowVisible(title_bar));
  EXPECT_NE(WinWindowFromID(dlg, FID_MINMAX), 0u);
  // A double click on the system menu closes.
  HWND sys = WinWindowFromID(dlg, FID_SYSMENU);
  WinQueryWindowRect(sys, &r);
  p = {r.xRight / 2, r.yTop / 2};
  WinMapWindowPoints(sys, dlg, &p, 1);
  pm::core().mouse_button(dlg, 1, true, p.x, p.y, 0, 10);
  pm::core().mouse_button(dlg, 1, false, p.x, p.y, 0, 20);
  pm::core().mouse_button(dlg, 1, true, p.x, p.y, 0, 30);
  pm::core().mouse_button(dlg, 1, false, p.x, p.y, 0, 40);
  EXPECT_EQ(WinProcessDlg(dlg), DID_CANCEL);
  WinDestroyWindow(dlg);
}

HWND g_owner_seen = 0;
BOOL g_owner_enabled_meanwhile = true;
MRESULT owner_probe_proc(HWND dlg, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg == WM_USER) {
    g_owner_enabled_meanwhile = WinIsWindowEnabled(g_owner_seen);
    WinDismissDlg(dlg, 42);
    return nullptr;
  }
  return WinDefDlgProc(dlg, msg, mp1, mp2);
}

TEST_F(WinTest, ModalDialogDisablesItsOwnerMeanwhile) {
  HWND owner = load(kSample);
  g_owner_seen = owner;
  std::string error;
  HWND dlg = WinCreateDlgFromText(HWND_DESKTOP, owner, owner_probe_proc, kSample, nullptr, &error);
  ASSERT_NE(dlg, 0u);
  // Activating the owner from the display activates its dialog instead, and
  // keys typed at the owner are dropped.
  pm::core().focus(owner, true);
  WinInjectKey(owner, true, VK_ESC, 0);
  click(owner, DID_CANCEL);
  WinPostMsg(dlg, WM_USER, nullptr, nullptr);
  EXPECT_EQ(WinProcessDlg(dlg), 42u);
  EXPECT_FALSE(g_owner_enabled_meanwhile);
  pump();
  EXPECT_TRUE(WinIsWindowVisible(owner));  // neither Escape nor Cancel reached it
  EXPECT_TRUE(WinIsWindowEnabled(owner));
  EXPECT_EQ(WinQueryActiveWindow(HWND_DESKTOP), owner);
  WinDestroyWindow(dlg);
  WinDestroyWindow(owner);
}

}  // namespace
}  // namespace zvx

namespace zvx {
namespace {

TEST_F(WinTest, InputForWindowsWithoutQueueIsIgnored) {
  // The desktop and unknown handles have no queue: nothing happens.
  WinInjectKey(HWND_DESKTOP, true, VK_TAB, 0);
  WinInjectMouse(HWND_DESKTOP, 1, true, 5, 5);
  WinInjectMouse(0x7777, 1, true, 5, 5);
  pm::core().close_request(HWND_DESKTOP);
  pm::core().mouse_move(HWND_DESKTOP, 1, 1, 0);
  QMSG q;
  EXPECT_FALSE(WinPeekMsg(hab, &q, 0, 0, 0, PM_REMOVE));
}

}  // namespace
}  // namespace zvx
