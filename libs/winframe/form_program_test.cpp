// The form program frame, run in-process on the headless window system: a
// form loaded from its template, driven by keyboard and closed by each
// close path, with the exit status each gives; command-line errors and a
// form that cannot be loaded.
#include "winframe/form_program.h"

#include "win/msgbox.h"
#include "win/ps.h"

#include "platform/pmharness.h"
#include "platform/pmhelp.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace zvx {
namespace {

// Runs during static initialization, so the variable is set before main and therefore before any
// test constructs a GuiApplication. The bool only gives the lambda something to initialize.
const bool headless = [] {
  setenv("ZVX_PM_BACKEND", "headless", 1);
  return true;
}();

// Neither is 0, the status of a plain close, so an exit status of 7 or 8 shows which branch of
// Command dismissed the form.
constexpr ULONG ok_result = 7, apply_result = 8;

// The tested program's form. The script's steps run once the modal loop
// has started, each after what the step before posted; push buttons
// dismiss the form with their own results.
class TestForm : public ProgramForm {
public:
  using Step = std::function<void(TestForm&)>;
  // The dialog number is only stored here; windows exist once Load has run. `app` is held by
  // reference and must outlive the form, which run_form_program ensures by declaring it first.
  TestForm(GuiApplication& app, int confirm, ULONG dialog, std::vector<Step> script)
      : ProgramForm(confirm), app_(app), dialog_(dialog), script_(std::move(script)) {}

  // Creates the dialog before attaching the controls, because Attach looks for child windows of an
  // existing form. Returning false makes run_form_program show its "cannot be loaded" box and
  // return 1.
  BOOL Load(GuiWindow* parent, GuiWindow* owner) override {
    if (!GuiForm::Load(app_, dialog_, parent, owner)) return false;
    GuiWindow* controls[] = {&name, &small, &large, &ok, &apply};
    const ULONG ids[] = {101, 102, 103, DID_OK, 104};
    // The two arrays run in parallel: controls[i] gets ids[i], so `apply` is 104. Both arrays and
    // the bound 5 have to change together when a control is added.
    for (int i = 0; i < 5; ++i) {
      controls[i]->Attach(*this, ids[i], 1);
      controls[i]->_set_owner(this);  // notifications and keys come to the form
    }
    return true;
  }
  // Posts the first WM_USER before entering the loop. The message waits in the queue, so step 0
  // runs from inside the modal loop, where dismissing the form and posting to it work as in a real
  // run.
  ULONG Process() override {
    PostMsg(WM_USER, nullptr, nullptr);
    return GuiForm::Process();
  }
  // Each WM_USER runs one step. Once the script is used up, or when it is empty, the message goes
  // to the base class like any other.
  MRESULT Event(ULONG msg, MPARAM mp1, MPARAM mp2) override {
    if (msg == WM_USER && next_ < script_.size()) {
      // next_ is advanced before the step's body runs, so a WM_USER handled while the step is
      // still active would start the following step and not repeat this one.
      script_[next_++](*this);
      // Posted only after the step has returned, so it queues behind whatever the step posted. A
      // close request posted in step 0 is thus handled before step 1 looks at the result.
      if (next_ < script_.size()) PostMsg(WM_USER, nullptr, nullptr);
      return nullptr;
    }
    return ProgramForm::Event(msg, mp1, mp2);
  }
  // Records the command before acting on it, so commands without a branch here, such as the
  // popup's 502, can be checked afterwards while the form stays open.
  MRESULT Command(ULONG command, USHORT, USHORT) override {
    commands.push_back(command);
    if (command == DID_OK) Dismiss(ok_result);
    if (command == 104) Dismiss(apply_result);
    return nullptr;
  }

  GuiApplication& app() { return app_; }

