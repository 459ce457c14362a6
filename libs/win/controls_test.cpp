// The control classes: one table of member call -> message, parameters and
// result against windows that record what they receive, the limits edge
// cases, and then the same calls against the window system's real
// controls.
#include "win/application.h"
#include "win/controls.h"
#include "win/form.h"
#include "win/recording.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace zvx {
namespace {

using test::Recording;

// Reduces a pointer to the 32 bits that the recorded message parameters are compared in. The
// detour through uintptr_t keeps the narrowing legal where pointers are wider than ULONG. Two
// addresses that differ just in their upper half would compare equal here.
ULONG low(const void* p) { return ULONG(reinterpret_cast<std::uintptr_t>(p)); }

// One object of each control class, so a table row can name its target as a member. The objects
// start unbound. A test that needs windows behind them calls bind_all, and the unbound test relies
// on leaving that call out.
struct Controls {
  GuiTitleBar title;
  GuiMenu menu;
  GuiScrollBar scroll;
  GuiButton button;
  GuiEntryField entry;
  GuiMultiLineEntryField mle;
  GuiListBox list;
  GuiComboBox combo;
  // The second spin button serves as an argument: it is the master handed to spin and the window
  // handed to the notebook's SetPageWindow.
  GuiSpinButton spin, other_spin;
  GuiNotebook book;
  GuiContainer container;
  // Attaches the twelve objects to recording windows with ids 1 to 12 in the order of the array.
  // It has to return void, because ASSERT_TRUE leaves the function with a plain return.
  void bind_all() {
    // The combo box can be used both as an entry field and as a list box, so the cast states which
    // side supplies the GuiWindow pointer. A new control has to be added here as well as to the
    // members, or its rows run against an unbound object.
    GuiWindow* all[] = {&title, &menu, &scroll, &button, &entry, &mle, &list,
                        static_cast<GuiEntryField*>(&combo), &spin, &other_spin, &book, &container};
    ULONG id = 1;
    // A failed attach ends the loop and leaves the later controls unbound. Since this runs inside
    // SetUp, the fatal failure also makes gtest skip the test body, so no row runs on a half bound
    // set.
    for (GuiWindow* w : all) ASSERT_TRUE(w->Attach(Recording::make(HWND_OBJECT, id++), 1));
  }
};

// Gives each test a fresh application and a fresh, bound set of controls. The recording side is
// static and outlives a test, which is why SetUp clears it.
class ControlTest : public ::testing::Test {
protected:
  // The order matters: the window class is registered with the application's anchor handle before
  // bind_all makes windows, and the recorder is cleared before the controls are bound.
  void SetUp() override {
    Recording::register_class(app._get_AnchorHandle());
    Recording::clear();
    c.bind_all();
  }
  // Declared before the controls, so it is constructed first and destroyed last. The control
  // objects therefore never outlive the application object.
  GuiApplication app;
  Controls c;
};

// Runs the rows in order against the same bound controls. For each row the recorder is primed with
// the answer to the expected message, the member is called, and then both the member's return
// value and the last recorded message are checked.
TEST_F(ControlTest, EachMemberSendsItsMessage) {
  // The size 20 is passed along with the address and turns up in the upper half of a parameter:
  // QueryItemText(7, buffer, 20) on the menu is expected to send 0x140007, where 0x14 is 20 and 7
  // is the item id.
  char buffer[20];
  const char* items[] = {"a", "b"};
  // The container rows use the address of this array and the count 2. The entries stay null, as
  // the recording window stands in for a control that would follow them.
  void* records[2] = {};
  RECTL rect{};
  LONG value = 0;
  struct Row {
    const char* member;
    // Setters return void, so their lambdas add a 0u to fit this signature. The parameter c hides
    // the fixture's member of the same name. std::function is used because some lambdas capture
    // the buffers above and so are not plain functions.
    std::function<ULONG(Controls&)> call;
    ULONG msg;  // 0: nothing is sent
    std::optional<ULONG> mp1, mp2;  // nullopt: a pointer the object makes
    // What the window returns for msg. It is kept apart from result because a member may unpack or
    // invert it: 0x640005 yields 5 for the first scroll limit and 100 (0x64) for the last, and a
    // menu answer of 0x4000 makes IsItemEnabled return 0.
    ULONG answer;
    ULONG result;
  };
  // Shorthand for the parameters that are not compared, so a row can say so in one word.
  auto none = std::nullopt;
  // The handles are read after SetUp has bound the controls. spin_handle belongs to other_spin,
  // not to spin, and is the expected parameter where that object is passed as an argument.
  const ULONG spin_handle = c.other_spin._get_handle(), book_handle = c.book._get_handle();
  // The order of rows is part of the test, since the objects remember values between calls.
  // Setting nvisible to 10 and then ntotal to 50 must send 0x32000A, with 10 kept in the low half.
  // The maxlength getter of the entry field returns the 40 set one row earlier and sends nothing.
  // The lower spin limit goes out with the upper 9 from the row before, and a tab height of 20
  // goes out as 0x14001E beside the width 30. Moving or removing such a row changes what its
  // successor must expect.
  const Row rows[] = {
      {"title highlight get", [](Controls& c) { return c.title._get_highlight(); }, 0x1E4, 0, 0, 1, 1},
      {"title highlight set", [](Controls& c) { c.title._set_highlight(1); return 0u; }, 0x1E3, 1, 0, 0, 0},
      {"menu CheckItem", [](Controls& c) { return c.menu.CheckItem(5, 1); }, 0x192, 0x10005, 0x20002000, 1, 1},
      {"menu EnableItem 0", [](Controls& c) { return c.menu.EnableItem(5, 0); }, 0x192, 0x10005, 0x40004000, 1, 1},
      {"menu EnableItem 1", [](Controls& c) { return c.menu.EnableItem(5, 1); }, 0x192, 0x10005, 0x4000, 1, 1},
      {"menu FrameItem", [](Controls& c) { return c.menu.FrameItem(5, 1); }, 0x192, 0x10005, 0x10001000, 1, 1},
      {"menu HighlightItem", [](Controls& c) { return c.menu.HighlightItem(5, 1); }, 0x192, 0x10005, 0x80008000, 1, 1},
      {"menu UndismissableItem", [](Controls& c) { return c.menu.UndismissableItem(5, 1); }, 0x192, 0x10005,
       0x200020, 1, 1},
      {"menu IsItemChecked", [](Controls& c) { return c.menu.IsItemChecked(5); }, 0x191, 0x10005, 0x2000, 0x2000, 1},
      {"menu IsItemEnabled", [](Controls& c) { return c.menu.IsItemEnabled(5); }, 0x191, 0x10005, 0x4000, 0x4000, 0},
      {"menu IsItemFramed", [](Controls& c) { return c.menu.IsItemFramed(5); }, 0x191, 0x10005, 0x1000, 0, 0},
      {"menu IsItemHighlighted", [](Controls& c) { return c.menu.IsItemHighlighted(5); }, 0x191, 0x10005, 0x8000,
       0x8000, 1},
      {"menu IsItemUndismissable", [](Controls& c) { return c.menu.IsItemUndismissable(5); }, 0x191, 0x10005, 0x20,
       0x20, 1},
      {"menu IsItemValid", [](Controls& c) { return c.menu.IsItemValid(5); }, 0x193, 0x10005, 0, 1, 1},
      {"menu ItemIDFromPosition", [](Controls& c) { return ULONG(c.menu.ItemIDFromPosition(2)); }, 0x190, 2, 0, 7, 7},
      {"menu ItemPositionFromID", [](Controls& c) { return ULONG(c.menu.ItemPositionFromID(7)); }, 0x18F, 0x10007, 0,
       2, 2},
      {"menu QueryItemAttr", [](Controls& c) { return ULONG(c.menu.QueryItemAttr(7, 0x2000)); }, 0x191, 0x10007,
       0x2000, 0x2000, 0x2000},
      {"menu QueryItemCount", [](Controls& c) { return ULONG(c.menu.QueryItemCount()); }, 0x184, 0, 0, 3, 3},
      {"menu QuerySelItemID", [](Controls& c) { return ULONG(c.menu.QuerySelItemID()); }, 0x18A, 0x10000, 0, 7, 7},
      {"menu RemoveItem", [](Controls& c) { return ULONG(c.menu.RemoveItem(7)); }, 0x188, 0x10007, 0, 2, 2},
      {"menu SetItemAttr", [](Controls& c) { return c.menu.SetItemAttr(7, 0x2000, 0); }, 0x192, 0x10007, 0x2000, 1, 1},
      {"menu SetItemText", [](Controls& c) { return c.menu.SetItemText(7, "New"); }, 0x18E, 7, none, 1, 1},
      {"menu QueryItemText", [&](Controls& c) { return ULONG(c.menu.QueryItemText(7, buffer, 20)); }, 0x18B,
       0x140007, low(buffer), 3, 3},
      {"menu QueryItemTextLength", [](Controls& c) { return ULONG(c.menu.QueryItemTextLength(7)); }, 0x18C, 7, 0, 3,
       3},
      {"menu SetItemHandle", [](Controls& c) { return c.menu.SetItemHandle(7, 99); }, 0x18D, 7, 99, 1, 1},
      {"menu AddItem", [](Controls& c) { return ULONG(c.menu.AddItem(9, "Nine")); }, 0x180, none, none, 4, 4},
      {"scroll thumb get", [](Controls& c) { return ULONG(c.scroll._get_thumb()); }, 0x1A2, 0, 0, 6, 6},
      {"scroll thumb set", [](Controls& c) { c.scroll._set_thumb(8); return 0u; }, 0x1A1, 8, 0, 0, 0},
      {"scroll first", [](Controls& c) { return ULONG(c.scroll._get_first()); }, 0x1A3, 0, 0, 0x640005, 5},
      {"scroll last", [](Controls& c) { return ULONG(c.scroll._get_last()); }, 0x1A3, 0, 0, 0x640005, 100},
      {"scroll nvisible", [](Controls& c) { c.scroll._set_nvisible(10); return 0u; }, 0x1A6, 10, 0, 0, 0},
      {"scroll ntotal", [](Controls& c) { c.scroll._set_ntotal(50); return 0u; }, 0x1A6, 0x32000A, 0, 0, 0},
      {"button checked get", [](Controls& c) { return c.button._get_checked(); }, 0x124, 0, 0, 1, 1},
      {"button checked set", [](Controls& c) { c.button._set_checked(2); return 0u; }, 0x125, 2, 0, 0, 0},
      {"button isdefault set", [](Controls& c) { c.button._set_isdefault(1); return 0u; }, 0x126, 1, 0, 0, 0},
      {"button highlight get", [](Controls& c) { return c.button._get_highlight(); }, 0x122, 0, 0, 1, 1},
      {"button highlight set", [](Controls& c) { c.button._set_highlight(1); return 0u; }, 0x123, 1, 0, 0, 0},
      {"button checkindex", [](Controls& c) { return c.button._get_checkindex(); }, 0x121, 0, 0, 3, 3},
      {"entry firstchar get", [](Controls& c) { return ULONG(c.entry._get_firstchar()); }, 0x148, 0, 0, 4, 4},
      {"entry firstchar set", [](Controls& c) { c.entry._set_firstchar(5); return 0u; }, 0x149, 5, 0, 0, 0},
      {"entry minsel", [](Controls& c) { return ULONG(c.entry._get_minsel()); }, 0x141, 0, 0, 0x70003, 3},
      {"entry maxsel", [](Controls& c) { return ULONG(c.entry._get_maxsel()); }, 0x141, 0, 0, 0x70003, 7},
      {"entry minsel set keeps max", [](Controls& c) { c.entry._set_minsel(2); return 0u; }, 0x142, 0x70002, 0, 1, 0},
      {"entry maxsel set keeps min", [](Controls& c) { c.entry._set_maxsel(9); return 0u; }, 0x142, 0x90003, 0, 1, 0},
      {"entry maxlength set", [](Controls& c) { c.entry._set_maxlength(40); return 0u; }, 0x143, 40, 0, 1, 0},
      {"entry maxlength get", [](Controls& c) { return ULONG(c.entry._get_maxlength()); }, 0, 0, 0, 0, 40},
      {"entry readonly get", [](Controls& c) { return c.entry._get_readonly(); }, 0x14A, 0, 0, 1, 1},
      {"entry readonly set", [](Controls& c) { c.entry._set_readonly(1); return 0u; }, 0x14B, 1, 0, 0, 0},
      {"entry changed get", [](Controls& c) { return c.entry._get_changed(); }, 0x140, 0, 0, 1, 1},
      {"entry changed set", [](Controls& c) { c.entry._set_changed(0); return 0u; }, 0, 0, 0, 0, 0},
      {"entry insertmode set", [](Controls& c) { c.entry._set_insertmode(1); return 0u; }, 0x14C, 1, 0, 0, 0},
      {"entry insertmode get", [](Controls& c) { return c.entry._get_insertmode(); }, 0, 0, 0, 0, 1},
      {"entry Clear", [](Controls& c) { return c.entry.Clear(); }, 0x146, 0, 0, 1, 1},
      {"entry Copy", [](Controls& c) { return c.entry.Copy(); }, 0x145, 0, 0, 1, 1},
      {"entry Cut", [](Controls& c) { return c.entry.Cut(); }, 0x144, 0, 0, 1, 1},
      {"entry Paste", [](Controls& c) { return c.entry.Paste(); }, 0x147, 0, 0, 1, 1},
      {"mle firstchar get", [](Controls& c) { return ULONG(c.mle._get_firstchar()); }, 0x1D6, 0, 0, 12, 12},
      {"mle firstchar set", [](Controls& c) { c.mle._set_firstchar(3); return 0u; }, 0x1D7, 3, 0, 0, 0},
      {"mle anchorsel", [](Controls& c) { return ULONG(c.mle._get_anchorsel()); }, 0x1CB, MLFQS_ANCHORSEL, 0, 5, 5},
      {"mle cursorsel", [](Controls& c) { return ULONG(c.mle._get_cursorsel()); }, 0x1CB, MLFQS_CURSORSEL, 0, 6, 6},
      {"mle maxlength get", [](Controls& c) { return ULONG(c.mle._get_maxlength()); }, 0x1B1, 0, 0, 99, 99},
      {"mle maxlength set", [](Controls& c) { c.mle._set_maxlength(50); return 0u; }, 0x1B0, 50, 0, 0, 0},
      {"mle tabwidth get", [](Controls& c) { return ULONG(c.mle._get_tabwidth()); }, 0x1B7, 0, 0, 64, 64},
      {"mle tabwidth set", [](Controls& c) { c.mle._set_tabwidth(32); return 0u; }, 0x1B6, 32, 0, 0, 0},
      {"mle readonly get", [](Controls& c) { return c.mle._get_readonly(); }, 0x1B9, 0, 0, 1, 1},
      {"mle readonly set", [](Controls& c) { c.mle._set_readonly(1); return 0u; }, 0x1B8, 1, 0, 0, 0},
      {"mle changed get", [](Controls& c) { return c.mle._get_changed(); }, 0x1BA, 0, 0, 1, 1},
      {"mle changed set", [](Controls& c) { c.mle._set_changed(0); return 0u; }, 0x1BB, 0, 0, 0, 0},
      {"mle wordwrap get", [](Controls& c) { return c.mle._get_wordwrap(); }, 0x1B5, 0, 0, 1, 1},
      {"mle wordwrap set", [](Controls& c) { c.mle._set_wordwrap(1); return 0u; }, 0x1B4, 1, 0, 0, 0},
      {"mle Clear", [](Controls& c) { return c.mle.Clear(); }, 0x1DB, 0, 0, 1, 1},
      {"mle Copy", [](Controls& c) { return c.mle.Copy(); }, 0x1D9, 0, 0, 1, 1},
      {"mle Cut", [](Controls& c) { return c.mle.Cut(); }, 0x1D8, 0, 0, 1, 1},
      {"mle Paste", [](Controls& c) { return c.mle.Paste(); }, 0x1DA, 0, 0, 1, 1},
      {"mle Search", [](Controls& c) { return c.mle.Search("x", 2); }, 0x1DE, 2, none, 1, 1},
      {"mle ReplaceAll", [](Controls& c) { return c.mle.ReplaceAll("x", "y", 0); }, 0x1DE, 4, none, 1, 1},
      {"mle SetTextColour", [](Controls& c) { return c.mle.SetTextColour(0xFF); }, 0x1D2, 0xFF, 0, 1, 1},
      {"mle SetBackColour", [](Controls& c) { return c.mle.SetBackColour(0xFF00); }, 0x1D4, 0xFF00, 0, 1, 1},
      {"list count", [](Controls& c) { return ULONG(c.list._get_count()); }, 0x160, 0, 0, 4, 4},
      {"list top get", [](Controls& c) { return ULONG(c.list._get_top()); }, 0x16D, 0, 0, 2, 2},
      {"list top set", [](Controls& c) { c.list._set_top(3); return 0u; }, 0x162, 3, 0, 1, 0},
      {"list DeleteAll", [](Controls& c) { return c.list.DeleteAll(); }, 0x16E, 0, 0, 1, 1},
      {"list DeleteItem", [](Controls& c) { return ULONG(c.list.DeleteItem(2)); }, 0x163, 2, 0, 3, 3},
      {"list AppendItem", [](Controls& c) { return ULONG(c.list.AppendItem("x")); }, 0x161, 0xFFFF, none, 4, 4},
      {"list InsertItem", [](Controls& c) { return ULONG(c.list.InsertItem(0, "x")); }, 0x161, 0, none, 0, 0},
      {"list QueryItemHandle", [](Controls& c) { return c.list.QueryItemHandle(1); }, 0x16A, 1, 0, 55, 55},
      {"list QueryItemText", [&](Controls& c) { return ULONG(c.list.QueryItemText(1, buffer, 20)); }, 0x168,
       0x140001, low(buffer), 2, 2},
      {"list QueryItemTextLength", [](Controls& c) { return ULONG(c.list.QueryItemTextLength(1)); }, 0x167, 1, 0, 2,
       2},
      {"list QuerySelItemFirst", [](Controls& c) { return ULONG(c.list.QuerySelItemFirst()); }, 0x165, 0xFFFF, 0, 1,
       1},
      {"list QuerySelItemNext", [](Controls& c) { return ULONG(c.list.QuerySelItemNext(1)); }, 0x165, 1, 0, 3, 3},
      {"list QueryCursorItem", [](Controls& c) { return ULONG(c.list.QueryCursorItem()); }, 0x165, 0xFFFC, 0, 2, 2},
      {"list SearchString", [](Controls& c) { return ULONG(c.list.SearchString("b", 1, -1)); }, 0x16B, 0xFFFF0001,
       none, 1, 1},
      {"list SelectItem", [](Controls& c) { return c.list.SelectItem(1, 1); }, 0x164, 1, 1, 1, 1},
      {"list SetItemHandle", [](Controls& c) { return c.list.SetItemHandle(1, 77); }, 0x169, 1, 77, 1, 1},
      {"list SetItemHeight", [](Controls& c) { return c.list.SetItemHeight(12); }, 0x16C, 12, 0, 1, 1},
      {"list SetItemText", [](Controls& c) { return c.list.SetItemText(1, "y"); }, 0x166, 1, none, 1, 1},
      {"combo list_showing get", [](Controls& c) { return c.combo._get_list_showing(); }, 0x172, 0, 0, 1, 1},
      {"combo list_showing set", [](Controls& c) { c.combo._set_list_showing(1); return 0u; }, 0x170, 1, 0, 1, 0},
      {"combo SetHighlight", [](Controls& c) { return c.combo.SetHighlight(1); }, 0x171, 1, 0, 1, 1},
      {"combo as list", [](Controls& c) { return ULONG(c.combo.AppendItem("z")); }, 0x161, 0xFFFF, none, 0, 0},
      {"combo as entry", [](Controls& c) { return c.combo._get_changed(); }, 0x140, 0, 0, 1, 1},
      {"spin master", [](Controls& c) { c.spin._set_master(&c.other_spin); return 0u; }, 0x209, spin_handle, 0, 1,
       0},
      {"spin textlimit", [](Controls& c) { c.spin._set_textlimit(12); return c.spin._get_textlimit(); }, 0x202, 12, 0,
       1, 12},
      {"spin upper set", [](Controls& c) { c.spin._set_upper(9); return 0u; }, 0x207, 9, 0, 1, 0},
      {"spin lower set", [](Controls& c) { c.spin._set_lower(2); return 0u; }, 0x207, 9, 2, 1, 0},
      {"spin QueryValue", [&](Controls& c) { return c.spin.QueryValue(&value, 0, 3); }, 0x205, low(&value), 0x30000,
       1, 1},
      {"spin SetArray", [&](Controls& c) { return c.spin.SetArray(items, 2); }, 0x206, low(items), 2, 1, 1},
      {"spin SetCurrentValue", [](Controls& c) { return c.spin.SetCurrentValue(4); }, 0x208, 4, 0, 1, 1},
      {"spin SpinUp", [](Controls& c) { return c.spin.SpinUp(2); }, 0x203, 2, 0, 1, 1},
      {"spin SpinDown", [](Controls& c) { return c.spin.SpinDown(3); }, 0x204, 3, 0, 1, 1},
      {"book MajorTabWidth", [](Controls& c) { c.book._set_MajorTabWidth(30); return ULONG(c.book._get_MajorTabWidth()); },
       0x35E, 30, 1, 1, 30},
      {"book MajorTabHeight", [](Controls& c) { c.book._set_MajorTabHeight(20); return 0u; }, 0x35E, 0x14001E, 1, 1,
       0},
      {"book MinorTabWidth", [](Controls& c) { c.book._set_MinorTabWidth(8); return 0u; }, 0x35E, 8, 2, 1, 0},
      {"book PageButtonHeight", [](Controls& c) { c.book._set_PageButtonHeight(9); return 0u; }, 0x35E, 0x90000, 0x100,
       1, 0},
      {"book InsertPage", [](Controls& c) { return c.book.InsertPage(0, 1, 1, GuiNotebook::major_tab, GuiNotebook::last); },
       0x355, 0, 0x20141, 77, 77},
      {"book InsertPage next minor", [](Controls& c) { return c.book.InsertPage(77, 0, 0, GuiNotebook::minor_tab, GuiNotebook::next); },
       0x355, 77, 0x80080, 78, 78},
      {"book DeletePage", [](Controls& c) { return c.book.DeletePage(77); }, 0x354, 77, 1, 1, 1},
      {"book DeleteMajorTab", [](Controls& c) { return c.book.DeleteMajorTab(77); }, 0x354, 77, 2, 1, 1},
      {"book DeleteAllPages", [](Controls& c) { return c.book.DeleteAllPages(); }, 0x354, 0, 4, 1, 1},
      {"book QueryPageCount", [](Controls& c) { return ULONG(c.book.QueryPageCount(0, 0x400)); }, 0x358, 0, 0x400, 2,
       2},
      {"book PageToBook", [&](Controls& c) { return c.book.PageToBook(rect, 1); }, 0x353, low(&rect), 1, 1, 1},
      {"book QueryPageID", [](Controls& c) { return c.book.QueryPageID(77, GuiNotebook::next, GuiNotebook::major_tab); },
       0x359, 77, 0x400008, 78, 78},
      {"book QueryPageIsAutoSize", [](Controls& c) { return c.book.QueryPageIsAutoSize(77); }, 0x365, 77, 0, 0x141,
       1},
      {"book QueryPageHasStatusLine", [](Controls& c) { return c.book.QueryPageHasStatusLine(77); }, 0x365, 77, 0,
       0x140, 0},
      {"book QueryPageTabStyle", [](Controls& c) { return ULONG(c.book.QueryPageTabStyle(77)); }, 0x365, 77, 0,
       0x80, 2},
      {"book QueryPageWindow", [](Controls& c) { return c.book.QueryPageWindow(77); }, 0x35B, 77, 0, 0x55, 0x55},
      {"book QueryStatusLineText", [&](Controls& c) { return c.book.QueryStatusLineText(77, buffer, 20); }, 0x366, 77,
       none, 3, 3},
      {"book SetStatusLineText", [](Controls& c) { return c.book.SetStatusLineText(77, "s"); }, 0x361, 77, none, 1, 1},
      {"book QueryTabBitmap", [](Controls& c) { return c.book.QueryTabBitmap(77); }, 0x35C, 77, 0, 5, 5},
      {"book SetTabBitmap", [](Controls& c) { return c.book.SetTabBitmap(77, 5); }, 0x362, 77, 5, 1, 1},
      {"book QueryTabText", [&](Controls& c) { return c.book.QueryTabText(77, buffer, 20); }, 0x35D, 77, none, 3, 3},
      {"book SetTabText", [](Controls& c) { return c.book.SetTabText(77, "t"); }, 0x363, 77, none, 1, 1},
      {"book QueryPageData", [](Controls& c) { return c.book.QueryPageData(77); }, 0x35A, 77, 0, 44, 44},
      {"book SetPageData", [](Controls& c) { return c.book.SetPageData(77, 44); }, 0x35F, 77, 44, 1, 1},
      {"book SetPageWindow", [](Controls& c) { return c.book.SetPageWindow(77, c.other_spin); }, 0x360, 77,
       spin_handle, 1, 1},
      {"book TurnToPage", [](Controls& c) { return c.book.TurnToPage(77); }, 0x357, 77, 0, 1, 1},
      {"book SetColours", [](Controls& c) { return c.book.SetColours(3, 0xFF); }, 0x364, 0xFF, 3, 1, 1},
      {"book InvalidateTabs", [](Controls& c) { return c.book.InvalidateTabs(); }, 0x356, 0, 0, 1, 1},
      {"container AllocateRecord", [](Controls& c) { return low(c.container.AllocateRecord(8, 2)); }, 0x331, 8, 2,
       0x1000, 0x1000},
      {"container FreeRecord", [&](Controls& c) { return c.container.FreeRecord(records, 2); }, 0x336, low(records), 2,
       1, 1},
      {"container InsertRecord", [&](Controls& c) { return c.container.InsertRecord(records, nullptr, nullptr, 1, 0, 2); },
       0x339, low(records), none, 2, 2},
      {"container RemoveRecord", [&](Controls& c) { return ULONG(c.container.RemoveRecord(records, 2, 1, 1)); },
       0x346, low(records), 0x30002, 0, 0},
      {"container QueryRecord", [](Controls& c) { return low(c.container.QueryRecord(nullptr, 4, 1)); }, 0x340, 0,
       0x10004, 0x2000, 0x2000},
      {"container QueryRecordEmphasis", [](Controls& c) { return low(c.container.QueryRecordEmphasis(nullptr, 1)); },
       0x341, 0, 1, 0x2000, 0x2000},
      {"container SetRecordEmphasis", [](Controls& c) { return c.container.SetRecordEmphasis(nullptr, 1, 8); }, 0x34A,
       0, 0x80001, 1, 1},
      {"container QueryRecordRect", [&](Controls& c) { return c.container.QueryRecordRect(rect, nullptr); }, 0x343,
       low(&rect), 0, 1, 1},
      {"container InvalidateRecord", [&](Controls& c) { return c.container.InvalidateRecord(records, 2, 1); }, 0x33B,
       low(records), 0x10002, 1, 1},
      {"container MoveTree", [](Controls& c) { return c.container.MoveTree(nullptr); }, 0x352, 0, 0, 1, 1},
      {"container AllocateField", [](Controls& c) { return low(c.container.AllocateField(3)); }, 0x330, 3, 0, 0x3000,
       0x3000},
      {"container FreeField", [&](Controls& c) { return c.container.FreeField(records, 2); }, 0x335, low(records), 2,
       1, 1},
      {"container InsertField", [&](Controls& c) { return ULONG(c.container.InsertField(records, nullptr, 1, 2)); },
       0x338, low(records), none, 2, 2},
      {"container RemoveField", [&](Controls& c) { return ULONG(c.container.RemoveField(records, 2, 1)); }, 0x345,
       low(records), 0x10002, 0, 0},
      {"container InvalidateFields", [](Controls& c) { return c.container.InvalidateFields(); }, 0x33A, 0, 0, 1, 1},
      {"container QueryField", [](Controls& c) { return low(c.container.QueryField(nullptr, 4)); }, 0x33E, 0, 4,
       0x3000, 0x3000},
  };
  (void)book_handle;
  // Failures in the EXPECT checks let the remaining rows run, so one pass can report several wrong
  // members. Many rows pack two 16-bit halves into a parameter, low half first. EnableItem(5, 0)
  // sends 0x40004000, mask and value both set, while EnableItem(5, 1) sends 0x4000, the mask with
  // a zero value. SearchString with flags 1 and start -1 sends 0xFFFF0001.
  for (const Row& row : rows) {
    // Adds the member's name to a failure message, since the checks below share the same source
    // lines for the whole table.
    SCOPED_TRACE(row.member);
    // Without this, a member that sends nothing would be judged by the message of the row before
    // it.
    Recording::log.clear();
    // Setters that keep the other half read the selection first.
    Recording::answers = {{EM_QUERYSEL, 0x70003}};
    // Set after the assignment above, which has dropped the previous row's answer. The selection
    // answer 0x70003 means 3 to 7, so setting the minimum to 2 must send 0x70002 and setting the
    // maximum to 9 must send 0x90003. The two rows that query the selection themselves store the
    // same value again.
    Recording::answers[row.msg] = row.answer;
    EXPECT_EQ(row.call(c), row.result);
    // Rows with msg 0 cover values that the object answers or drops by itself. There the log must
    // stay empty, and there is no message to compare.
    if (row.msg == 0) {
      EXPECT_TRUE(Recording::log.empty());
      continue;
    }
    // Fatal on purpose: back() on an empty log would be undefined, so the test stops at this row.
    ASSERT_FALSE(Recording::log.empty());
    // The last message is the one that counts, because a member may query before it sets. Earlier
    // messages in the log are not checked here.
    const test::Received& last = Recording::log.back();
    EXPECT_EQ(last.msg, row.msg);
    // An empty optional skips the comparison. It marks a pointer to something the object builds
    // itself, whose address the table cannot know. BlocksTheObjectBuilds looks into some of these
    // blocks instead.
    if (row.mp1) {
      EXPECT_EQ(last.mp1, *row.mp1);
    }
    if (row.mp2) {
      EXPECT_EQ(last.mp2, *row.mp2);
    }
  }
}

// Looks inside the structures that the message table leaves out, through peek functions that run
// when the window receives the message. The last part follows the spin button's remembered limits.
TEST_F(ControlTest, BlocksTheObjectBuilds) {
  // The insert blocks of the container and the menu, as the control sees them.
  RECORDINSERT seen;
  // Copies the whole block while the message is being handled, as a block built for one call need
  // not exist after it. The lambda refers to a local, so seen has to be alive whenever this
  // message is sent.
  Recording::peek[CM_INSERTRECORD] = [&](MPARAM, MPARAM mp2) { seen = *static_cast<RECORDINSERT*>(mp2); };
  // Their addresses alone are of interest. They let the test tell the order record from the parent
  // record.
  RECORDCORE order, parent;
  // The values 1, 2 and 3 differ, so a mix-up between the invalidate flag, the z-order and the
  // record count would show in the checks below.
  c.container.InsertRecord(nullptr, &order, &parent, 1, 2, 3);
  EXPECT_EQ(seen.pRecordOrder, &order);
  EXPECT_EQ(seen.pRecordParent, &parent);
  EXPECT_EQ(seen.fInvalidateRecord, 1u);
  EXPECT_EQ(seen.zOrder, 2u);
  EXPECT_EQ(seen.cRecordsInsert, 3u);
  // The block carries its own size, which the object has to fill in, as the caller never passes
  // it.
  EXPECT_EQ(seen.cb, sizeof(RECORDINSERT));

  MENUITEM item;
  std::string text;
  // The item structure arrives in mp1 and its text in mp2. The text goes into a std::string so
  // that the check does not depend on the pointer staying valid.
  Recording::peek[MM_INSERTITEM] = [&](MPARAM mp1, MPARAM mp2) {
    item = *static_cast<MENUITEM*>(mp1);
    text = static_cast<const char*>(mp2);
  };
  GuiMenu sub;
  // The submenu needs a window of its own, because its handle is what AddSubMenu stores in
  // hwndSubMenu.
  ASSERT_TRUE(sub.Attach(Recording::make(), 1));
  c.menu.AddSubMenu(30, "~File", sub);
  EXPECT_EQ(item.id, 30);
  EXPECT_EQ(item.afStyle, MIS_TEXT | MIS_SUBMENU);
  EXPECT_EQ(item.hwndSubMenu, sub._get_handle());
  // A submenu added without a position goes to the end of the menu. The cast brings the constant
  // to the signed 16-bit type of the field before the comparison.
  EXPECT_EQ(item.iPosition, SHORT(MIT_END));
  EXPECT_EQ(text, "~File");

  // The spin button's limits: each get reads both, each set sends both.
  GuiSpinButton fresh;
  // A new object is used because it has not read or set limits yet, and the next check depends on
  // that.
  ASSERT_TRUE(fresh.Attach(Recording::make(), 1));
  Recording::log.clear();
  fresh._set_lower(5);
  // mp1 carries the upper limit and mp2 the lower one. Setting just the lower limit does not make
  // the object ask the control for the other.
  EXPECT_EQ(Recording::log.back(), (test::Received{SPBM_SETLIMITS, 0, 5})) << "upper never read: 0 is sent";
  // Plays a control whose limits are 20 and 3. The query hands over two addresses, and the control
  // writes its answers through them.
  Recording::peek[SPBM_QUERYLIMITS] = [](MPARAM mp1, MPARAM mp2) {
    *static_cast<LONG*>(mp1) = 20;
    *static_cast<LONG*>(mp2) = 3;
  };
  EXPECT_EQ(fresh._get_upper(), 20);
  EXPECT_EQ(fresh._get_lower(), 3);
  // Now the upper limit of 20 is known from the reads above, so it travels with the new lower
  // limit and no longer goes out as 0.
  fresh._set_lower(4);
  EXPECT_EQ(Recording::log.back(), (test::Received{SPBM_SETLIMITS, 20, 4}));
}

// Checks the help messages on a recording window, so no help library is needed for the rows. The
// end of the test covers the opposite case, a help instance whose creation fails.
TEST_F(ControlTest, HelpInstanceMessages) {
  GuiHelpInstance help;
  ASSERT_TRUE(help.Attach(Recording::make(), 1));
  // The number serves as a recognisable module handle: SetHelpTable must pass it on as 0x77 in
  // mp2.
  GuiModule module(0x77);
  // Kept in one variable so that the rows can expect this very address. A literal repeated in each
  // row need not have the same one.
  const char* name = "panel";
  // DisplayHelp has two overloads, and mp2 tells them apart: 0 for a panel number, 1 for a panel
  // name. The cast to USHORT selects the first. SetHelpTable(module, 5) packs the table id into
  // the upper half above 0xFFFF, giving 0x0005FFFF.
  const struct {
    std::function<void()> call;
    test::Received sent;
  } rows[] = {
      {[&] { help.DisplayHelp(USHORT(3002)); }, {0x222, 3002, 0}},
      {[&] { help.DisplayHelp(name); }, {0x222, low(name), 1}},
      {[&] { help.GeneralHelp(); }, {0x223, 0, 0}},
      {[&] { help.SetActiveWindow(&c.spin, nullptr); }, {0x224, c.spin._get_handle(), 0}},
      {[&] { help.SetHelpTable(module, 5); }, {0x225, 0x0005FFFF, 0x77}},
      {[&] { help.SetWindowTitle(name); }, {0x227, low(name), 0}},
      {[&] { help.ShowPanelID(1); }, {0x228, 1, 0}},
      {[&] { help.SetUsingHelpPanel(9); }, {0x229, 9, 0}},
      {[&] { help.Index(); }, {0x22A, 0, 0}},
      {[&] { help.Contents(); }, {0x22B, 0, 0}},
      {[&] { help.KeysHelp(); }, {0x22C, 0, 0}},
      {[&] { help.SetLibraryName(name); }, {0x22D, low(name), 0}},
  };
  for (const auto& row : rows) {
    Recording::log.clear();
    row.call();
    // Compares the complete log, which is stricter than the control table: one message more or
    // less fails the row. The message number is printed to identify the row, as these rows have no
    // name.
    EXPECT_EQ(Recording::log, std::vector<test::Received>{row.sent}) << row.sent.msg;
  }
  // A help library that cannot be found: creating fails and leaves it unbound.
  GuiHelpInstance fresh;
  EXPECT_FALSE(fresh.Create("Title", "NO-SUCH-LIBRARY.HLP", nullptr, module, 1, 0));
  // With no help instance behind the object, associating it with a window has to report failure
  // too.
  EXPECT_FALSE(fresh.AssociateWith(&c.spin));
  EXPECT_EQ(fresh._get_handle(), 0u);
}

// Calls members on objects without a window and expects the failure value of each return type: 0,
// null, GuiListBox::none or MIT_ERROR.
TEST_F(ControlTest, UnboundControlsSendNothingAndFail) {
  // A second set on which bind_all is not called. The fixture's own set stays bound, and its menu
  // is used further down.
  Controls unbound;
  Recording::log.clear();
  // Starts as "x" so that the later comparison with an empty string proves that QueryItemText
  // wrote to the buffer even though it had no window to ask.
  char buffer[8] = "x";
  EXPECT_EQ(unbound.spin.SetCurrentValue(4), 0u);
  EXPECT_EQ(unbound.spin._get_lower(), 0);
  EXPECT_EQ(unbound.list.AppendItem("a"), GuiListBox::none);
  EXPECT_EQ(unbound.list.QueryItemText(0, buffer, 8), 0);
  EXPECT_STREQ(buffer, "");
  EXPECT_EQ(unbound.menu.AddItem(1, "a"), SHORT(MIT_ERROR));
  // The attribute behind this query means disabled, so merely inverting a zero answer would report
  // an enabled item. An unbound menu must say 0 all the same.
  EXPECT_EQ(unbound.menu.IsItemEnabled(1), 0u);
  EXPECT_EQ(unbound.book.InsertPage(0, 0, 0, GuiNotebook::major_tab, GuiNotebook::last), 0u);
  EXPECT_EQ(unbound.container.AllocateRecord(0, 1), nullptr);
  EXPECT_EQ(unbound.entry._get_changed(), 0u);
  EXPECT_EQ(unbound.combo._get_list_showing(), 0u);
  // Looks for a child with id 999 under the desktop. The qualified name picks the entry field's
  // Attach for the combo box, and a child that is not found has to give false.
  EXPECT_FALSE(unbound.combo.GuiEntryField::Attach(app.desktop(), 999, 1));
  // Binding to a submenu has to ask the parent menu about item 5. That menu is bound to a
  // recording window, so this is the one call here that may leave a message in the log.
  EXPECT_FALSE(unbound.menu.Attach(c.menu, 5, 0)) << "no submenu there";
  EXPECT_TRUE(Recording::log.size() <= 1u) << "only the submenu query reaches a window";
}

// --- Against the window system's own controls ------------------------------------

TEST(RealControls, SpinButtonListAndLimits) {
  // The application object comes first in these tests, ahead of the window calls and the control
  // objects that follow.
  GuiApplication app;
  // A plain static window on the desktop is enough as parent and owner. It is made with the system
  // call and then attached, so the control under test is the first window created through the
  // classes.
  HWND owner = WinCreateWindow(HWND_DESKTOP, WC_STATIC, "", WS_VISIBLE, 0, 0, 200, 100, 0, HWND_TOP, 1, nullptr,
                               nullptr);
  GuiWindow parent;
  ASSERT_TRUE(parent.Attach(owner, 1));
  GuiSpinButton spin;
  // In the last arguments of Create, 0 and 100 are the lower and upper limits, as the getters
  // confirm for 1 and 12 on the numeric button below. SetArray then replaces the numbers with a
  // list of texts.
  ASSERT_TRUE(spin.Create("", &parent, 10, 10, 80, 20, &parent, nullptr, 5, nullptr, GuiSpinButton::read_only,
                          GuiSpinButton::left, 0, 0, 0, 10, 0, 100, 0));
  const char* days[] = {"Mon", "Tue", "Wed", "Thu", "Fri"};
  ASSERT_TRUE(spin.SetArray(days, 5));
  // For a list the current value is an index counted from zero, so 4 selects the fifth text,
  // "Fri".
  ASSERT_TRUE(spin.SetCurrentValue(4));
  ULONG index = 0;
  // With a length of 0 the control stores a number and no text. For a button with a list that
  // number is the index, hence the ULONG as target.
  ASSERT_TRUE(spin.QueryValue(&index, 0, 3));
  EXPECT_EQ(index, 4u);
  EXPECT_STREQ(spin._get_text(), "Fri");

  GuiSpinButton numbers;
  ASSERT_TRUE(numbers.Create("", &parent, 10, 40, 80, 20, &parent, nullptr, 6, nullptr, GuiSpinButton::numeric,
                             GuiSpinButton::right, 0, 0, 0, 5, 1, 12, 0));
  EXPECT_EQ(numbers._get_lower(), 1);
  EXPECT_EQ(numbers._get_upper(), 12);
  // The two getters above have already read both limits into the object, so the lower limit 1 is
  // sent along with the new 31.
  numbers._set_upper(31);
  EXPECT_EQ(numbers._get_upper(), 31);
  EXPECT_EQ(numbers._get_lower(), 1) << "the cached lower limit went with it";
  // 30 is beyond the original upper limit of 12. One step up to 31 therefore succeeds only if the
  // control itself, not just the object, took the new limit.
  numbers.SetCurrentValue(30);
  numbers.SpinUp(1);
  LONG value = 0;
  numbers.QueryValue(&value, 0, 3);
  EXPECT_EQ(value, 31);
}

TEST(RealControls, ButtonsAndEntryFields) {
  GuiApplication app;
  HWND owner = WinCreateWindow(HWND_DESKTOP, WC_STATIC, "", WS_VISIBLE, 0, 0, 200, 100, 0, HWND_TOP, 1, nullptr,
                               nullptr);
  GuiWindow parent;
  ASSERT_TRUE(parent.Attach(owner, 1));
  GuiButton check, push;
  ASSERT_TRUE(check.Create("~Bold", &parent, 10, 10, 60, 14, &parent, nullptr, 7, nullptr, GuiButton::auto_check_box));
  // The style is spelled out here because the default button needs BS_DEFAULT, which the
  // _get_isdefault check below looks for.
  ASSERT_TRUE(push.Create("OK", &parent, 80, 10, 60, 14, &parent, nullptr, 8, nullptr,
                          WS_VISIBLE | BS_PUSHBUTTON | BS_DEFAULT));
  EXPECT_EQ(check._get_checked(), 0u);
  check._set_checked(1);
  EXPECT_EQ(check._get_checked(), 1u);
  EXPECT_EQ(check._get_isdefault(), 0u);
  // The getter returns the style bit itself, not 1. Callers should test it for nonzero and not
  // compare it with 1.
  EXPECT_EQ(push._get_isdefault(), BS_DEFAULT);

  GuiEntryField entry;
  // The last three arguments are the maximum length 8 and the selection from 1 to 3, as the
  // getters below confirm.
  ASSERT_TRUE(entry.Create("hello", &parent, 10, 40, 100, 14, &parent, nullptr, 9, nullptr, 8, 1, 3));
  EXPECT_EQ(entry._get_maxlength(), 8);
  EXPECT_EQ(entry._get_minsel(), 1);
  EXPECT_EQ(entry._get_maxsel(), 3);
  // The control takes both ends of a selection in one message, so the setter reads the current one
  // first and sends 1 and 5.
  entry._set_maxsel(5);
  EXPECT_EQ(entry._get_minsel(), 1);
  EXPECT_EQ(entry._get_maxsel(), 5);
  entry._set_text("changed");
  EXPECT_EQ(entry._get_changed(), 1u);
  // Sends nothing, as the row "entry changed set" shows. The 0 read next comes from the query
  // above, which reported the change and reset the flag in the same step.
  entry._set_changed(0);
  EXPECT_EQ(entry._get_changed(), 0u) << "the query itself clears it";
  entry._set_text("again");
  // This time no query comes between the new text and the setter, so the flag is still set when it
  // is read.
  entry._set_changed(0);
  EXPECT_EQ(entry._get_changed(), 1u) << "the attribute cannot clear it";
}

}  // namespace
}  // namespace zvx

