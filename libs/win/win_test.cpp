// The application core of the class library: the object vector, thread
// objects and their list, the application object with its hooks and the
// window registry. The window system runs headless.
#include "win/application.h"
#include "win/som.h"
#include "win/thread.h"
#include "win/window.h"
#include "platform/pmdos.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support/scratch.h"

namespace zvx {
namespace {

// Every test runs the window system headless.
const bool headless = [] {
  // Runs as a static initializer, so the variable is in place before main() starts the first test.
  setenv("ZVX_PM_BACKEND", "headless", 1);
  return true;
}();

class Named : public SOMObject {
public:
  explicit Named(int n) : n(n) {}
  int n;
};

// The speaker writes its tones into a file.
class SpeakerLog {
public:
  SpeakerLog() { setenv("ZVX_SPEAKER", ("log:" + path_).c_str(), 1); }
  // Unset again so that later tests do not log to this object's file.
  ~SpeakerLog() { unsetenv("ZVX_SPEAKER"); }
  std::string tones() const { return test::read_file(path_); }

private:
  // Must stay declared before path_, whose initializer uses it: members are constructed in the
  // order of their declaration.
  test::ScratchDir scratch_;
  std::string path_ = scratch_ / "speaker.log";
};

TEST(SOMVector, AppendInsertRemoveAndIndex) {
  Named a(1), b(2), c(3);
  SOMVector v;
  EXPECT_EQ(v._get_Count(), 0u);
  EXPECT_EQ(v[0], nullptr);
  ASSERT_TRUE(v.Append(&a));
  ASSERT_TRUE(v.Append(&c));
  // Appending gave a, c; b at index 1 makes it a, b, c, and c at index 0 then makes it c, a, b, c.
  // The same element may be stored twice, and an index equal to the count is still a valid place
  // to insert but reads as null.
  ASSERT_TRUE(v.Insert(1, &b));
  ASSERT_TRUE(v.Insert(0, &c));
  ASSERT_EQ(v._get_Count(), 4u);
  EXPECT_EQ(v[0], &c);
  EXPECT_EQ(v[1], &a);
  EXPECT_EQ(v[2], &b);
  EXPECT_EQ(v[3], &c);
  EXPECT_EQ(v[4], nullptr);
  EXPECT_EQ(v.Remove(1), &a);
  EXPECT_EQ(v[1], &b);
  EXPECT_EQ(v._get_Count(), 3u);

  // At this point v holds c, b, c. Taking out its first entry must not show in either copy.
  SOMVector copy(v), assigned;
  assigned = v;
  v.Remove(0);
  EXPECT_EQ(copy._get_Count(), 3u) << "copies hold their own arrays";
  EXPECT_EQ(assigned[0], &c);
  EXPECT_STREQ(v.somGetClassName(), "SOMVector");
}

TEST(SOMVector, GrowsInStepsOf32) {
  SOMVector v;
  // Increase() takes the number of slots to add and rounds it up to a multiple of 32: 1 becomes
  // 32, then 33 becomes 64, which makes 96 in all. The 200 appends below go past that, so Append()
  // has to grow the array by itself.
  ASSERT_TRUE(v.Increase(1));
  EXPECT_EQ(v.capacity(), 32u);
  ASSERT_TRUE(v.Increase(33));
  EXPECT_EQ(v.capacity(), 32u + 64u);
  Named x(0);
  for (int i = 0; i < 200; ++i) ASSERT_TRUE(v.Append(&x));
  EXPECT_EQ(v._get_Count(), 200u);
  EXPECT_EQ(v.capacity() % 32, 0u);
}

TEST(SOMVector, RefusedIndexesAndFailedGrowthStoreNothing) {
  SpeakerLog speaker;
  Named a(1), b(2);
  SOMVector v;
  ASSERT_TRUE(v.Append(&a));
  EXPECT_FALSE(v.Insert(2, &b)) << "an index past the count is refused";
  EXPECT_EQ(v._get_Count(), 1u);
  EXPECT_EQ(v.Remove(1), nullptr);
  EXPECT_EQ(v._get_Count(), 1u);

  // A growth beyond what a 32-bit capacity can hold fails as a failed
  // allocation does: unchanged, with the alarm.
  ULONG capacity = v.capacity();
  EXPECT_FALSE(v.Increase(0xFFFFFFFF));
  EXPECT_EQ(v.capacity(), capacity);
  EXPECT_EQ(v._get_Count(), 1u);
  EXPECT_EQ(v[0], &a);
  // The comparison is exact, so one more tone from any call since the start of the test would fail
  // it.
  EXPECT_EQ(speaker.tones(), "beep 1000 1000\nbeep 1000 1000\nbeep 2000 1000\n");
}

TEST(GuiThread, ListFindsTheObjectOfEachThread) {
  EXPECT_EQ(GuiThread::Current(), nullptr);
  {
    GuiThread first;
    EXPECT_EQ(GuiThread::Current(), &first);
    EXPECT_EQ(GuiThread::Find(first._get_ID()), &first);
    EXPECT_EQ(first._get_ID(), ULONG(gettid()));

    ULONG other_id = 0;
    // Starts out non-null, so the check for null after join() proves that the thread ran and found
    // no object of its own.
    GuiThread* seen_there = &first;
    std::thread other([&] {
      seen_there = GuiThread::Current();
      // Lives on the new thread's stack and so leaves the list before join() returns.
      GuiThread mine;
      other_id = mine._get_ID();
      EXPECT_EQ(GuiThread::Find(first._get_ID()), &first) << "found from another thread";
    });
    other.join();
    EXPECT_EQ(seen_there, nullptr);
    EXPECT_NE(other_id, first._get_ID());
    EXPECT_EQ(GuiThread::Find(other_id), nullptr) << "its object is gone with it";

    // The copy stands for the calling thread, not for a second one: it has the same ID as first
    // and sits ahead of it in the list.
    GuiThread copy(first);
    EXPECT_EQ(GuiThread::Current(), &copy) << "the newest object comes first";
  }
  EXPECT_EQ(GuiThread::Current(), nullptr);
}

// Counts how often its window procedure runs.
int dispatched = 0;
MRESULT counting_proc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  // Only WM_USER counts, so the messages that come with creating and destroying the window do not
  // disturb the number.
  if (msg == WM_USER) ++dispatched;
  return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

TEST(GuiMessageThread, QueueYieldAndEventLoop) {
  GuiMessageThread thread;
  ASSERT_NE(thread._get_AnchorHandle(), 0u);
  ASSERT_NE(thread._get_QueueHandle(), 0u);
  EXPECT_EQ(GuiMessageThread::Current(), &thread);
  EXPECT_EQ(GuiAnchorThread::Current(), &thread);
  ASSERT_TRUE(WinRegisterClass(thread._get_AnchorHandle(), "Counting", counting_proc, 0, 0));
  // A child of HWND_OBJECT is never shown; it serves only to receive messages.
  HWND w = WinCreateWindow(HWND_OBJECT, "Counting", "", 0, 0, 0, 0, 0, 0, HWND_TOP, 1, nullptr,
                           nullptr);
  ASSERT_NE(w, 0u);

  dispatched = 0;
  thread.Yield();  // an empty queue returns at once
  WinPostMsg(w, WM_USER, nullptr, nullptr);
  WinPostMsg(w, WM_USER, nullptr, nullptr);
  thread.Yield();
  EXPECT_EQ(dispatched, 2);

  // The queue now gets user, quit, user. The loop dispatches the first, which raises the count
  // from 2 to 3, and ends at the quit message. The last one stays in the queue for GetMsg() and
  // DispatchMsg() below, which bring the count to 4.
  WinPostMsg(w, WM_USER, nullptr, nullptr);
  WinPostMsg(0, WM_QUIT, nullptr, nullptr);
  WinPostMsg(w, WM_USER, nullptr, nullptr);
  EXPECT_FALSE(thread.EventLoop());
  EXPECT_EQ(dispatched, 3) << "the loop stops at the quit message";
  QMSG rest;
  EXPECT_TRUE(thread.GetMsg(rest, 0, 0, 0));
  thread.DispatchMsg(rest);
  EXPECT_EQ(dispatched, 4);
  WinDestroyWindow(w);
}

TEST(GuiMessageThread, CurrentAdoptsAThreadObjectLazily) {
  GuiThread plain;
  // A plain thread object is no message thread, but it is given the window
  // system's resources all the same (released with it).
  EXPECT_EQ(GuiMessageThread::Current(), nullptr);
  {
    // This newer object hides plain from the lookup. GuiMessageThread::Current() gives it a queue
    // too, but returns null because the object is no GuiMessageThread.
    GuiAnchorThread anchor;
    EXPECT_EQ(GuiAnchorThread::Current(), &anchor);
    EXPECT_EQ(GuiMessageThread::Current(), nullptr);
  }
}

// Records the order in which hooks run.
std::vector<std::string> hook_calls;

class RecordingHook : public GuiApplication::InitTerm {
public:
  explicit RecordingHook(std::string name) : name_(std::move(name)) {}
  void Setup(GuiApplication& app) override {
    hook_calls.push_back("setup " + name_);
    // Setup runs while the application is still being constructed, and Current() must give the new
    // object by then.
    EXPECT_EQ(GuiApplication::Current(), &app);
  }
  void Cleanup(GuiApplication&) override { hook_calls.push_back("cleanup " + name_); }

private:
  std::string name_;
};

TEST(GuiApplication, ConstructionRunsHooksAndRegistersTheClasses) {
  hook_calls.clear();
  // Constructing the hooks is all it takes for the application to run them, but they must exist
  // before it does. The newest one is set up first.
  RecordingHook older("older"), newer("newer");
  {
    GuiApplication app;
    EXPECT_EQ(GuiApplication::Current(), &app);
    EXPECT_EQ(app._get_ProcessID(), ULONG(getpid()));
    // /proc/self/exe is a link to the running program; resolving it gives the full path that the
    // name has to match.
    EXPECT_EQ(std::string(app._get_name()), std::filesystem::canonical("/proc/self/exe").string());
    EXPECT_NE(app._get_QueueHandle(), 0u);
    EXPECT_EQ(GuiMessageThread::Current(), &app);
    EXPECT_EQ(app.desktop()._get_handle(), HWND_DESKTOP);
    EXPECT_EQ(GuiWindow::Find(HWND_DESKTOP), &app.desktop());
    EXPECT_STREQ(app.somGetClassName(), "GuiApplication");
    // The library's window classes exist once the application does.
    for (const char* cls : {"FormClient", "Bevelled"}) {
      HWND w = WinCreateWindow(HWND_OBJECT, cls, "", 0, 0, 0, 10, 10, 0, HWND_TOP, 1, nullptr,
                               nullptr);
      EXPECT_NE(w, 0u) << cls;
      WinDestroyWindow(w);
    }
    EXPECT_EQ(hook_calls, (std::vector<std::string>{"setup newer", "setup older"}));
  }
  EXPECT_EQ(GuiApplication::Current(), nullptr);
  EXPECT_EQ(GuiWindow::Find(HWND_DESKTOP), nullptr) << "the desktop object is gone";
  // The four entries are two setups and two cleanups. The older hook comes last in both pairs, so
  // cleanup keeps the order of setup and does not reverse it.
  EXPECT_EQ(hook_calls.back(), "cleanup older");
  EXPECT_EQ(hook_calls.size(), 4u);
}

TEST(GuiModule, NameOfTheExecutableOrEmpty) {
  // A handle that belongs to no module must give an empty string, not null.
  GuiModule unknown(12345);
  EXPECT_STREQ(unknown._get_name(), "");
  GuiModule exe(DosQueryExecutableModule());
  GuiModule copy(exe);
  EXPECT_NE(std::string(copy._get_name()), "");
  // Compares the two pointers, not the texts.
  EXPECT_NE(copy._get_name(), exe._get_name()) << "a copy holds its own name";
}

TEST(GuiWindow, RegistryBucketsKeepHandlesApart) {
  GuiWindow a, b, c;
  // The registry picks a bucket by the handle modulo 127, so these three collide on purpose: 4096,
  // 4223 and 4350 all leave 32.
  a.SetHandle(0x1000);
  b.SetHandle(0x1000 + 127);
  c.SetHandle(0x1000 + 254);
  EXPECT_EQ(GuiWindow::Find(0x1000), &a);
  EXPECT_EQ(GuiWindow::Find(0x1000 + 127), &b);
  EXPECT_EQ(GuiWindow::Find(0x1000 + 254), &c);
  // New entries go to the front, so the chain is c, b, a. Taking out the middle one has to join c
  // to a, which the lookups below check from both sides.
  b.ResetHandle();
  EXPECT_EQ(GuiWindow::Find(0x1000 + 127), nullptr);
  EXPECT_EQ(GuiWindow::Find(0x1000 + 254), &c);
  EXPECT_EQ(GuiWindow::Find(0x1000), &a);
  // These handles belong to no real window. Resetting them here means that the destructors find
  // handle 0 and make no window system calls for them.
  a.ResetHandle();
  c.ResetHandle();
}

TEST(GuiWindow, AttachRoutesMessagesAndDetachRestores) {
  GuiMessageThread thread;
  WinRegisterClass(thread._get_AnchorHandle(), "Counting", counting_proc, 0, 0);
  HWND h = WinCreateWindow(HWND_OBJECT, "Counting", "", 0, 0, 0, 0, 0, 0, HWND_TOP, 1, nullptr,
                           nullptr);
  ASSERT_NE(h, 0u);
  struct Seen : GuiWindow {
    int user = 0;
    MRESULT Event(ULONG msg, MPARAM mp1, MPARAM mp2) override {
      if (msg == WM_USER) ++user;
      // The base method hands WM_USER to DefEvent(), which calls counting_proc, the procedure in
      // place before Attach().
      return GuiWindow::Event(msg, mp1, mp2);
    }
  } object;
  ASSERT_TRUE(object.Attach(h, 1));
  dispatched = 0;
  WinSendMsg(h, WM_USER, nullptr, nullptr);
  EXPECT_EQ(object.user, 1);
  EXPECT_EQ(dispatched, 1) << "the previous procedure still sees it";
  GuiWindow second;
  EXPECT_FALSE(second.Attach(h, 0)) << "already bound";
  WinSendMsg(h, WM_USER, nullptr, nullptr);  // must not loop
  // The refused object was never entered in the registry; resetting it must leave the binding of
  // the first object alone.
  second.ResetHandle();
  object.Detach();
  EXPECT_FALSE(WinIsWindow(thread._get_AnchorHandle(), h)) << "an owned window is destroyed";
  EXPECT_EQ(object._get_handle(), 0u);
}

// Commands that reach the form client, which forwards everything else to
// its own procedure.
std::vector<ULONG> commands;
PFNWP form_client_own = nullptr;
MRESULT recording_client(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg == WM_COMMAND) commands.push_back(SHORT1FROMMP(mp1));
  return form_client_own(hwnd, msg, mp1, mp2);
}

TEST(FormClient, KeyboardMovesTheFocusAndClicksButtons) {
  GuiApplication app;
  auto make = [](ULONG style) {
    return WinCreateWindow(HWND_DESKTOP, "FormClient", "", WS_VISIBLE | style, 0, 0, 200, 100, 0,
                           HWND_TOP, 1, nullptr, nullptr);
  };
  HWND client = make(0x1);  // keyboard navigation
  ASSERT_NE(client, 0u);
  // The old procedure must be stored before the next message reaches the client, since
  // recording_client forwards to it.
  form_client_own = WinSubclassWindow(client, recording_client);
  auto button = [&](const char* text, ULONG style, ULONG id, LONG x) {
    return WinCreateWindow(client, WC_BUTTON, text, WS_VISIBLE | WS_TABSTOP | style, x, 10, 60, 20,
                           client, HWND_TOP, id, nullptr, nullptr);
  };
  HWND alpha = button("~Alpha", BS_PUSHBUTTON, 11, 10);
  HWND beta = button("~Beta", BS_PUSHBUTTON | BS_DEFAULT, 12, 80);
  ASSERT_TRUE(alpha && beta);
  auto key = [&](HWND to, USHORT flags, USHORT character, USHORT vkey) {
    MRESULT r = WinSendMsg(to, WM_CHAR, MPFROM2SHORT(flags, 0), MPFROM2SHORT(character, vkey));
    // A button posts its WM_COMMAND, so the queue is emptied here to let the command reach
    // recording_client before the caller looks at the list.
    app.Yield();
    return LONGFROMMR(r);
  };

  commands.clear();
  WinSetFocus(HWND_DESKTOP, alpha);
  // A result of 1 means that the client used the key, 0 that it did not.
  EXPECT_EQ(key(client, KC_VIRTUALKEY, 0, VK_TAB), 1u);
  EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), beta);
  EXPECT_EQ(key(client, KC_VIRTUALKEY, 0, VK_BACKTAB), 1u);
  EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), alpha);
  EXPECT_TRUE(commands.empty());
  // The focus is on alpha, yet the command comes from beta, the BS_DEFAULT button with ID 12.
  EXPECT_EQ(key(client, KC_VIRTUALKEY, 0, VK_NEWLINE), 1u);
  EXPECT_EQ(commands, std::vector<ULONG>{12}) << "Newline clicks the default button";
  // The character matches the letter after the tilde in ~Beta whatever its case, and adds a second
  // 12 to the list.
  EXPECT_EQ(key(client, KC_CHAR, 'b', 0), 1u);
  EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), beta) << "a mnemonic focuses its button";
  EXPECT_EQ(commands, (std::vector<ULONG>{12, 12})) << "and clicks it";
  // The letter would match ~Alpha, so the 0 here and on the next line is due to the flags and not
  // to a missing mnemonic.
  EXPECT_EQ(key(client, KC_CHAR | KC_KEYUP, 'a', 0), 0u) << "key-up is not a mnemonic";
  EXPECT_EQ(key(client, KC_CHAR | KC_CTRL, 'a', 0), 0u) << "nor is Ctrl+letter";

  // Without the style bit the client leaves keys to the default procedure.
  HWND plain = make(0);
  EXPECT_EQ(key(plain, KC_VIRTUALKEY, 0, VK_TAB), 0u);
  WinDestroyWindow(plain);
  WinDestroyWindow(client);
}

}  // namespace
}  // namespace zvx
