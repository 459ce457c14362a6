// Window objects: the message -> method table of Event, event handlers,
// attributes of bound and unbound windows, binding faults, the close
// confirmation and the child enumerator.
#include "win/application.h"
#include "win/recording.h"
#include "win/window.h"

#include "platform/pmharness.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace zvx {
namespace {

using test::Received;
using test::Recording;

// Records each event method with its arguments and answers 77.
struct Probe : GuiWindow {
  // The formatted calls in order of arrival. A test that checks one message at a time clears it
  // between messages.
  std::vector<std::string> calls;
  // Every override below ends here, so a message result of 77 proves that the method's own return
  // value came back. The recording window procedure is primed with 5 instead, which keeps the two
  // sources apart.
  MRESULT note(std::string call) {
    calls.push_back(std::move(call));
    return MRFROMLONG(77);
  }
  // Builds text such as "SizeEvent(100,50)". The USHORT arguments widen to ULONG, so they print as
  // unsigned decimals: a coordinate half of 0xFFFF shows as 65535, not -1.
  static std::string two(const char* name, ULONG a, ULONG b) {
    return std::string(name) + "(" + std::to_string(a) + "," + std::to_string(b) + ")";
  }
  MRESULT BeginDrag(USHORT x, USHORT y) override { return note(two("BeginDrag", x, y)); }
  MRESULT Button1Click(USHORT x, USHORT y) override { return note(two("Button1Click", x, y)); }
  MRESULT Button1DblClk(USHORT x, USHORT y) override { return note(two("Button1DblClk", x, y)); }
  MRESULT Button1Down(USHORT x, USHORT y) override { return note(two("Button1Down", x, y)); }
  MRESULT Button1Up(USHORT x, USHORT y) override { return note(two("Button1Up", x, y)); }
  MRESULT Button2Click(USHORT x, USHORT y) override { return note(two("Button2Click", x, y)); }
  MRESULT Button2DblClk(USHORT x, USHORT y) override { return note(two("Button2DblClk", x, y)); }
  MRESULT Button2Down(USHORT x, USHORT y) override { return note(two("Button2Down", x, y)); }
  MRESULT Button2Up(USHORT x, USHORT y) override { return note(two("Button2Up", x, y)); }
  MRESULT Button3Click(USHORT x, USHORT y) override { return note(two("Button3Click", x, y)); }
  MRESULT Button3DblClk(USHORT x, USHORT y) override { return note(two("Button3DblClk", x, y)); }
  MRESULT Button3Down(USHORT x, USHORT y) override { return note(two("Button3Down", x, y)); }
  MRESULT Button3Up(USHORT x, USHORT y) override { return note(two("Button3Up", x, y)); }
  MRESULT DragDrop(DRAGINFO*) override { return note("DragDrop"); }
  MRESULT DragHelp(DRAGINFO*) override { return note("DragHelp"); }
  MRESULT DragOver(DRAGINFO*, USHORT a, USHORT b) override { return note(two("DragOver", a, b)); }
  MRESULT Paint() override { return note("Paint"); }
  MRESULT SizeEvent(USHORT cx, USHORT cy) override { return note(two("SizeEvent", cx, cy)); }
  // The third argument follows the closing parenthesis: command 0x1234, source 2 and pointer 1
  // give "Command(4660,2)1". Help, SysCommand and Control use the same form.
  MRESULT Command(ULONG c, USHORT s, USHORT p) override { return note(two("Command", c, s) + std::to_string(p)); }
  MRESULT Control(USHORT id, USHORT n, MPARAM d) override {
    return note(two("Control", id, n) + std::to_string(LONGFROMMP(d)));
  }
  MRESULT MeasureItem(USHORT id, MPARAM i) override { return note(two("MeasureItem", id, LONGFROMMP(i))); }
  MRESULT DrawItem(USHORT id, MPARAM i) override { return note(two("DrawItem", id, LONGFROMMP(i))); }
  // The second pair is built with an empty name, so position (16,20) with hit 1 and flags 2 reads
  // "MouseMove(16,20)(1,2)".
  MRESULT MouseMove(USHORT x, USHORT y, USHORT h, USHORT f) override {
    return note(two("MouseMove", x, y) + two("", h, f));
  }
  MRESULT MoveEvent() override { return note("MoveEvent"); }
  MRESULT Help(ULONG c, USHORT s, USHORT p) override { return note(two("Help", c, s) + std::to_string(p)); }
  MRESULT SysCommand(ULONG c, USHORT s, USHORT p) override { return note(two("SysCommand", c, s) + std::to_string(p)); }
};

class WindowTest : public ::testing::Test {
protected:
  // Recording keeps its state in static members that outlive a test, so it is cleared before each
  // one. The answer for WM_USER is set after the clearing and serves as the mark of the default
  // procedure.
  void SetUp() override {
    Recording::register_class(app._get_AnchorHandle());
    Recording::clear();
    Recording::answers[WM_USER] = 5;
  }
  // As a member it is constructed before SetUp asks for its anchor handle, and it is destroyed
  // after the window objects local to a test body.
  GuiApplication app;
};

// Sends every row through the real window procedure and checks three things: which method ran with
// which arguments, what reached the previous procedure, and whose result came back to the sender.
TEST_F(WindowTest, EventTurnsMessagesIntoMethods) {
  struct Row {
    // The raw message parameters. Where a method takes two 16-bit values from one of them, the low
    // half comes first: mp2 0x00320064 of WM_SIZE is cx 0x64 = 100 and cy 0x32 = 50.
    ULONG msg, mp1, mp2;
    const char* call;  // what the probe sees
    // True when Event still passes the message to the previous procedure after the method has run.
    // The method's return value is then dropped in favour of the default's.
    bool then_default;
  };
  // The high halves are filled in on purpose. The 9 in 0x00090003 of WM_DRAWITEM must not leak
  // into the id, which stays 3, and 0xFFFF0001 of WM_BEGINDRAG must come out as 1 and 65535.
  const Row rows[] = {
      {WM_MOVE, 0, 0, "MoveEvent", false},
      {WM_SIZE, 0, 0x00320064, "SizeEvent(100,50)", true},
      {WM_COMMAND, 0x1234, 0x00010002, "Command(4660,2)1", false},
      {WM_SYSCOMMAND, SC_CLOSE, 0x00000002, "SysCommand(32772,2)0", false},
      {WM_HELP, 7, 0x00030001, "Help(7,1)3", false},
      {WM_PAINT, 0, 0, "Paint", true},
      {WM_CONTROL, 0x00040065, 9, "Control(101,4)9", false},
      {WM_DRAWITEM, 0x00090003, 44, "DrawItem(3,44)", false},
      {WM_MEASUREITEM, 0x00090003, 45, "MeasureItem(3,45)", false},
      {WM_MOUSEMOVE, 0x00140010, 0x00020001, "MouseMove(16,20)(1,2)", false},
      {WM_BUTTON1DOWN, 0x00200010, 0, "Button1Down(16,32)", true},
      {WM_BUTTON1UP, 0x00200010, 0, "Button1Up(16,32)", true},
      {WM_BUTTON1DBLCLK, 0x00200010, 0, "Button1DblClk(16,32)", true},
      {WM_BUTTON2DOWN, 0x00010002, 0, "Button2Down(2,1)", true},
      {WM_BUTTON2UP, 0x00010002, 0, "Button2Up(2,1)", true},
      {WM_BUTTON2DBLCLK, 0x00010002, 0, "Button2DblClk(2,1)", true},
      {WM_BUTTON3DOWN, 0x00030004, 0, "Button3Down(4,3)", true},
      {WM_BUTTON3UP, 0x00030004, 0, "Button3Up(4,3)", true},
      {WM_BUTTON3DBLCLK, 0x00030004, 0, "Button3DblClk(4,3)", true},
      {0x032C, 0, 0, "DragHelp", false},
      {0x032E, 0, 0x00060005, "DragOver(5,6)", false},
      {0x032F, 0, 0, "DragDrop", false},
      {WM_BUTTON1CLICK, 0x00080007, 0, "Button1Click(7,8)", true},
      {WM_BUTTON2CLICK, 0x00080007, 0, "Button2Click(7,8)", true},
      {WM_BUTTON3CLICK, 0x00080007, 0, "Button3Click(7,8)", true},
      {WM_BEGINDRAG, 0xFFFF0001, 0, "BeginDrag(1,65535)", false},
      {WM_USER, 1, 2, nullptr, true},  // not decoded: straight to the default
  };
  HWND h = Recording::make();
  Probe probe;
  ASSERT_TRUE(probe.Attach(h, 1));
  for (const Row& row : rows) {
    SCOPED_TRACE(row.msg);
    probe.calls.clear();
    Recording::log.clear();
    // Primed for this message, so that a result of 5 can be told from the method's 77.
    Recording::answers[row.msg] = 5;
    MRESULT result = WinSendMsg(h, row.msg, MPFROMLONG(row.mp1), MPFROMLONG(row.mp2));
    // A null call expects an empty list: a message outside the table must reach none of the
    // recorded methods.
    EXPECT_EQ(probe.calls, row.call ? std::vector<std::string>{row.call} : std::vector<std::string>{});
    std::vector<Received> expected;
    // The default must get the original parameters, not the decoded halves.
    if (row.then_default) expected.push_back({row.msg, row.mp1, row.mp2});
    EXPECT_EQ(Recording::log, expected);
    EXPECT_EQ(LONGFROMMR(result), row.then_default ? 5u : 77u) << "the default's result or the method's";
  }
}

// WM_DRAWITEM and WM_MEASUREITEM use a plain 3 here, without a high half. Their methods receive
// just the low 16 bits as the id, so a rebuilt message could not restore anything above them.
TEST_F(WindowTest, DefaultEventMethodsRebuildTheirMessage) {
  // A plain window object: the methods that forward hand the previous
  // procedure the same message, halves joined low first.
  const Received rows[] = {
      {WM_MOVE, 0, 0},
      {WM_COMMAND, 0x1234, 0x00010002},
      {WM_SYSCOMMAND, SC_CLOSE, 0x00000002},
      {WM_HELP, 7, 0x00030001},
      {WM_CONTROL, 0x00040065, 9},
      {WM_DRAWITEM, 3, 44},
      {WM_MEASUREITEM, 3, 45},
      {WM_MOUSEMOVE, 0x00140010, 0x00020001},
  };
  HWND h = Recording::make();
  GuiWindow w;
  ASSERT_TRUE(w.Attach(h, 1));
  for (const Received& row : rows) {
    Recording::log.clear();
    WinSendMsg(h, row.msg, MPFROMLONG(row.mp1), MPFROMLONG(row.mp2));
    // The whole log is compared, so a message forwarded twice fails as surely as one that is lost.
    EXPECT_EQ(Recording::log, std::vector<Received>{row}) << row.msg;
  }
  // The methods that do nothing keep their messages from the default
  // procedure only where the table says so: a drop is not passed on.
  Recording::log.clear();
  EXPECT_EQ(LONGFROMMR(WinSendMsg(h, 0x032F, nullptr, nullptr)), 0u);
  EXPECT_TRUE(Recording::log.empty());
}

// Handles WM_USER when `takes` is set, recording that it saw it.
struct Handler : GuiWindow::EventHandler {
  // The vector is held by reference and must outlive the handler. The name doubles as the
  // handler's mark in the results.
  Handler(std::vector<int>& seen, int name, bool takes) : seen(seen), name(name), takes(takes) {}
  BOOL Event(GuiWindow&, ULONG msg, MPARAM, MPARAM, MRESULT& result) override {
    if (msg != WM_USER) return 0;
    seen.push_back(name);
    // Set even when the handler declines. The tests can thus show that the result of a handler
    // returning 0 is ignored.
    result = MRFROMLONG(100 + name);
    return takes;
  }
  std::vector<int>& seen;
  int name;
  bool takes;
};

TEST_F(WindowTest, HandlersNewestFirstAndShortCircuit) {
  HWND h = Recording::make();
  GuiWindow w;
  ASSERT_TRUE(w.Attach(h, 1));
  std::vector<int> seen;
  // Declared after the window and the vector, so the handlers are destroyed first and detach while
  // both still exist.
  Handler first(seen, 1, false), second(seen, 2, false), taker(seen, 3, true);
  w.AddHandler(first);
  w.AddHandler(second);
  // Both handlers wrote 101 or 102 into the result and returned 0, so the 5 from SetUp must win.
  EXPECT_EQ(LONGFROMMR(WinSendMsg(h, WM_USER, nullptr, nullptr)), 5u) << "nobody took it: the default answers";
  EXPECT_EQ(seen, (std::vector<int>{2, 1}));

  seen.clear();
  w.AddHandler(taker);
  Recording::log.clear();
  // The taker was added last and so runs first; its 100 + 3 becomes the message result.
  EXPECT_EQ(LONGFROMMR(WinSendMsg(h, WM_USER, nullptr, nullptr)), 103u);
  EXPECT_EQ(seen, std::vector<int>{3}) << "the older handlers never see a taken message";
  EXPECT_TRUE(Recording::log.empty());

  // Attached twice, removed completely by one call.
  w.AddHandler(second);
  // The list is now first, second, taker, second. Removing the taker drops one entry and removing
  // second drops two, which leaves first alone.
  w.RemoveHandler(taker);
  w.RemoveHandler(second);
  EXPECT_EQ(w.handlers()._get_Count(), 1u);
  // The link is kept on both sides, so the handler's own window list must empty as well.
  EXPECT_EQ(second.windows()._get_Count(), 0u);
  seen.clear();
  WinSendMsg(h, WM_USER, nullptr, nullptr);
  EXPECT_EQ(seen, std::vector<int>{1});

  // A handler that goes away leaves its windows; a window that goes away
  // leaves its handlers.
  {
    Handler brief(seen, 4, false);
    w.AddHandler(brief);
  }
  EXPECT_EQ(w.handlers()._get_Count(), 1u);
  {
    // Handlers can be added to an object that has no window. Here first counts w and other, then
    // drops back to one when other goes out of scope.
    GuiWindow other;
    other.AddHandler(first);
    EXPECT_EQ(first.windows()._get_Count(), 2u);
  }
  EXPECT_EQ(first.windows()._get_Count(), 1u);
}

TEST_F(WindowTest, DestroyUnbindsAndTextIsCachedPerRead) {
  HWND h = WinCreateWindow(HWND_DESKTOP, WC_STATIC, "first", 0, 10, 20, 30, 40, 0, HWND_TOP, 9, nullptr, nullptr);
  ASSERT_NE(h, 0u);
  GuiWindow w;
  // Not owned: the test destroys the window itself further down, and the object must notice.
  ASSERT_TRUE(w.Attach(h, 0));
  const char* one = w._get_text();
  EXPECT_STREQ(one, "first");
  // From here on the pointer in one is dead, because the object's text buffer lasts only until the
  // next get or set.
  w._set_text("second text");
  const char* two = w._get_text();
  EXPECT_STREQ(two, "second text");  // the first buffer is freed (the sanitizers watch)
  EXPECT_EQ(w._get_ID(), 9u);
  EXPECT_EQ(w._get_left(), 10);
  EXPECT_EQ(w._get_bottom(), 20);
  w._set_width(55);
  // Changing one dimension must leave the other as it was: the height stays at the 40 given at
  // creation.
  EXPECT_EQ(w._get_width(), 55);
  EXPECT_EQ(w._get_height(), 40);
  w._set_tabstop(1);
  EXPECT_EQ(w._get_tabstop(), 1u);
  EXPECT_EQ(w._get_style() & WS_TABSTOP, WS_TABSTOP);
  w._set_tabstop(0);
  EXPECT_EQ(w._get_tabstop(), 0u);
  // Compares addresses: the parent handle must lead back to the application's existing desktop
  // object, not to a new wrapper.
  EXPECT_EQ(w._get_parent(), &app.desktop());

  WinDestroyWindow(h);
  EXPECT_EQ(w._get_handle(), 0u) << "the destroy message unbinds";
  EXPECT_EQ(GuiWindow::Find(h), nullptr);
}

TEST_F(WindowTest, UnboundObjectsFailQuietly) {
  GuiWindow w;
  EXPECT_EQ(w._get_left(), 0);
  EXPECT_EQ(w._get_width(), 0);
  EXPECT_EQ(w._get_height(), 0);
  EXPECT_EQ(w._get_bottom(), 0);
  // The text of an unbound object is an empty string rather than null, so callers can read it
  // without a check.
  EXPECT_STREQ(w._get_text(), "");
  EXPECT_EQ(w._get_parent(), nullptr);
  EXPECT_EQ(w._get_owner(), nullptr);
  EXPECT_EQ(w._get_sibling(), nullptr);
  EXPECT_EQ(w._get_style(), 0u);
  EXPECT_EQ(w._get_visible(), 0u);
  EXPECT_EQ(w.SendMsg(WM_USER, nullptr, nullptr), nullptr);
  EXPECT_FALSE(w.PostMsg(WM_USER, nullptr, nullptr));
  EXPECT_FALSE(w.MoveTo(1, 2));
  EXPECT_FALSE(w.SetFocus());
  // These setters return nothing, so the test asks no more than that they get through without a
  // window.
  w._set_left(3);
  w._set_text("x");
  w._set_visible(1);
  w._set_parent(nullptr);
  GuiWindow::Enumerator none(w);
  EXPECT_EQ(none.Next(), nullptr);
  // Attaching what is not there leaves the object unbound.
  EXPECT_FALSE(w.Attach(app.desktop(), 4242, 1));
  // A nonzero handle that names no window must be refused just like a missing child.
  EXPECT_FALSE(w.Attach(0x7777, 1));
  EXPECT_EQ(w._get_handle(), 0u);
  // Handle 0 binds nothing, so the result is false although the ownership flag is still taken
  // over.
  EXPECT_FALSE(w.Attach(0, 0));
}

TEST_F(WindowTest, SecondAttachKeepsTheFirstBinding) {
  // The id 31 is chosen to be found again in the error text below.
  HWND h = Recording::make(HWND_OBJECT, 31);
  Probe first;
  ASSERT_TRUE(first.Attach(h, 1));
  GuiWindow second;
  testing::internal::CaptureStderr();
  EXPECT_FALSE(second.Attach(h, 1));
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("***ERROR*** Attempting to attach GuiWindow to an already attached window!\n"), std::string::npos)
      << err;
  // Probe does not override somGetClassName, so the existing object is reported as a GuiWindow.
  EXPECT_NE(err.find("***ERROR*** Existing window object was a GuiWindow, ID 31, handle 0x"), std::string::npos) << err;
  EXPECT_EQ(second._get_handle(), 0u);
  EXPECT_EQ(GuiWindow::Find(h), &first);
  // WM_PAINT also goes on to the previous procedure after the method, so this covers the whole
  // chain and not just the lookup of the object.
  WinSendMsg(h, WM_PAINT, nullptr, nullptr);  // reaches the first object once, no loop
  EXPECT_EQ(first.calls, std::vector<std::string>{"Paint"});
}

