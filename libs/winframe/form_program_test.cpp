// The form program frame, run in-process on the headless window system: a
// form loaded from its template, driven by keyboard and closed by each
// close path, with the exit status each gives; command-line errors and a
// form that cannot be loaded.
#include "winframe/form_program.h"

#include "win/msgbox.h"

#include "platform/pmharness.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace zvx {
namespace {

const bool headless = [] {
  setenv("ZVX_PM_BACKEND", "headless", 1);
  return true;
}();

constexpr ULONG ok_result = 7, apply_result = 8;

// The tested program's form. The script's steps run once the modal loop
// has started, each after what the step before posted; push buttons
// dismiss the form with their own results.
class TestForm : public ProgramForm {
public:
  using Step = std::function<void(TestForm&)>;
  TestForm(GuiApplication& app, int confirm, ULONG dialog, std::vector<Step> script)
      : ProgramForm(confirm), app_(app), dialog_(dialog), script_(std::move(script)) {}

  BOOL Load(GuiWindow* parent, GuiWindow* owner) override {
    if (!GuiForm::Load(app_, dialog_, parent, owner)) return false;
    GuiWindow* controls[] = {&name, &small, &large, &ok, &apply};
    const ULONG ids[] = {101, 102, 103, DID_OK, 104};
    for (int i = 0; i < 5; ++i) {
      controls[i]->Attach(*this, ids[i], 1);
      controls[i]->_set_owner(this);  // notifications and keys come to the form
    }
    return true;
  }
  ULONG Process() override {
    PostMsg(WM_USER, nullptr, nullptr);
    return GuiForm::Process();
  }
  MRESULT Event(ULONG msg, MPARAM mp1, MPARAM mp2) override {
    if (msg == WM_USER && next_ < script_.size()) {
      script_[next_++](*this);
      if (next_ < script_.size()) PostMsg(WM_USER, nullptr, nullptr);
      return nullptr;
    }
    return ProgramForm::Event(msg, mp1, mp2);
  }
  MRESULT Command(ULONG command, USHORT, USHORT) override {
    commands.push_back(command);
    if (command == DID_OK) Dismiss(ok_result);
    if (command == 104) Dismiss(apply_result);
    return nullptr;
  }

  GuiEntryField name;
  GuiButton small, large, ok, apply;
  std::vector<ULONG> commands;

private:
  GuiApplication& app_;
  ULONG dialog_;
  std::vector<Step> script_;
  std::size_t next_ = 0;
};

const FormProgram program{.name = "FORMTEST", .title = "Form test", .usage = "FORMTEST [/?] [/CONFIRMCLOSE]",
                          .help_panel = 3002};

// Runs the program with `args`; every message box it shows is answered
// with OK and recorded.
struct Outcome {
  int status = -1;
  std::vector<harness::MessageBoxSeen> boxes;
};

Outcome run(std::vector<std::string> args, std::vector<TestForm::Step> script, ULONG dialog = 3000,
        int boxes = 1) {
  Outcome r;
  r.boxes.resize(boxes);
  for (auto& seen : r.boxes) harness::answer_next_message_box(MBID_OK, &seen);
  args.insert(args.begin(), "formtest");
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  r.status = run_form_program(int(args.size()), argv.data(), program,
                              [&](GuiApplication& app, const FormStart& start) {
                                return std::make_unique<TestForm>(app, start.confirm_close, dialog, script);
                              });
  // Answers left over: fewer boxes than expected.
  EXPECT_EQ(harness::pending_message_box_answers(), 0);
  return r;
}

HWND top(TestForm& f) { return f.frame()._get_handle(); }

// As the system menu's Close item does it: the modal loop handles it after
// the step.
void close_from_system_menu(TestForm& f) {
  f.frame().PostMsg(WM_SYSCOMMAND, MPFROMSHORT(SC_CLOSE), MPFROM2SHORT(CMDSRC_MENU, 0));
}

TEST(FormProgram, KeyboardAndCloseGiveTheirExitStatus) {
  struct Case {
    const char* what;
    std::vector<std::string> args;
    TestForm::Step script;
    int status;
  } cases[] = {
      {"Enter in the entry field clicks the default button", {},
       [](TestForm& f) {
         f.name.SetFocus();
         harness::type(f.name._get_handle(), "ab");
         harness::key(top(f), VK_ENTER);
       },
       ok_result},
      {"a mnemonic clicks its button", {},
       [](TestForm& f) {
         f.name.SetFocus();
         harness::key(top(f), 0, U'a', KC_ALT);
       },
       apply_result},
      {"an arrow in the radio group moves and clicks", {},
       [](TestForm& f) {
         f.small.SetFocus();
         harness::key(top(f), VK_DOWN);
         EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), f.large._get_handle());
         EXPECT_EQ(f.large._get_checked(), 1u);
         f.Dismiss(9);
       },
       9},
      {"closed from the system menu", {}, close_from_system_menu, 0},
      {"Escape cancels", {},
       [](TestForm& f) {
         f.name.SetFocus();
         harness::key(top(f), VK_ESC);
       },
       DID_CANCEL},
      {"a help request goes on", {"/?"}, [](TestForm& f) { f.Dismiss(4); }, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Outcome r = run(c.args, {c.script});
    EXPECT_EQ(r.status, c.status);
    ASSERT_EQ(r.boxes.size(), 1u);
    EXPECT_EQ(r.boxes[0].title, "FORMTEST Error");
    EXPECT_EQ(r.boxes[0].text, "Help is not available: the help library ZVX21.HLP cannot be opened. The program "
                               "goes on without help.")
        << "the program goes on without help";
  }
}