  GuiEntryField name;
  GuiButton small, large, ok, apply;
  GuiPopupMenu popup;
  std::vector<ULONG> commands;

private:
  GuiApplication& app_;
  ULONG dialog_;
  std::vector<Step> script_;
  // Index of the step to run next; equal to script_.size() when none is left.
  std::size_t next_ = 0;
};

// The tests' help library, found through the HELP folders.
const bool help_library_written = [] {
  // The process id in the folder name keeps test processes running at the same time from writing
  // to each other's library.
  const std::filesystem::path dir =
      std::filesystem::path(::testing::TempDir()) / ("zvx-formtest-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  // Panel 3002 is the help_panel of the programs below, and 3003 is the one expected for the entry
  // field. The temporary stream is closed at the end of this statement, so the library is complete
  // before HELP points to it.
  std::ofstream(dir / "FORMTEST.HLP") << "ZVXHELP 1\n@panel 3002 Extended help of the form\nThe whole form.\n"
                                         "@panel 3003 The name field\nType a name.\n";
  // The last argument 1 replaces any HELP value inherited from the environment, so lookups through
  // it see this folder alone.
  setenv("HELP", dir.c_str(), 1);
  return true;
}();

// The library is named without a folder, so finding it depends on the HELP value set above.
const FormProgram program{.name = "FORMTEST", .title = "Form test", .usage = "FORMTEST [/?] [/CONFIRMCLOSE]",
                          .help_panel = 3002, .help_library = "FORMTEST.HLP"};
// Same program, but with a library that is not in the HELP folder, so that creating the help
// instance fails.
const FormProgram without_help{.name = "FORMTEST", .title = "Form test", .usage = "FORMTEST [/?] [/CONFIRMCLOSE]",
                               .help_panel = 3002, .help_library = "NOSUCHHELP.HLP"};

// Runs the program with `args`; every message box it shows is answered
// with OK and recorded.
struct Outcome {
  // Stays -1 unless run_form_program returns; no case expects that value.
  int status = -1;
  std::vector<harness::MessageBoxSeen> boxes;
};

// Runs run_form_program as main would and returns its status. `boxes` is the number of message
// boxes expected from start-up; boxes that a script provokes later are answered by the script
// itself. `script` is copied into the form, so the caller's steps stay usable.
Outcome run(std::vector<std::string> args, std::vector<TestForm::Step> script, ULONG dialog = 3000,
            int boxes = 0, const FormProgram& tested = program) {
  Outcome r;
  // Sized before the loop hands out element addresses. The harness fills them in during the run,
  // so the vector must not grow after this.
  r.boxes.resize(boxes);
  for (auto& seen : r.boxes) harness::answer_next_message_box(MBID_OK, &seen);
  // Has to come before the pointers are collected, since inserting may move the strings. {"/?"}
  // becomes "formtest", "/?" and a closing null pointer, with an argc of 2 that leaves the null
  // out.
  args.insert(args.begin(), "formtest");
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  r.status = run_form_program(int(args.size()), argv.data(), tested,
                              [&](GuiApplication& app, const FormStart& start) {
                                return std::make_unique<TestForm>(app, start.confirm_close, dialog, script);
                              });
  // Answers left over: fewer boxes than expected.
  EXPECT_EQ(harness::pending_message_box_answers(), 0);
  return r;
}

HWND top(TestForm& f) { return f.frame()._get_handle(); }

// The title of the help viewer serving the form, empty when none is shown.
std::string help_viewer_title(TestForm& f) {
  // Goes from the frame to its help instance and from there to the viewer window. Without a viewer
  // the handle is 0 and the result is the empty string.
  HWND viewer = WinQueryHelpViewer(WinQueryHelpInstance(top(f)));
  return viewer ? WinQueryWindowString(viewer) : std::string();
}

// As the system menu's Close item does it: the modal loop handles it after
// the step.
void close_from_system_menu(TestForm& f) {
  f.frame().PostMsg(WM_SYSCOMMAND, MPFROMSHORT(SC_CLOSE), MPFROM2SHORT(CMDSRC_MENU, 0));
}

// Each case is a script of one step that ends the form by a different route, and the exit status
// proves which route was taken. Closing gives 0, the buttons give their own results, and the arrow
// case picks its own value.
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
         // The focus is in the entry field, yet the key is sent to the frame. The default button's
         // DID_OK has to reach Command for the status to be 7.
         harness::key(top(f), VK_ENTER);
       },
       ok_result},
      {"a mnemonic clicks its button", {},
       [](TestForm& f) {
         f.name.SetFocus();
         // Virtual key 0 with a character and KC_ALT makes this a mnemonic and not typed text.
         // Status 8 means that command 104 arrived.
         harness::key(top(f), 0, U'a', KC_ALT);
       },
       apply_result},
      {"an arrow in the radio group moves and clicks", {},
       [](TestForm& f) {
         f.small.SetFocus();
         harness::key(top(f), VK_DOWN);
         EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), f.large._get_handle());
         EXPECT_EQ(f.large._get_checked(), 1u);
         // Moving in the radio group does not end the form, so the step does it, with a value that
         // neither button produces.
         f.Dismiss(9);
       },
       9},
      {"closed from the system menu", {}, close_from_system_menu, 0},
      {"Escape cancels", {},
       [](TestForm& f) {
         f.name.SetFocus();
         // Command has no branch that dismisses with DID_CANCEL, so this status comes from the
         // form classes beneath TestForm.
         harness::key(top(f), VK_ESC);
       },
       DID_CANCEL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Outcome r = run(c.args, {c.script});
    EXPECT_EQ(r.status, c.status);
  }
}