TEST_F(WindowTest, CloseEventHandlerAsksOnlyWhenConfirming) {
  struct Case {
    int confirm;
    ULONG answer;  // 0: no question is expected
    bool closes;
  } cases[] = {{0, 0, true}, {1, MBID_CANCEL, false}, {1, MBID_OK, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.confirm * 10 + c.answer);
    HWND h = Recording::make();
    GuiWindow w;
    ASSERT_TRUE(w.Attach(h, 1));
    CloseEventHandler handler(c.confirm);
    w.AddHandler(handler);
    Recording::log.clear();
    harness::MessageBoxSeen seen;
    // An answer is queued only where a question is expected. The check for zero pending answers
    // afterwards then proves that the box really appeared.
    if (c.answer) harness::answer_next_message_box(c.answer, &seen);
    WinSendMsg(h, WM_SYSCOMMAND, MPFROMSHORT(SC_CLOSE), MPFROM2SHORT(CMDSRC_MENU, 0));
    EXPECT_EQ(harness::pending_message_box_answers(), 0);
    if (c.answer) {
      EXPECT_EQ(seen.title, "Confirm closure");
      EXPECT_EQ(seen.text, "Press OK to exit the program");
      EXPECT_EQ(seen.style, 0x4111u);
    }
    // Looks at the last log entry, after ruling out an empty log. The close counts as passed on
    // when it reached the recording procedure, which happens without a question or after OK.
    const bool passed_on = !Recording::log.empty() && Recording::log.back().msg == WM_SYSCOMMAND;
    EXPECT_EQ(passed_on, c.closes);
    // Other system commands never ask.
    Recording::log.clear();
    // No answer is queued for this one, and the single log entry shows that the handler let it
    // through.
    WinSendMsg(h, WM_SYSCOMMAND, MPFROMSHORT(SC_MINIMIZE), nullptr);
    EXPECT_EQ(Recording::log.size(), 1u);
    app.Yield();
  }
}

TEST_F(WindowTest, EnumeratorWalksChildObjects) {
  HWND parent = Recording::make();
  HWND a = Recording::make(parent, 1), b = Recording::make(parent, 2), c = Recording::make(parent, 3);
  // The objects are destroyed in reverse order: the children unbind first, then p destroys the
  // parent window it owns and its child windows with it.
  GuiWindow p, wa, wb;
  ASSERT_TRUE(p.Attach(parent, 1));
  ASSERT_TRUE(wa.Attach(a, 0));
  ASSERT_TRUE(wb.Attach(b, 0));
  // Top first: the last created is on top. A child without an object
  // yields null.
  GuiWindow::Enumerator e(p);
  std::vector<GuiWindow*> seen;
  // A fixed count of four, three children and the end, because null alone does not mark the end.
  // The child c is on top and has no object, so a loop that stopped at null would miss b and a.
  for (int i = 0; i < 4; ++i) seen.push_back(e.Next());
  EXPECT_EQ(seen, (std::vector<GuiWindow*>{nullptr, &wb, &wa, nullptr}));
  (void)c;
}

}  // namespace
}  // namespace zvx
