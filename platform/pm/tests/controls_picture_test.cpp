// The controls drawn in their states, compared with committed reference
// pictures: focused, disabled, checked, selected and pressed, each at a
// known place of one form; the notebook, the container and scroll bars each
// in a form of their own.
#include "platform/pm/tests/reference_picture.h"

#include <gtest/gtest.h>

#include <cstddef>

namespace zvx {
namespace {

const char* kForm = R"(DIALOG 1 "Controls" 0 0 260 170 WS_VISIBLE {
  DEFPUSHBUTTON 10 "~Open" 4 4 44 14
  PUSHBUTTON 11 "~Close" 52 4 44 14 WS_DISABLED
  AUTOCHECKBOX 12 "~Checked" 4 24 60 10
  AUTORADIOBUTTON 13 "~Radio" 70 24 60 10
  ENTRYFIELD 14 "entry" 6 40 70 8 ES_MARGIN
  SPINBUTTON 15 "" 90 38 50 12 SPBS_NUMERICONLY
  LISTBOX 16 "" 4 56 80 50
  LISTBOX 17 "" 90 56 80 50 WS_DISABLED
  MLE 18 "First line\nsecond line" 176 56 80 50 MLS_BORDER | MLS_VSCROLL
  COMBOBOX 19 "" 150 110 100 56 CBS_DROPDOWN
  GROUPBOX 20 "~Group" 4 112 140 50
})";

class ControlPictureTest : public ::testing::Test {
protected:
  void SetUp() override {
    dlg = harness::load(kForm);
    ASSERT_NE(dlg, 0u);
    for (USHORT id : {16, 17, 19})
      for (const char* item : {"alpha", "beta", "gamma"})
        WinSendMsg(WinWindowFromID(dlg, id), LM_INSERTITEM, MPFROMSHORT(USHORT(LIT_END)), MPFROMP(item));
    WinSendMsg(WinWindowFromID(dlg, 12), BM_SETCHECK, MPFROMSHORT(1), nullptr);
    WinSendMsg(WinWindowFromID(dlg, 13), BM_SETCHECK, MPFROMSHORT(1), nullptr);
    WinSendMsg(WinWindowFromID(dlg, 16), LM_SELECTITEM, MPFROMSHORT(1), MPFROMLONG(1));
    WinSendMsg(WinWindowFromID(dlg, 17), LM_SELECTITEM, MPFROMSHORT(0), MPFROMLONG(1));
    WinSendMsg(WinWindowFromID(dlg, 15), SPBM_SETCURRENTVALUE, MPFROMLONG(42), nullptr);
    harness::pump();
  }
  void TearDown() override { WinDestroyWindow(dlg); }
  harness::Session session;
  HWND dlg = 0;
};

// The list box has the focus (its cursor item framed), an item selected in
// each list, check box and radio button checked, the second button and list disabled.
TEST_F(ControlPictureTest, FocusedSelectedCheckedDisabled) {
  WinSetFocus(HWND_DESKTOP, WinWindowFromID(dlg, 16));
  harness::pump();
  expect_reference_picture(dlg, "controls_states");
}

// The default button held down and the combination box's list open with
// an item chosen.
TEST_F(ControlPictureTest, PressedAndDroppedDown) {
  HWND combo = WinWindowFromID(dlg, 19);
  WinSendMsg(combo, CBM_SHOWLIST, MPFROMLONG(1), nullptr);
  WinSendMsg(combo, LM_SELECTITEM, MPFROMSHORT(2), MPFROMLONG(1));
  HWND button = WinWindowFromID(dlg, 10);
  POINTL p{10, 10};
  WinMapWindowPoints(button, dlg, &p, 1);
  WinInjectMouse(dlg, 1, true, p.x, p.y);
  harness::pump();
  expect_reference_picture(dlg, "controls_pressed");
  WinInjectMouse(dlg, 1, false, -100, -100);
  harness::pump();
}

