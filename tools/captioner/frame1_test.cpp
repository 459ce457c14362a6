// Captioner's window in-process on the headless window system: the rows a
// listing makes, descriptions edited as a user edits them (Alt+click, F2,
// Enter on a row, a double-click; Enter ends, Escape cancels) and the
// attribute's bytes each edit leaves.
#include "captioner/frame1.h"

#include <gtest/gtest.h>
#include <sys/xattr.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>

#include "captioner/captioner_program.h"
#include "platform/pmharness.h"
#include "support/in_process_program.h"
#include "support/scratch.h"
#include "win/application.h"

namespace zvx {
namespace {

// Set while statics are initialised, before a fixture creates its GuiApplication, so that the
// window system starts with this backend.
const bool headless = [] {
  ::setenv("ZVX_PM_BACKEND", "headless", 1);
  return true;
}();

// Builds an attribute value byte by byte, so zero bytes survive where a plain C string would end.
// For example, value({0xFD, 0xFF, 8, 0}, "New text") gives 12 bytes: two for the type, the length
// 8 with its low byte first, and eight characters.
std::string value(std::initializer_list<int> head, const std::string& text = "") {
  std::string s;
  for (int b : head) s.push_back(char(b));
  return s + text;
}

// Sets up four files, one for each state of the attribute: absent, text, another type, and a
// length that claims more than is there. The bytes 0xFF 0x7F in crafted.txt announce 32767
// characters, but five follow.
class CaptionerForm : public ::testing::Test {
 protected:
  void SetUp() override {
    root = scratch.path() + "/";
    scratch.write("plain.txt", "x");
    const std::string described = scratch.write("described.txt", "xy");
    // The count 11 is 4 header bytes plus the 7 of "Holiday"; it must be given because the literal
    // contains a zero. This first write also finds out whether the file system takes user
    // attributes.
    if (::setxattr(described.c_str(), "user..SUBJECT", "\xFD\xFF\x07\x00Holiday", 11, 0) != 0)
      GTEST_SKIP() << "no user extended attributes here";
    set("other.txt", value({0xFE, 0xFF, 2, 0}, "hi"));
    set("crafted.txt", value({0xFD, 0xFF, 0xFF, 0x7F}, "short"));
  }
  // The result of setxattr is not checked, since SetUp has already skipped the test where
  // attributes are unsupported.
  void set(const std::string& name, const std::string& bytes) {
    const std::string path = scratch.write(name, "x");
    ::setxattr(path.c_str(), "user..SUBJECT", bytes.data(), bytes.size(), 0);
  }
  // Compares raw bytes, header included. A value longer than the buffer makes getxattr fail and
  // reads as "(none)", so test texts must stay short.
  std::string stored(const std::string& name) {
    char buffer[256];
    const ssize_t n = ::getxattr((root + name).c_str(), "user..SUBJECT", buffer, sizeof buffer);
    return n < 0 ? "(none)" : std::string(buffer, std::size_t(n));
  }
  // The rows by name, in the container's order.
  std::map<std::string, DescriptionRecord*> rows(Frame1_WINDOW& form, std::vector<std::string>* order = nullptr) {
    // The map sorts by name, so a test that checks the container's order has to ask for it through
    // order. The pointers are valid until the form frees its rows.
    std::map<std::string, DescriptionRecord*> out;
    for (void* r = form.container.QueryRecord(nullptr, CMA_FIRST, CMA_ITEMORDER); r;
         r = form.container.QueryRecord(r, CMA_NEXT, CMA_ITEMORDER)) {
      auto* record = static_cast<DescriptionRecord*>(r);
      // Record paths start with the scratch folder; cutting off root leaves the bare file name.
      const std::string name = std::string(record->path).substr(root.size());
      out[name] = record;
      if (order) order->push_back(name);
    }
    return out;
  }
  // Walks to the last column, which is where the form puts the description; the caller checks the
  // title to be sure.
  FIELDINFO* description_field(Frame1_WINDOW& form) {
    FIELDINFO* f = static_cast<FIELDINFO*>(form.container.QueryField(nullptr, CMA_FIRST));
    while (f && f->pNextFieldInfo) f = static_cast<FIELDINFO*>(form.container.QueryField(f, CMA_NEXT));
    return f;
  }
  // The form's Load fails without a current application. As a fixture member this one outlives the
  // forms, which are locals of the test bodies.
  GuiApplication application;
  test::ScratchDir scratch;
  std::string root;
};

TEST_F(CaptionerForm, RowsShowDescriptionsAndEditsWriteThem) {
  Frame1_WINDOW form(0, {{root, "*", 0x31, 0x21}});
  ASSERT_TRUE(form.Load(&application.desktop(), nullptr));
  harness::pump();
  std::vector<std::string> order;
  auto r = rows(form, &order);
  // The directory entries "." and ".." are rows as well with these masks and the pattern "*".
  EXPECT_EQ(order, (std::vector<std::string>{".", "..", "crafted.txt", "described.txt", "other.txt", "plain.txt"}));
  const struct {
    const char* name;
    const char* shown;
  } shown[] = {{"plain.txt", ""}, {"described.txt", "Holiday"}, {"other.txt", ""}, {"crafted.txt", "short"}};
  // An attribute of another type shows as empty, and the overstated length in crafted.txt is cut
  // to the five characters present.
  for (const auto& s : shown) EXPECT_STREQ(r[s.name]->description, s.shown) << s.name;
  EXPECT_EQ(r["described.txt"]->size, 2u);
  // The first shown text is the last write date: a four-digit year, two digits each for month and
  // day, and two separators make 10.
  EXPECT_EQ(std::string(r["described.txt"]->shown[0]).size(), 10u) << r["described.txt"]->shown[0];

  FIELDINFO* description = description_field(form);
  ASSERT_NE(description, nullptr);
  ASSERT_STREQ(static_cast<const char*>(description->pTitleData), "Description");
  const HWND cnr = form.container._get_handle();
  struct Edit {
    const char* name;
    const char* typed;
    bool cancel;
    std::string after;
  } edits[] = {
      {"described.txt", "New text", false, value({0xFD, 0xFF, 8, 0}, "New text")},
      {"other.txt", "Now text", false, value({0xFD, 0xFF, 8, 0}, "Now text")},  // another type is replaced
      {"plain.txt", "Never", true, "(none)"},                                   // Escape cancels
      {"crafted.txt", "", false, value({0xFD, 0xFF, 0, 0})},                    // emptied: 4 bytes remain
  };
  // Each round reads the file straight after its edit, so the write must happen when the edit ends
  // and not when the form closes. For plain.txt, "(none)" shows that a cancelled edit does not
  // even create the attribute.
  for (const Edit& e : edits) {
    // The editor starts with the old text selected, so typing replaces it;
    // an empty text is typed as Delete.
    RECORDCORE* record = &r[e.name]->core;
    if (*e.typed) {
      ASSERT_TRUE(harness::edit_cell(cnr, record, description, e.typed, e.cancel)) << e.name;
    } else {
      // F2 works on the row with the cursor, so the cursor is put there first.
      WinSendMsg(cnr, CM_SETRECORDEMPHASIS, record, MPFROM2SHORT(1, CRA_CURSORED));
      harness::key(cnr, VK_F2);
      // An open editor holds the focus. Checking that its parent is the container tells it apart
      // from the container itself, which would have the focus if F2 had done nothing.
      const HWND editor = WinQueryFocus(HWND_DESKTOP);
      ASSERT_EQ(WinQueryWindow(editor, QW_PARENT), cnr) << "F2 opens the editor";
      harness::key(editor, VK_DELETE);
      harness::key(editor, VK_ENTER);
    }
    EXPECT_EQ(stored(e.name), e.after) << e.name;
  }
  // Entering a row (Enter) or double-clicking its description edits the
  // description too; a double click elsewhere on the row enters it.
  struct Opening {
    const char* how;
    const char* typed;
    // Returns void because the fatal assertions inside need it. Such a failure leaves just the
    // lambda; the loop then goes on to its own check for an editor.
    std::function<void(RECORDCORE*)> open;
  } openings[] = {
      {"Enter", "Entered",
       [&](RECORDCORE* record) {
         WinSendMsg(cnr, CM_SETRECORDEMPHASIS, record, MPFROM2SHORT(1, CRA_CURSORED));
         WinSetFocus(HWND_DESKTOP, cnr);
         // This takes the form's own path: CN_ENTER reaches Control, which posts the message that
         // opens the editor on the cursored row.
         harness::key(cnr, VK_ENTER);
       }},
      {"a double click on the description", "Clicked",
       [&](RECORDCORE* record) {
         // The description is the only column right of the split bar.
         QUERYRECORDRECT query;
         query.pRecord = record;
         query.fRightSplitWindow = 1;
         RECTL cell;
         ASSERT_TRUE(WinSendMsg(cnr, CM_QUERYRECORDRECT, &cell, &query));
         harness::double_click(cnr, cell.xLeft + 10, (cell.yBottom + cell.yTop) / 2);
       }},
      {"a double click on the name", "Named",
       [&](RECORDCORE* record) {
         QUERYRECORDRECT query;
         query.pRecord = record;
         RECTL row;
         ASSERT_TRUE(WinSendMsg(cnr, CM_QUERYRECORDRECT, &row, &query));
         // The name column is read-only, so the click enters the row instead of opening an editor
         // in that cell, and the form opens the one for the description.
         harness::double_click(cnr, row.xLeft + 10, (row.yBottom + row.yTop) / 2);
       }},
  };
  // The rounds share one file, so each one replaces the text of the round before: "Entered", then
  // "Clicked", then "Named".
  for (const Opening& o : openings) {
    o.open(&r["plain.txt"]->core);
    // The editor starts with the old text selected: typing replaces it.
    const HWND editor = WinQueryFocus(HWND_DESKTOP);
    ASSERT_EQ(WinQueryWindow(editor, QW_PARENT), cnr) << o.how << " opens the editor";
    harness::type(editor, o.typed);
    harness::key(editor, VK_ENTER);
    // The expected length is worked out from the typed text, 7 for "Entered" and 5 for "Named".
    // With the high byte fixed at 0 this holds for texts under 256 characters.
    EXPECT_EQ(stored("plain.txt"), value({0xFD, 0xFF, int(std::strlen(o.typed)), 0}, o.typed)) << o.how;
  }
  // Frees the rows, so the pointers in r must not be used after this.
  form.Unload();
}

// Help lists the current folder: the file specifications and switches
// after the request are not looked at.
TEST(CaptionerProgram, HelpRequestShowsItsPanel) {
  // Either argument after /? would bring up an error box if it were read: the folder does not
  // exist and Q is not a switch.
  test::expect_help_request(captioner::run, "captioner", {"/?", "missing/*.txt", "/Q"}, "Edit file descriptions",
                            "Edit file descriptions - Editing file descriptions",
                            "Usage: CAPTIONER [/?] [/A[[+|-]drash]] [/S[[+|-]drash]] [/CONFIRMCLOSE[-|+]] [Filespecs ...]");
}

TEST_F(CaptionerForm, SortMenuOrdersTheRows) {
  Frame1_WINDOW form(0, {{root, "*.txt", 0x21, 0x21}});
  ASSERT_TRUE(form.Load(&application.desktop(), nullptr));
  // The sizes decide the first case: described.txt has 2 bytes and the others 1 each, so those
  // three come first in path order and described.txt goes last.
  const struct {
    ULONG command;
    std::vector<std::string> order;
  } cases[] = {
      {2007, {"crafted.txt", "other.txt", "plain.txt", "described.txt"}},  // size, then path
      {2001, {"crafted.txt", "described.txt", "other.txt", "plain.txt"}},
  };
  // The cases build on each other. Sorting by size moves described.txt to the end, so the name
  // order that follows cannot be merely what the listing left behind.
  for (const auto& c : cases) {
    // As the frame hands a menu command to its client.
    form.SendMsg(WM_COMMAND, MPFROMLONG(c.command), MPFROM2SHORT(CMDSRC_MENU, 0));
    harness::pump();
    std::vector<std::string> order;
    rows(form, &order);
    EXPECT_EQ(order, c.order) << c.command;
  }
  form.Unload();
}

TEST_F(CaptionerForm, ProblemsOfAListingAreShownInOneBox) {
  struct Case {
    std::vector<Operand> operands;
    const char* text;  // in the box; null: no box
  } cases[] = {
      {{{root, "*.txt", 0x21, 0x21}}, nullptr},
      {{{root, "*.none", 0x21, 0x21}}, nullptr},  // matching nothing is silent
      {{{root + "gone/", "*", 0x21, 0x21}}, "path was not found"},
      {{{root + "gone/", "*", 0x21, 0x21}, {root + "lost/", "*", 0x21, 0x21}}, "2 entries could not be read"},
  };
  for (const Case& c : cases) {
    harness::MessageBoxSeen seen;
    // The answer has to be queued before Load, because the box opens inside it and waits to be
    // closed.
    if (c.text) harness::answer_next_message_box(MBID_OK, &seen);
    Frame1_WINDOW form(0, c.operands);
    // Loading succeeds even when folders are missing; the problems are reported, but the window
    // still opens.
    ASSERT_TRUE(form.Load(&application.desktop(), nullptr));
    harness::pump();
    // An answer still pending would mean that the expected box did not appear.
    EXPECT_EQ(harness::pending_message_box_answers(), 0);
    if (c.text) {
      EXPECT_NE(seen.text.find(c.text), std::string::npos) << seen.text;
      EXPECT_EQ(seen.title, "CAPTIONER error");
    }
    form.Unload();
  }
}

TEST_F(CaptionerForm, TakesThePositionAndSizeTheShellAsksFor) {
  ::setenv("ZVX_TASKSIZEPOS", "30,40,500,260", 1);
  // The variable has to be set while Load runs, as that is where the form asks for its position;
  // it is removed right afterwards so that later tests start with their usual placement.
  Frame1_WINDOW form(0, {{root, "*.txt", 0x21, 0x21}});
  ASSERT_TRUE(form.Load(&application.desktop(), nullptr));
  ::unsetenv("ZVX_TASKSIZEPOS");
  harness::pump();
  SWP frame, cnr;
  ASSERT_TRUE(WinQueryWindowPos(form.frame()._get_handle(), &frame));
  EXPECT_EQ(frame.x, 30);
  EXPECT_EQ(frame.y, 40);
  EXPECT_EQ(frame.cx, 500);
  EXPECT_EQ(frame.cy, 260);
  // The container still fills the client.
  LONG x, y, cx, cy;
  // The container is compared with the client area and not with 500 by 260, which is the size of
  // the whole frame.
  form.GetClientRect(x, y, cx, cy);
  ASSERT_TRUE(WinQueryWindowPos(form.container._get_handle(), &cnr));
  EXPECT_EQ(cnr.cx, cx);
  EXPECT_EQ(cnr.cy, cy);
  form.Unload();
}

}  // namespace
}  // namespace zvx
