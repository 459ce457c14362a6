// The controls drawn in their states, compared with committed reference
// pictures: focused, disabled, checked, selected and pressed, each at a
// known place of one form.
#include "platform/pm/tests/reference_picture.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace zvx
