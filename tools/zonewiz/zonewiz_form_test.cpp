// Zonewiz's window driven in-process on the headless window system.
#include "zonewiz/zonewiz_form.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/pmharness.h"

namespace zvx::zonewiz {
namespace {

class ZonewizForm : public ::testing::Test {
 protected:
  void SetUp() override { ::setenv("ZVX_PM_BACKEND", "headless", 1); }
  void TearDown() override { ::unsetenv("TZ"); }

  // The form loaded with TZ set to `tz` (unset when null) and shown.
  void open(const char* tz) {
    tz ? ::setenv("TZ", tz, 1) : ::unsetenv("TZ");
    app_ = std::make_unique<GuiApplication>();
    form_ = std::make_unique<Frame1_WINDOW>(0);
    ASSERT_TRUE(form_->Load(&app_->desktop(), nullptr));
    form_->frame()._set_visible(1);
    harness::pump();
  }
  void close() {
    form_->Unload();
    form_.reset();
    app_.reset();
  }
  HWND control(USHORT id) { return WinWindowFromID(form_->_get_handle(), id); }
  std::string result() {
    char text[512] = {};
    WinQueryWindowText(control(3024), sizeof text, text);
    return text;
  }

  std::unique_ptr<GuiApplication> app_;
  std::unique_ptr<Frame1_WINDOW> form_;
};

TEST_F(ZonewizForm, StartsFromTzOrTheDefault) {
  struct Case {
    const char* tz;
    std::string shown;
  } cases[] = {
      {nullptr, "<?\?\?>0<?\?\?>-1,M3.5.0,M10.5.0"},
      {"XST5XDT", "XST5XDT4,M4.1.0,M10.5.0"},
      {"CET-1CEST,M3.5.0,M10.5.0/3", "CET-1CEST-2,M3.5.0,M10.5.0/3"},
      {"UTC0", "UTC0"},
      {"", "UTC0"},  // an empty TZ is universal time
      // Values beyond the controls' limits are kept within them, so the
      // string stays valid.
      {"AAA99:99:99BBB,M13.9.9/99:99:99,M0.0.0/-5", "AAA23:59:59BBB23:40:39,M12.5.6/23:59:59,M1.1.0/0"},
      {"<<<,,,,:::", "<<<<,,,,:::>0"},
      // A long string is shown whole.
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdef5:30:15ABCDEFGHIJKLMNOPQRSTUVWXYZabcdef,M3.5.0/1:2:3,M10.5.6/4:5:6",
       "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdef5:30:15ABCDEFGHIJKLMNOPQRSTUVWXYZabcdef4:30:15,M3.5.0/1:2:3,M10.5.6/4:5:6"},
  };
  for (const Case& c : cases) {
    open(c.tz);
    EXPECT_EQ(result(), c.shown) << (c.tz ? c.tz : "(unset)");
    close();
  }
}

TEST_F(ZonewizForm, EveryChangeRewritesTheString) {
  struct Case {
    USHORT id;
    int steps;
    std::string shown;
  } cases[] = {
      {3025, 1, "XST6XDT4,M4.1.0,M10.5.0"},   // standard hours up
      {3026, 30, "XST5:30XDT4,M4.1.0,M10.5.0"},
      {3027, -1, "XST5:0:59XDT4,M4.1.0,M10.5.0"},
      {3028, 1, "XST-5XDT4,M4.1.0,M10.5.0"},  // East
      {3029, 1, "XST5XDT4,M4.1.0,M10.1.0"},   // standard rule: last wraps to 1st
      {3030, 1, "XST5XDT4,M4.1.0,M10.5.1"},
      {3031, -7, "XST5XDT4,M4.1.0,M3.5.0"},
      {3032, 1, "XST5XDT4,M4.1.0,M10.5.0/3"},
      {3034, 5, "XST5XDT4,M4.1.0,M10.5.0/2:0:5"},
      {3038, 1, "XST5XDT-4,M4.1.0,M10.5.0"},
      {3039, 1, "XST5XDT4,M4.2.0,M10.5.0"},
      {3041, 1, "XST5XDT4,M5.1.0,M10.5.0"},
      {3042, -2, "XST5XDT4,M4.1.0/0,M10.5.0"},
  };
  for (const Case& c : cases) {
    open("XST5XDT");
    harness::spin(control(c.id), c.steps);
    EXPECT_EQ(result(), c.shown) << c.id << " " << c.steps;
    close();
  }
  // Wrapping below 0: 23 hours.
  open("XST5XDT");
  harness::spin(control(3025), -6);
  EXPECT_EQ(result(), "XST23XDT4,M4.1.0,M10.5.0");
  close();
}

TEST_F(ZonewizForm, NamesAreTypedIn) {
  open("XST5XDT");
  // Emptying the daylight name leaves standard time alone.
  WinSetWindowText(control(3023), "");
  harness::pump();
  EXPECT_EQ(result(), "XST5");
  WinSetFocus(HWND_DESKTOP, control(3023));
  harness::type(control(3023), "XDT");
  EXPECT_EQ(result(), "XST5XDT4,M4.1.0,M10.5.0");
  harness::type(control(3022), "");
  WinSetWindowText(control(3022), "UTC+3");
  harness::pump();
  EXPECT_EQ(result(), "<UTC+3>5XDT4,M4.1.0,M10.5.0");
  // The result is copied with Ctrl+Insert (and Ctrl+C); Shift+Insert
  // pastes it into a name field.
  const std::string shown = result();
  for (USHORT copy_key : {USHORT(VK_INSERT), USHORT(0)}) {
    WinSetFocus(HWND_DESKTOP, control(3024));
    WinSendMsg(control(3024), EM_SETSEL, MPFROM2SHORT(0, 1000), nullptr);
    if (copy_key)
      harness::key(control(3024), VK_INSERT, 0, KC_CTRL);
    else
      harness::key(control(3024), 0, U'c', KC_CTRL);
    WinSetWindowText(control(3023), "");
    WinSetFocus(HWND_DESKTOP, control(3023));
    harness::key(control(3023), VK_INSERT, 0, KC_SHIFT);
    char pasted[512] = {};
    WinQueryWindowText(control(3023), sizeof pasted, pasted);
    EXPECT_EQ(pasted, shown) << copy_key;
    WinSetWindowText(control(3023), "XDT");
    harness::pump();
  }
  // The result cannot be typed over.
  WinSetFocus(HWND_DESKTOP, control(3024));
  harness::type(control(3024), "x");
  EXPECT_EQ(result(), "<UTC+3>5XDT4,M4.1.0,M10.5.0");
  close();
}

}  // namespace
}  // namespace zvx::zonewiz