namespace zvx {
namespace {

TEST(RealControls, ScrollBarAndContainer) {
  GuiApplication app;
  HWND owner = WinCreateWindow(HWND_DESKTOP, WC_STATIC, "", WS_VISIBLE, 0, 0, 300, 200, 0, HWND_TOP, 1, nullptr,
                               nullptr);
  GuiWindow parent;
  ASSERT_TRUE(parent.Attach(owner, 1));
  GuiScrollBar bar;
  ASSERT_TRUE(bar.Create("", &parent, 0, 0, 16, 100, &parent, nullptr, 3, nullptr, GuiScrollBar::vertical));
  // The range is set up before the position, so that 20 already lies within 0 to 50 when the thumb
  // is placed.
  bar._set_first(0);
  bar._set_last(50);
  bar._set_thumb(20);
  EXPECT_EQ(bar._get_first(), 0);
  EXPECT_EQ(bar._get_last(), 50);
  EXPECT_EQ(bar._get_thumb(), 20);
  // Changing one end sends the range as a whole, so the setter has to bring the other end and the
  // thumb position along. The thumb at 20 is still inside the new range of 10 to 50.
  bar._set_first(10);
  EXPECT_EQ(bar._get_last(), 50) << "the other end is kept";
  EXPECT_EQ(bar._get_thumb(), 20) << "and so is the position";

  GuiContainer box;
  ASSERT_TRUE(box.Create(WC_CONTAINER, "", WS_VISIBLE, &parent, 20, 0, 200, 150, &parent, nullptr, 4, nullptr,
                         nullptr));
  // Asks for two records with no extra bytes. They come back as a linked list, and the pointer is
  // the first of them.
  void* records = box.AllocateRecord(0, 2);
  ASSERT_NE(records, nullptr);
  // CMA_END is a position, not a record, but it travels in the pointer argument for the order
  // record, hence the cast. The null parent puts the records at the top level.
  EXPECT_EQ(box.InsertRecord(records, reinterpret_cast<void*>(std::uintptr_t(CMA_END)), nullptr, 1, CMA_TOP, 2), 2u);
  void* first = box.QueryRecord(nullptr, CMA_FIRST, CMA_ITEMORDER);
  EXPECT_EQ(first, records);
  void* second = box.QueryRecord(first, CMA_NEXT, CMA_ITEMORDER);
  ASSERT_NE(second, nullptr);
  // Removing takes an array of record pointers, unlike inserting, which follows the links from the
  // first record. That is why both pointers are collected here.
  void* both[] = {first, second};
  // The two flags ask for freeing the records and redrawing, so first and second must not be used
  // after this call. The query below starts from null for that reason.
  EXPECT_EQ(box.RemoveRecord(both, 2, 1, 1), 0) << "no records are left";
  EXPECT_EQ(box.QueryRecord(nullptr, CMA_FIRST, CMA_ITEMORDER), nullptr);
}

TEST(RealControls, NotebookPages) {
  GuiApplication app;
  HWND owner = WinCreateWindow(HWND_DESKTOP, WC_STATIC, "", WS_VISIBLE, 0, 0, 300, 200, 0, HWND_TOP, 1, nullptr,
                               nullptr);
  GuiWindow parent;
  ASSERT_TRUE(parent.Attach(owner, 1));
  GuiNotebook book;
  ASSERT_TRUE(book.Create("", &parent, 0, 0, 300, 200, &parent, nullptr, 5, nullptr, GuiNotebook::back_bottom_right,
                          GuiNotebook::tabs_right, GuiNotebook::rounded, GuiNotebook::align_left,
                          GuiNotebook::align_centre));
  // The two numbers after the 0 ask for automatic sizing and for a status line. The first page
  // gets both and the second gets no status line, so the style queries below can tell the flags
  // apart.
  const ULONG first = book.InsertPage(0, 1, 1, GuiNotebook::major_tab, GuiNotebook::last);
  const ULONG second = book.InsertPage(0, 1, 0, GuiNotebook::major_tab, GuiNotebook::last);
  // An id of 0 means that the insertion failed. The asserts stop here because the later calls need
  // real page ids.
  ASSERT_NE(first, 0u);
  ASSERT_NE(second, 0u);
  EXPECT_EQ(book.QueryPageCount(0, BKA_END), 2);
  EXPECT_TRUE(book.SetTabText(second, "~Days"));
  char text[16];
  // The length counts the tilde that marks the mnemonic but not the closing NUL, so "~Days" gives
  // 5.
  EXPECT_EQ(book.QueryTabText(second, text, sizeof text), 5u);
  EXPECT_STREQ(text, "~Days");
  EXPECT_TRUE(book.SetStatusLineText(first, "Page 1 of 2"));
  EXPECT_TRUE(book.QueryPageHasStatusLine(first));
  EXPECT_FALSE(book.QueryPageHasStatusLine(second));
  EXPECT_TRUE(book.QueryPageIsAutoSize(first));
  EXPECT_EQ(book.QueryPageTabStyle(first), GuiNotebook::major_tab);
  // With no_tab the search is not limited to a tab style, so the page after the first is simply
  // the second.
  EXPECT_EQ(book.QueryPageID(first, GuiNotebook::next, GuiNotebook::no_tab), second);
  EXPECT_TRUE(book.SetPageData(second, 44));
  EXPECT_EQ(book.QueryPageData(second), 44u);
  GuiWindow page;
  // Created without WS_VISIBLE, so that the later visibility check can only succeed if the
  // notebook shows the window when its page is turned to.
  ASSERT_TRUE(page.Create(WC_STATIC, "", 0, &book, 0, 0, 50, 50, &book, nullptr, 9, nullptr, nullptr));
  EXPECT_TRUE(book.SetPageWindow(second, page));
  EXPECT_EQ(book.QueryPageWindow(second), page._get_handle());
  EXPECT_TRUE(book.TurnToPage(second));
  EXPECT_EQ(page._get_visible(), 1u) << "the page window shows with its page";
  book._set_MajorTabWidth(60);
  // Answered from the value kept in the object. In the message table the set is still the last
  // message after set and get, so the getter asks the control nothing.
  EXPECT_EQ(book._get_MajorTabWidth(), 60);
  // Deletes the page that is not on top. The count then drops from 2 to 1.
  EXPECT_TRUE(book.DeletePage(first));
  EXPECT_EQ(book.QueryPageCount(0, BKA_END), 1);
  EXPECT_TRUE(book.DeleteAllPages());
  EXPECT_EQ(book.QueryPageCount(0, BKA_END), 0);
}

}  // namespace
}  // namespace zvx