TEST(FormProgram, ConfirmCloseAsksFirst) {
  harness::MessageBoxSeen question;
  Outcome r = run({"-confirmclose"}, {[&](TestForm& f) {
                                       harness::answer_next_message_box(MBID_CANCEL, &question);
                                       close_from_system_menu(f);
                                     },
                                     [&](TestForm& f) {
                                       EXPECT_TRUE(f.frame()._get_visible()) << "Cancel keeps the form";
                                       EXPECT_EQ(question.title, "Confirm closure");
                                       EXPECT_EQ(question.text, "Press OK to exit the program");
                                       harness::answer_next_message_box(MBID_OK);
                                       close_from_system_menu(f);
                                     }});
  EXPECT_EQ(r.status, 0);
}

TEST(FormProgram, F3ClosesThroughTheConfirmation) {
  {
    GuiApplication probe;
    if (!WinLoadAccelTable(probe._get_AnchorHandle(), probe._get_handle(), 3000))
      GTEST_SKIP() << "the window system loads no accelerator tables yet";
  }
  harness::MessageBoxSeen question;
  Outcome r = run({"/confirmclose"}, {[&](TestForm& f) {
                    harness::answer_next_message_box(MBID_OK, &question);
                    // Pressed as a user would; the modal loop handles it.
                    WinInjectKey(top(f), true, VK_F3, 0);
                    WinInjectKey(top(f), false, VK_F3, 0);
                  }});
  EXPECT_EQ(question.title, "Confirm closure");
  EXPECT_EQ(r.status, 0);
}

TEST(FormProgram, LoadedFormReadsItsFrame) {
  Outcome r = run({}, {[](TestForm& f) {
    EXPECT_EQ(f._get_sysmenu(), 1u);
    EXPECT_EQ(f._get_buttons(), GuiForm::minimise_maximise) << "the min/max control stands for both buttons";
    EXPECT_EQ(f._get_vertscroll(), 0u) << "no scroll bars in the template";
    EXPECT_EQ(f._get_horzscroll(), 0u);
    EXPECT_EQ(f._get_VertScroll()._get_handle(), 0u);
    EXPECT_STREQ(f._get_text(), "Form test") << "the text is the frame's";
    f._set_buttons(GuiForm::hide);
    EXPECT_EQ(f._get_buttons(), GuiForm::hide);
    f._set_buttons(GuiForm::Buttons(7));
    EXPECT_EQ(f._get_buttons(), GuiForm::no_buttons);
    LONG x, y, cx, cy;
    EXPECT_TRUE(f.GetClientRect(x, y, cx, cy));
    EXPECT_GT(cx, 0);
    f.Dismiss(3);
  }});
  EXPECT_EQ(r.status, 3);
}

TEST(FormProgram, CommandLineErrorsAndAMissingForm) {
  struct Case {
    std::vector<std::string> args;
    ULONG dialog;
    std::string text;
  } cases[] = {
      {{"-bogus"}, 3000, "Unknown switch \"b\" in \"-bogus\".\nUsage: FORMTEST [/?] [/CONFIRMCLOSE]"},
      {{"stray"}, 3000, "Too many operands: \"stray\".\nUsage: FORMTEST [/?] [/CONFIRMCLOSE]"},
      {{}, 3999, "The window of this program cannot be loaded."},
  };
  for (const Case& c : cases) {
    bool ran = false;
    Outcome r = run(c.args, {[&](TestForm&) { ran = true; }}, c.dialog);
    EXPECT_EQ(r.status, 1);
    EXPECT_FALSE(ran) << "no form is run";
    EXPECT_EQ(r.boxes[0].text, c.text);
    EXPECT_EQ(r.boxes[0].title, "FORMTEST Error");
  }
}

TEST(FormProgram, MakeFlagsAsATable) {
  using F = GuiForm;
  struct Row {
    int wanted;  // the argument that is set (-1: none)
    F::Buttons buttons;
    ULONG flags;
  } rows[] = {
      {-1, F::no_buttons, 0},         {0, F::no_buttons, 0x1},        {1, F::no_buttons, 0x2},
      {2, F::no_buttons, 0x4},        {-1, F::minimise, 0x10},        {-1, F::maximise, 0x20},
      {-1, F::minimise_maximise, 0x30}, {-1, F::hide, 0x01000000},     {-1, F::hide_maximise, 0x01000020},
      {-1, F::Buttons(6), 0},         {4, F::no_buttons, 0x40},       {5, F::no_buttons, 0x80},
      {6, F::no_buttons, 0x8},        {7, F::no_buttons, 0x200},      {8, F::no_buttons, 0x100},
      {9, F::no_buttons, 0x8000},     {10, F::no_buttons, 0x4000},    {11, F::no_buttons, 0x400},
      {12, F::no_buttons, 0x10000},   {13, F::no_buttons, 0x1000},    {14, F::no_buttons, 0x800},
      {15, F::no_buttons, 0x2000},    {16, F::no_buttons, 0x40000000},
  };
  for (const Row& row : rows) {
    ULONG a[17] = {};
    if (row.wanted >= 0) a[row.wanted] = 5;  // any nonzero value
    EXPECT_EQ(F::MakeFlags(a[0], a[1], a[2], row.buttons, a[4], a[5], a[6], a[7], a[8], a[9], a[10], a[11], a[12],
                           a[13], a[14], a[15], a[16]),
              row.flags)
        << row.wanted << " " << row.buttons;
  }
}

}  // namespace
}  // namespace zvx