// Three major tabs (the second on top, with a minor tab beside its first
// page), the status line, the page buttons and a page window with a check
// box; the notebook has the focus.
TEST(BookPictureTest, TabsStatusAndPageButtons) {
  harness::Session session;
  HWND dlg = harness::load(R"(DIALOG 1 "Notebook" 0 0 200 120 WS_VISIBLE {
  NOTEBOOK 10 "" 4 4 192 112 BKS_TABBEDDIALOG | BKS_MAJORTABTOP WS_TABSTOP
})");
  ASSERT_NE(dlg, 0u);
  HWND book = WinWindowFromID(dlg, 10);
  auto insert = [&](USHORT style, const char* tab, const char* status) {
    ULONG id = LONGFROMMR(WinSendMsg(book, BKM_INSERTPAGE, nullptr, MPFROM2SHORT(style, BKA_LAST)));
    WinSendMsg(book, BKM_SETTABTEXT, MPFROMLONG(id), MPFROMP(tab));
    WinSendMsg(book, BKM_SETSTATUSLINETEXT, MPFROMLONG(id), MPFROMP(status));
    return id;
  };
  const USHORT major = BKA_MAJOR | BKA_STATUSTEXTON | BKA_AUTOPAGESIZE;
  insert(major, "General", "Page 1 of 4");
  ULONG second = insert(major, "Network", "Page 2 of 4");
  insert(BKA_MINOR | BKA_STATUSTEXTON | BKA_AUTOPAGESIZE, "Proxy", "Page 3 of 4");
  insert(major, "Printing", "Page 4 of 4");
  HWND page = WinCreateDlgFromText(book, dlg, WinDefDlgProc, R"(DIALOG 2 "" 0 0 100 40 {
  AUTOCHECKBOX 20 "~Use the network" 4 20 90 10
})", nullptr, nullptr);
  ASSERT_NE(page, 0u);
  WinSendMsg(WinWindowFromID(page, 20), BM_SETCHECK, MPFROMSHORT(1), nullptr);
  WinSendMsg(book, BKM_SETPAGEWINDOWHWND, MPFROMLONG(second), MPFROMHWND(page));
  WinSendMsg(book, BKM_TURNTOPAGE, MPFROMLONG(second), nullptr);
  WinSetFocus(HWND_DESKTOP, book);
  harness::pump();
  expect_reference_picture(dlg, "notebook");
  WinDestroyWindow(dlg);
}