namespace zvx {
namespace {

// A parent for the real controls of one test.
struct RealParent {
  // Declared before the window wrapper, so the application exists before the constructor body
  // creates a window and is destroyed after the wrapper.
  GuiApplication app;
  GuiWindow window;
  // Uses EXPECT because the ASSERT macros return a value and cannot stand in a constructor. If the
  // attach fails, the failure is recorded but the test goes on.
  RealParent() {
    HWND h = WinCreateWindow(HWND_DESKTOP, WC_STATIC, "", WS_VISIBLE, 0, 0, 300, 200, 0, HWND_TOP, 1, nullptr, nullptr);
    EXPECT_TRUE(window.Attach(h, 1));
  }
};

// Returns an item's text as a string. The buffer holds 31 bytes and a NUL, so longer items come
// back cut off.
std::string item_text(const GuiListBox& list, SHORT index) {
  char text[32];
  const SHORT length = list.QueryItemText(index, text, sizeof text);
  // A negative length becomes 0. Converted directly to size_t it would be a huge count, and the
  // string would read far beyond the buffer.
  return std::string(text, std::size_t(length < 0 ? 0 : length));
}

TEST(RealControls, ListBoxItemsAndSelection) {
  RealParent p;
  GuiListBox list;
  ASSERT_TRUE(list.Create("", &p.window, 0, 0, 100, 60, &p.window, nullptr, 3, nullptr, 0));
  EXPECT_EQ(list.AppendItem("pear"), 0);
  EXPECT_EQ(list.AppendItem("fig"), 1);
  // Inserting at 0 moves the others up, which leaves apple, pear, fig. The indexes in the
  // following checks refer to this order.
  EXPECT_EQ(list.InsertItem(0, "apple"), 0);
  EXPECT_EQ(list._get_count(), 3);
  EXPECT_EQ(item_text(list, 1), "pear");
  EXPECT_EQ(list.QueryItemTextLength(2), 3);
  char small[3];
  EXPECT_EQ(list.QueryItemText(1, small, sizeof small), 2) << "size-1 bytes and a NUL";
  EXPECT_STREQ(small, "pe");
  EXPECT_TRUE(list.SetItemText(2, "grape"));
  EXPECT_EQ(item_text(list, 2), "grape");
  // The end constant as start position searches from the first item. Item 2 was "fig" until the
  // line before last, so finding it also shows that the new text is in use.
  EXPECT_EQ(list.SearchString("gr", LSS_PREFIX, GuiListBox::end), 2);
  EXPECT_EQ(list.SearchString("kiwi", 0, GuiListBox::end), GuiListBox::none);
  EXPECT_TRUE(list.SetItemHandle(1, 77));
  EXPECT_EQ(list.QueryItemHandle(1), 77u);

  EXPECT_EQ(list.QuerySelItemFirst(), GuiListBox::none);
  EXPECT_TRUE(list.SelectItem(1, 1));
  EXPECT_EQ(list.QuerySelItemFirst(), 1);
  EXPECT_EQ(list.QuerySelItemNext(1), GuiListBox::none) << "one selection only";
  EXPECT_EQ(list.QueryCursorItem(), 1);
  // In a list with single selection, choosing item 2 drops item 1, which is why the first selected
  // item is then 2.
  EXPECT_TRUE(list.SelectItem(2, 1));
  EXPECT_EQ(list.QuerySelItemFirst(), 2);

  // At 30 units per item the box of height 60 has room for about two. With the three items added
  // next there are six, enough for item 3 to be scrolled to the top.
  EXPECT_TRUE(list.SetItemHeight(30));
  for (const char* more : {"kiwi", "lime", "plum"}) list.AppendItem(more);
  list._set_top(3);
  EXPECT_EQ(list._get_top(), 3);
  // Six items less one gives 5. The former item 1, "pear", moves down to index 0.
  EXPECT_EQ(list.DeleteItem(0), 5) << "the items left";
  EXPECT_EQ(item_text(list, 0), "pear");
  EXPECT_TRUE(list.DeleteAll());
  EXPECT_EQ(list._get_count(), 0);

  GuiListBox multiple;
  ASSERT_TRUE(multiple.Create("", &p.window, 100, 0, 100, 60, &p.window, nullptr, 4, nullptr, LS_MULTIPLESEL));
  for (const char* item : {"a", "b", "c"}) multiple.AppendItem(item);
  multiple.SelectItem(0, 1);
  multiple.SelectItem(2, 1);
  // Walks the selection the way a caller would: start with the first, pass each result to
  // QuerySelItemNext, and stop at none. Items 0 and 2 are selected, so item 1 is passed over.
  EXPECT_EQ(multiple.QuerySelItemFirst(), 0);
  EXPECT_EQ(multiple.QuerySelItemNext(0), 2);
  EXPECT_EQ(multiple.QuerySelItemNext(2), GuiListBox::none);
}

// Exercises both halves of the combo box: the list members fill and select, and the entry field
// members read and limit the text.
TEST(RealControls, ComboBoxFieldAndList) {
  RealParent p;
  GuiComboBox combo;
  ASSERT_TRUE(combo.Create("", &p.window, 0, 0, 120, 100, &p.window, nullptr, 5, nullptr, GuiComboBox::drop_down));
  for (const char* item : {"red", "green", "blue"}) combo.AppendItem(item);
  EXPECT_EQ(combo._get_count(), 3);
  EXPECT_EQ(combo._get_list_showing(), 0u);
  combo._set_list_showing(1);
  EXPECT_EQ(combo._get_list_showing(), 1u);
  // Selecting goes to the list half, yet the text is read from the field half, so this checks the
  // link between the two.
  EXPECT_TRUE(combo.SelectItem(1, 1));
  EXPECT_STREQ(combo._get_text(), "green") << "the chosen item goes into the field";
  combo._set_list_showing(0);
  EXPECT_EQ(combo._get_list_showing(), 0u);
  EXPECT_TRUE(combo.SetHighlight(1));
  // The qualified name addresses the limit of the entry field half. With a limit of 4, "yellow" is
  // cut to "yell".
  combo.GuiEntryField::_set_maxlength(4);
  EXPECT_EQ(combo.GuiEntryField::_get_maxlength(), 4);
  combo._set_text("yellow");
  EXPECT_STREQ(combo._get_text(), "yell") << "the field's limit holds";

  GuiComboBox simple;
  ASSERT_TRUE(simple.Create("", &p.window, 150, 0, 120, 100, &p.window, nullptr, 6, nullptr, GuiComboBox::simple));
  EXPECT_EQ(simple._get_list_showing(), 1u) << "a simple box always shows its list";
}

TEST(RealControls, MultiLineEntryField) {
  RealParent p;
  GuiMultiLineEntryField mle;
  // The offsets used below come from this text: the first "two" covers 4 to 7, the line break is
  // at 7, the second line starts at 8, and its "two" starts at 14.
  ASSERT_TRUE(mle.Create("one two\nthree two", &p.window, 0, 0, 200, 20, &p.window, nullptr, 7, nullptr, 0));
  // Pairs a getter with its setter as member pointers, so that one loop can switch three
  // attributes on and off.
  struct Flag {
    const char* what;
    ULONG (GuiMultiLineEntryField::*get)() const;
    void (GuiMultiLineEntryField::*set)(ULONG);
  } flags[] = {
      {"readonly", &GuiMultiLineEntryField::_get_readonly, &GuiMultiLineEntryField::_set_readonly},
      {"wordwrap", &GuiMultiLineEntryField::_get_wordwrap, &GuiMultiLineEntryField::_set_wordwrap},
      {"changed", &GuiMultiLineEntryField::_get_changed, &GuiMultiLineEntryField::_set_changed},
  };
  // Leaves all three flags at 0. The edits further down need readonly off, and the later check for
  // changed needs a cleared flag to start from. Unlike the entry field, this control lets the
  // attribute clear the changed flag.
  for (const Flag& f : flags) {
    SCOPED_TRACE(f.what);
    (mle.*f.set)(1);
    EXPECT_EQ((mle.*f.get)(), 1u);
    (mle.*f.set)(0);
    EXPECT_EQ((mle.*f.get)(), 0u);
  }
  mle._set_maxlength(100);
  EXPECT_EQ(mle._get_maxlength(), 100);
  mle._set_tabwidth(24);
  EXPECT_EQ(mle._get_tabwidth(), 24);
  mle._set_firstchar(8);  // the second line at the top of a one-line field
  EXPECT_EQ(mle._get_firstchar(), 8);
  EXPECT_TRUE(mle.SetTextColour(0x000080));
  EXPECT_TRUE(mle.SetBackColour(0xFFFFFF));

  // Search goes from the cursor on and selects the match.
  EXPECT_TRUE(mle.Search("two", GuiMultiLineEntryField::search_select_match));
  EXPECT_EQ(mle._get_anchorsel(), 4);
  EXPECT_EQ(mle._get_cursorsel(), 7);
  // The first search left the cursor at 7, behind its match. Searching again therefore finds the
  // "two" at 14 and not the one at 4.
  EXPECT_TRUE(mle.Search("two", GuiMultiLineEntryField::search_select_match));
  EXPECT_EQ(mle._get_anchorsel(), 14) << "the next match after the cursor";
  // Puts the cursor back at the start, with both matches ahead of it. The next search can then
  // fail only because of the difference in case.
  mle.SendMsg(MLM_SETSEL, MPFROMLONG(0), MPFROMLONG(0));
  EXPECT_FALSE(mle.Search("TWO", GuiMultiLineEntryField::search_case_sensitive));
  EXPECT_TRUE(mle.Search("TWO", 0)) << "case is ignored unless asked for";
  // Replaces both occurrences in one call, wherever they stand in relation to the cursor. The
  // capital letters of the last search play no part, as the pattern here is lower case.
  EXPECT_TRUE(mle.ReplaceAll("two", "2", 0));
  EXPECT_STREQ(mle._get_text(), "one 2\nthree 2");
  EXPECT_EQ(mle._get_changed(), 1u);

  // Selects offsets 0 to 4, which is "one " with its blank. Clear removes the selection, not the
  // whole text.
  mle.SendMsg(MLM_SETSEL, MPFROMLONG(0), MPFROMLONG(4));
  EXPECT_TRUE(mle.Clear());
  EXPECT_STREQ(mle._get_text(), "2\nthree 2");
  mle._set_readonly(1);
  EXPECT_FALSE(mle.Clear()) << "the user's edits stop in a read-only field";
}

}  // namespace
}  // namespace zvx