// Every case has two steps: its own, which asks for help, and a common one, which expects a viewer
// and ends the form with 5.
TEST(FormProgram, HelpPanelsShow) {
  struct Case {
    const char* what;
    std::vector<std::string> args;
    TestForm::Step script;
  } cases[] = {
      {"a help request shows the program's panel", {"/?"},
       [](TestForm& f) { EXPECT_EQ(help_viewer_title(f), "Form test - Extended help of the form"); }},
      {"F1 in the entry field shows its panel", {},
       [](TestForm& f) {
         EXPECT_EQ(help_viewer_title(f), "") << "no help before it is asked for";
         f.name.SetFocus();
         harness::key(top(f), VK_F1);
         EXPECT_EQ(help_viewer_title(f), "Form test - The name field");
       }},
      {"the Extended help menu item", {},
       [](TestForm& f) {
         f.frame().PostMsg(WM_SYSCOMMAND, MPFROMSHORT(SC_HELPEXTENDED), MPFROM2SHORT(CMDSRC_MENU, 0));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The check sits in a second step because the Extended help request is only posted by the
    // first. It is handled between the two, so looking for the viewer any earlier would find
    // nothing.
    Outcome r = run(c.args, {c.script, [](TestForm& f) {
                               EXPECT_NE(help_viewer_title(f), "");
                               f.Dismiss(5);
                             }});
    EXPECT_EQ(r.status, 5);
  }
}

// Combines a help request with a library that cannot be opened. One box is expected before the
// form runs, and the form must still start and close normally with status 0.
TEST(FormProgram, MissingHelpLibraryGivesMessage81AndGoesOn) {
  Outcome r = run({"/?"},
                  {[](TestForm& f) {
                    // The failed instance was never associated with the frame, so the query gives
                    // 0.
                    EXPECT_EQ(WinQueryHelpInstance(top(f)), 0u);
                    close_from_system_menu(f);
                  }},
                  3000, 1, without_help);
  EXPECT_EQ(r.status, 0);
  ASSERT_EQ(r.boxes.size(), 1u);
  EXPECT_EQ(r.boxes[0].title, "FORMTEST Error");
  EXPECT_EQ(r.boxes[0].text, "Help is not available: the help library ZVX21.HLP cannot be opened. The program "
                             "goes on without help.");
}

// The suite's help library holds the panel of every window program.
TEST(FormProgram, SuiteHelpLibraryHasEachProgramsPanel) {
  // The full path to the shared library is given here, so this test does not depend on the HELP
  // folder, which holds only FORMTEST.HLP.
  const FormProgram suite{.name = "FORMTEST", .title = "Form test", .usage = "FORMTEST", .help_panel = 1000,
                          .help_library = ZVX_SHARE_DIR "/ZVX21.HLP"};
  Outcome r = run({},
                  {[](TestForm& f) {
                    auto* help = dynamic_cast<GuiHelpInstance*>(GuiWindow::Find(WinQueryHelpInstance(top(f))));
                    ASSERT_NE(help, nullptr) << "the frame's help instance is a library object";
                    // DisplayHelp answers 0 on success. The title is checked as well, so a panel
                    // counts only if a viewer really shows it.
                    for (USHORT panel : {1000, 3000, 3001, 3002, 3003, 3005}) {
                      EXPECT_EQ(LONGFROMMR(help->DisplayHelp(panel)), 0) << panel;
                      EXPECT_NE(help_viewer_title(f), "") << panel;
                    }
                    EXPECT_EQ(LONGFROMMR(help->DisplayHelp("product")), 0) << "panels have names";
                    EXPECT_EQ(help_viewer_title(f), "Form test - Product information");
                    f.Dismiss(0);
                  }},
                  3000, 0, suite);
  EXPECT_EQ(r.status, 0);
}

// Closes twice: Cancel first, then OK. The answers are registered inside the steps, so run expects
// no start-up boxes, and its check for leftover answers fails if a close did not ask.
TEST(FormProgram, ConfirmCloseAsksFirst) {
  harness::MessageBoxSeen question;
  Outcome r = run({"-confirmclose"}, {[&](TestForm& f) {
                                       // Registered before the close is posted, because the box
                                       // appears in the modal loop after this step has returned.
                                       // `question` is filled by the time the second step reads
                                       // it.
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

// F3 must take the same path as the system menu: the same question, and status 0 after OK.
TEST(FormProgram, F3ClosesThroughTheConfirmation) {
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
    // The menu, accelerator table and icon of the dialog's identifier.
    EXPECT_EQ(f._get_appmenu(), 1u);
    SWP menu, title;
    ASSERT_TRUE(WinQueryWindowPos(WinWindowFromID(top(f), FID_MENU), &menu));
    ASSERT_TRUE(WinQueryWindowPos(WinWindowFromID(top(f), FID_TITLEBAR), &title));
    EXPECT_GT(menu.cy, 0);
    // Window coordinates grow upwards from the bottom left, so "under" means that the menu's top
    // edge is no higher than the title bar's bottom edge. With y 100 and cy 20, title.y must be at
    // least 120.
    EXPECT_LE(menu.y + menu.cy, title.y) << "the menu bar lies under the title bar";
    EXPECT_NE(WinQueryAccelTable(GuiAnchorThread::Current()->_get_AnchorHandle(), top(f)), 0u);
    EXPECT_NE(LONGFROMMR(f.frame().SendMsg(WM_QUERYICON, nullptr, nullptr)), 0);
    f._set_buttons(GuiForm::hide);
    EXPECT_EQ(f._get_buttons(), GuiForm::hide);
    // Setting 7 reads back as no_buttons, which shows that the earlier `hide` was replaced and not
    // kept.
    f._set_buttons(GuiForm::Buttons(7));
    EXPECT_EQ(f._get_buttons(), GuiForm::no_buttons);
    LONG x, y, cx, cy;
    EXPECT_TRUE(f.GetClientRect(x, y, cx, cy));
    EXPECT_GT(cx, 0);
    f.Dismiss(3);
  }});
  EXPECT_EQ(r.status, 3);
}

// Counterpart of the test above with dialog 3001: the form loads and runs, and the same queries
// for menu, accelerator table and icon all give 0.
TEST(FormProgram, FormWithoutMenuAcceleratorsOrIcon) {
  Outcome r = run({},
                  {[](TestForm& f) {
                    EXPECT_EQ(f._get_appmenu(), 0u);
                    EXPECT_EQ(WinWindowFromID(top(f), FID_MENU), 0u);
                    EXPECT_EQ(WinQueryAccelTable(GuiAnchorThread::Current()->_get_AnchorHandle(), top(f)), 0u);
                    EXPECT_EQ(LONGFROMMR(f.frame().SendMsg(WM_QUERYICON, nullptr, nullptr)), 0);
                    f.Dismiss(2);
                  }},
                  3001);
  EXPECT_EQ(r.status, 2);
}

// A size and position without "min" or "max", and a text that cannot be understood, both leave the
// frame in its normal state.
TEST(FormProgram, ShellStartsTheFormMinimisedOrMaximised) {
  struct Case {
    const char* task;  // what the shell asked for
    ULONG style;       // WS_MINIMIZED / WS_MAXIMIZED of the frame
  } cases[] = {{"min", WS_MINIMIZED}, {"max", WS_MAXIMIZED}, {"10,20,300,200", 0}, {"bogus", 0}};
  for (const Case& c : cases) {
    setenv("ZVX_TASKSIZEPOS", c.task, 1);
    // All bits set matches no expected style, so a step that never ran makes the comparison fail.
    ULONG style = ~0u;
    Outcome r = run({}, {[&](TestForm& f) {
                      // Reading the style in a step is late enough: run_form_program applies the
                      // shell's request before it calls Process.
                      style = WinQueryWindowULong(top(f), QWL_STYLE) & (WS_MINIMIZED | WS_MAXIMIZED);
                      f.Dismiss(0);
                    }});
    // Removed at once so that later runs in this process start in the normal state.
    unsetenv("ZVX_TASKSIZEPOS");
    EXPECT_EQ(style, c.style) << c.task;
    EXPECT_EQ(r.status, 0);
  }
}

TEST(FormProgram, PopupMenuAndBitmapOfTheResources) {
  Outcome r = run({}, {[](TestForm& f) {
                         GuiWindowPS ps(f);
                         // The bitmap is requested at 32 by 8, and the size query below confirms
                         // that it was made at that size.
                         const ULONG bitmap = ps.LoadBitmap(f.app(), 3000, 32, 8);
                         ASSERT_NE(bitmap, 0u);
                         SIZEL size{};
                         EXPECT_TRUE(GpiQueryBitmapSize(bitmap, &size));
                         EXPECT_EQ(size.cx, 32);
                         EXPECT_EQ(size.cy, 8);
                         GpiDeleteBitmap(bitmap);
                         EXPECT_EQ(ps.LoadBitmap(f.app(), 3999, 0, 0), 0u) << "no such bitmap";

                         ASSERT_TRUE(f.popup.Load(nullptr, f.app(), 3002));
                         // PU_SELECTITEM with item 502 opens the menu with that item already
                         // selected, so a single Enter is enough to choose it.
                         EXPECT_TRUE(f.popup.Popup(&f, &f, 20, 20, 502, GuiPopupMenu::keep_in_window,
                                                   GuiPopupMenu::keyboard, PU_SELECTITEM));
                         EXPECT_TRUE(f.popup._get_visible());
                         harness::key(f.popup._get_handle(), VK_ENTER);
                       },
                       [](TestForm& f) {
                         // Checked in a second step, after the loop has delivered the menu's
                         // command. Command only records 502, so the form is still there to be
                         // examined.
                         EXPECT_FALSE(f.popup._get_visible());
                         EXPECT_EQ(f.commands, std::vector<ULONG>{502}) << "the selected item is chosen";
                         // This menu was never loaded, so Popup has to report failure.
                         GuiPopupMenu unbound;
                         EXPECT_FALSE(unbound.Popup(&f, &f, 0, 0, 0, GuiPopupMenu::none, GuiPopupMenu::any, 0));
                         f.Dismiss(6);
                       }});
  EXPECT_EQ(r.status, 6);
}

// Each case must fail before the modal loop: one box, status 1 and no step run. "stray" fails
// because the program has no operand handler, and dialog 3999 fails in Load.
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
    Outcome r = run(c.args, {[&](TestForm&) { ran = true; }}, c.dialog, 1);
    EXPECT_EQ(r.status, 1);
    EXPECT_FALSE(ran) << "no form is run";
    EXPECT_EQ(r.boxes[0].text, c.text);
    EXPECT_EQ(r.boxes[0].title, "FORMTEST Error");
  }
}

// What a program asks of the frame: its help text printed on a help request,
// the arguments after one left unread, no "confirmclose" switch.
TEST(FormProgram, ProgramOptions) {
  // The options are changed on copies, since `program` is shared by the other tests. The table
  // refers to these copies by reference, so they must live as long as it does.
  FormProgram printing = program;
  printing.help_text = 260;
  printing.notice = "FORMTEST notice";
  FormProgram help_alone = program;
  help_alone.arguments_after_help = false;
  FormProgram no_confirm = program;
  no_confirm.confirm_close_switch = false;
  struct Case {
    const char* what;
    const FormProgram& tested;
    std::vector<std::string> args;
    int status;          // 4: the window ran
    std::string box;     // the one command-line error shown, if any
    std::string output;  // a line printed on standard output
  } cases[] = {
      {"the help text, then the window", printing, {"-?"}, 4, "", "Usage: FORMTEST [/?] [/CONFIRMCLOSE]\n"},
      {"no help text without a help request", printing, {}, 4, "", ""},
      {"arguments after help are read", program, {"/?", "stray"}, 1, "Too many operands: \"stray\".", ""},
      {"or left unread", help_alone, {"/?", "stray", "/bogus"}, 4, "", ""},
      {"read without a help request", help_alone, {"stray"}, 1, "Too many operands: \"stray\".", ""},
      {"no confirmclose switch", no_confirm, {"/CONFIRMCLOSE"}, 1, "Unknown switch \"C\" in \"/CONFIRMCLOSE\".", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    bool helped = false;
    ::testing::internal::CaptureStdout();
    Outcome r = run(c.args,
                    {[&](TestForm& f) {
                      // Read while the form is up, because the viewer is looked up through the
                      // form's frame.
                      helped = help_viewer_title(f) != "";
                      f.Dismiss(4);
                    }},
                    3000, c.box.empty() ? 0 : 1, c.tested);
    const std::string output = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(r.status, c.status);
    if (!c.box.empty()) {
      // Only the beginning is compared, as the usage line follows it in the box's text.
      EXPECT_EQ(r.boxes[0].text.substr(0, c.box.size()), c.box) << r.boxes[0].text;
    }
    if (c.status == 4) {
      // Limited to rows whose window ran. In {"/?", "stray"} help is requested too, but the
      // operand ends the run first and `helped` stays false.
      EXPECT_EQ(helped, c.args.size() > 0 && c.args[0].ends_with("?"));
    }
    if (c.output.empty())
      EXPECT_EQ(output, "");
    else
      EXPECT_NE(output.find(c.output), std::string::npos) << output;
  }
}

// Each row sets at most one argument and names the one flag it must produce. Combined buttons are
// the sum of their parts: minimise_maximise is 0x10 with 0x20, which is 0x30. Buttons(6) yields no
// flag.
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
    // Indexes follow the parameter positions. Position 3 is the buttons value, passed from the
    // row, so a[3] is not used and no row names 3.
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