// The details view in two panes with titles, separators and the split bar,
// the second row selected and cursored while the container has the focus.
TEST(ContainerPictureTest, SelectedRowAndSplitBar) {
  struct Row {
    RECORDCORE core;
    char* name;
    ULONG size;
    CDATE date;
    char* note;
  };
  harness::Session session;
  HWND dlg = harness::load(R"(DIALOG 1 "Container" 0 0 220 100 WS_VISIBLE {
  CONTAINER 10 "" 4 4 212 92 CCS_SINGLESEL WS_TABSTOP
})");
  ASSERT_NE(dlg, 0u);
  HWND cnr = WinWindowFromID(dlg, 10);
  CNRINFO info;
  info.flWindowAttr = CV_DETAIL | CA_DETAILSVIEWTITLES;
  WinSendMsg(cnr, CM_SETCNRINFO, &info, MPFROMLONG(CMA_FLWINDOWATTR));
  auto* first = static_cast<FIELDINFO*>(WinSendMsg(cnr, CM_ALLOCDETAILFIELDINFO, MPFROMSHORT(4), nullptr));
  ASSERT_NE(first, nullptr);
  const struct {
    const char* title;
    ULONG data;
    ULONG offset;
  } columns[] = {{"Name", CFA_STRING, offsetof(Row, name)},
                 {"Size", CFA_ULONG | CFA_RIGHT, offsetof(Row, size)},
                 {"Date", CFA_DATE, offsetof(Row, date)},
                 {"Note", CFA_STRING, offsetof(Row, note)}};
  FIELDINFO* f = first;
  for (const auto& c : columns) {
    f->flData = c.data | CFA_SEPARATOR | CFA_HORZSEPARATOR;
    f->flTitle = CFA_FITITLEREADONLY;
    f->pTitleData = const_cast<char*>(c.title);
    f->offStruct = c.offset;
    if (c.offset == offsetof(Row, date)) info.pFieldInfoLast = f;
    f = f->pNextFieldInfo;
  }
  FIELDINFOINSERT order;
  order.pFieldInfoOrder = reinterpret_cast<FIELDINFO*>(CMA_FIRST);
  order.fInvalidateFieldInfo = 1;
  order.cFieldInfoInsert = 4;
  ASSERT_EQ(LONGFROMMR(WinSendMsg(cnr, CM_INSERTDETAILFIELDINFO, first, &order)), 4u);
  info.xVertSplitbar = 250;
  WinSendMsg(cnr, CM_SETCNRINFO, &info, MPFROMLONG(CMA_PFIELDINFOLAST | CMA_XVERTSPLITBAR));
  char names[][12] = {"alpha.txt", "beta.txt", "gamma.txt", "delta.txt"};
  char notes[][16] = {"first", "second", "third", "fourth"};
  RECORDCORE* second = nullptr;
  for (int i = 0; i < 4; ++i) {
    auto* row = static_cast<Row*>(
        WinSendMsg(cnr, CM_ALLOCRECORD, MPFROMLONG(sizeof(Row) - sizeof(RECORDCORE)), MPFROMSHORT(1)));
    ASSERT_NE(row, nullptr);
    row->name = names[i];
    row->size = ULONG(100 * (i + 1) * (i + 1));
    row->date = {std::uint8_t(i + 1), 5, 2026};
    row->note = notes[i];
    RECORDINSERT where;
    where.pRecordOrder = reinterpret_cast<RECORDCORE*>(CMA_END);
    where.fInvalidateRecord = 1;
    where.cRecordsInsert = 1;
    ASSERT_TRUE(WinSendMsg(cnr, CM_INSERTRECORD, row, &where));
    if (i == 1) second = &row->core;
  }
  WinSendMsg(cnr, CM_SETRECORDEMPHASIS, second, MPFROM2SHORT(1, CRA_SELECTED | CRA_CURSORED));
  WinSetFocus(HWND_DESKTOP, cnr);
  harness::pump();
  expect_reference_picture(dlg, "container");
  WinDestroyWindow(dlg);
}

// A focused vertical bar with its thumb a quarter down, a horizontal one
// with its right arrow held down, and a disabled one.
TEST(ScrollBarPictureTest, FocusedPressedDisabled) {
  harness::Session session;
  HWND dlg = harness::load(R"(DIALOG 1 "Scroll bars" 0 0 120 80 WS_VISIBLE {
  SCROLLBAR 10 "" 4 4 10 72 SBS_VERT WS_TABSTOP
  SCROLLBAR 11 "" 20 60 96 10 SBS_HORZ
  SCROLLBAR 12 "" 20 40 96 10 SBS_HORZ WS_DISABLED
})");
  ASSERT_NE(dlg, 0u);
  for (USHORT id : {10, 11, 12}) {
    HWND bar = WinWindowFromID(dlg, id);
    WinSendMsg(bar, SBM_SETSCROLLBAR, MPFROMSHORT(25), MPFROM2SHORT(0, 100));
    WinSendMsg(bar, SBM_SETTHUMBSIZE, MPFROM2SHORT(20, 120), nullptr);
  }
  WinSetFocus(HWND_DESKTOP, WinWindowFromID(dlg, 10));
  HWND horizontal = WinWindowFromID(dlg, 11);
  RECTL r;
  WinQueryWindowRect(horizontal, &r);
  POINTL p{r.xRight - 3, r.yTop / 2};
  WinMapWindowPoints(horizontal, dlg, &p, 1);
  WinInjectMouse(dlg, 1, true, p.x, p.y);
  harness::pump();
  expect_reference_picture(dlg, "scrollbar");
  WinInjectMouse(dlg, 1, false, -100, -100);
  harness::pump();
  WinDestroyWindow(dlg);
}

}  // namespace
}  // namespace zvx