namespace zvx {
namespace {

// The notebook's notifications reach its event methods through its owner,
// and the owner's Control still sees them.
TEST(RealControls, NotebookEventMethods) {
  // Shared by the owner and the notebook, so their entries stand in the order of the calls. It is
  // declared first and so outlives both windows, whose methods write to it through a pointer.
  std::string log;
  struct Owner : GuiWindow {
    std::string* log;
    // Records the notification code and leaves the window handle parameter aside. It shows that
    // handling an event in the notebook object does not keep the notification from the owner.
    MRESULT Control(USHORT, USHORT code, MPARAM) override {
      *log += "Control(" + std::to_string(code) + ") ";
      return nullptr;
    }
  };
  // Overrides the three event methods and writes their arguments in the format that the expected
  // strings below use.
  struct Book : GuiNotebook {
    std::string* log;
    void PageChanged(ULONG from, ULONG to) override {
      *log += "PageChanged(" + std::to_string(from) + "," + std::to_string(to) + ") ";
    }
    void PageDeleted(ULONG page) override { *log += "PageDeleted(" + std::to_string(page) + ") "; }
    void PageResized() override { *log += "PageResized "; }
  };
  RealParent p;
  Owner owner;
  owner.log = &log;
  // Created through the class, and not attached to a bare window as in RealParent, so that the
  // override of Control belongs to the window that owns the notebook.
  ASSERT_TRUE(owner.Create(WC_STATIC, "", WS_VISIBLE, &p.window, 0, 0, 300, 200, &p.window, nullptr, 2, nullptr,
                           nullptr));
  Book book;
  book.log = &log;
  ASSERT_TRUE(book.Create("", &owner, 0, 0, 300, 200, &owner, nullptr, 5, nullptr, GuiNotebook::back_bottom_right,
                          GuiNotebook::tabs_right, GuiNotebook::rounded, GuiNotebook::align_left,
                          GuiNotebook::align_centre));
  const ULONG first = book.InsertPage(0, 1, 0, GuiNotebook::major_tab, GuiNotebook::last);
  const ULONG second = book.InsertPage(0, 1, 0, GuiNotebook::major_tab, GuiNotebook::last);
  // Makes the first page the current one whatever the insertions selected, so the "turn" row has a
  // known page to leave.
  book.TurnToPage(first);
  GuiWindow page;
  ASSERT_TRUE(page.Create(WC_STATIC, "", 0, &book, 0, 0, 50, 50, &book, nullptr, 9, nullptr, nullptr));
  // The page gets a window because PageDeleted is expected to report the window's handle, not the
  // page id. The handle is turned into text now, before the page is deleted.
  ASSERT_TRUE(book.SetPageWindow(first, page));
  const std::string page_window = std::to_string(page._get_handle());
  // The rows build on each other: "turn" leaves the second page on top, so "delete" removes a page
  // that is not showing and no page change is logged. "resize" goes from 300 by 200 to 200 by 150,
  // a real change of size.
  struct Row {
    const char* what;
    std::function<void()> act;
    std::string expected;
  } rows[] = {
      {"turn", [&] { book.TurnToPage(second); },
       "Control(" + std::to_string(BKN_PAGESELECTEDPENDING) + ") PageChanged(" + std::to_string(first) + "," +
           std::to_string(second) + ") Control(" + std::to_string(BKN_PAGESELECTED) + ") "},
      {"delete", [&] { book.DeletePage(first); },
       "PageDeleted(" + page_window + ") Control(" + std::to_string(BKN_PAGEDELETED) + ") "},
      {"resize", [&] { WinSetWindowPos(book._get_handle(), 0, 0, 0, 200, 150, SWP_SIZE); },
       "PageResized Control(" + std::to_string(BKN_NEWPAGESIZE) + ") "},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // Drops what the setup or the previous row has logged, so that the comparison covers this
    // action alone.
    log.clear();
    row.act();
    // Compares the full text, so the order counts as well. The owner hears of the pending
    // selection before PageChanged runs and of the completed one after it. For deleting and
    // resizing, the notebook's own method comes before the owner's Control.
    EXPECT_EQ(log, row.expected);
  }
}

}  // namespace
}  // namespace zvx
