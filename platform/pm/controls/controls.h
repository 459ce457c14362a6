// Helpers shared by the built-in controls: notifying the owner, the
// per-window state of a control, colours from presentation parameters.
#pragma once
#include "platform/pm/core/core.h"
#include "platform/utf8.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <string_view>
#include <vector>

namespace zvx::pm {

inline ULONG style_of(HWND hwnd) { return WinQueryWindowULong(hwnd, QWL_STYLE); }

// WM_CONTROL with `code` to the owner; the result of the owner's answer.
inline MRESULT notify(HWND hwnd, USHORT code, MPARAM data = nullptr) {
  HWND owner = WinQueryWindow(hwnd, QW_OWNER);
  if (!owner) return nullptr;
  return WinSendMsg(owner, WM_CONTROL, MPFROM2SHORT(WinQueryWindowUShort(hwnd, QWS_ID), code),
                    data ? data : MPFROMHWND(hwnd));
}

// The control's state; the caller holds the core lock.
template <class T>
T* data_of(HWND hwnd) {
  Window* w = core().find(hwnd);
  return w ? dynamic_cast<T*>(w->data.get()) : nullptr;
}

template <class T>
T* attach_data(HWND hwnd) {
  Core& c = core();
  std::lock_guard lk(c.lock);
  Window* w = c.find(hwnd);
  if (!w) return nullptr;
  w->data = std::make_unique<T>();
  return static_cast<T*>(w->data.get());
}

inline LONG text_colour(HWND hwnd) {
  LONG rgb = 0;
  ULONG found = 0;
  if (WinQueryPresParam(hwnd, PP_FOREGROUNDCOLOR, PP_FOREGROUNDCOLORINDEX, &found, 4, &rgb,
                        QPF_ID2COLORINDEX))
    return rgb;
  return sys_rgb(SYSCLR_WINDOWTEXT);
}

inline LONG back_colour(HWND hwnd, LONG fallback) {
  LONG rgb = 0;
  ULONG found = 0;
  if (WinQueryPresParam(hwnd, PP_BACKGROUNDCOLOR, PP_BACKGROUNDCOLORINDEX, &found, 4, &rgb,
                        QPF_ID2COLORINDEX))
    return rgb;
  return fallback;
}

inline HPS begin_rgb_paint(HWND hwnd, RECTL& rect) {
  HPS hps = WinBeginPaint(hwnd, 0, nullptr);
  GpiCreateLogColorTable(hps, 0, LCOLF_RGB, 0, 0, nullptr);
  WinQueryWindowRect(hwnd, &rect);
  return hps;
}

// The font a control draws with: its font presentation parameter ("9.Helv",
// "10.Bold", inherited from the dialog) or the default.
struct ControlFont {
  LONG points = DEFAULT_FONT_POINTS;
  ULONG style = FONT_NORMAL;
};
inline ControlFont control_font(HWND hwnd) {
  char value[64] = {};
  ULONG found = 0;
  ControlFont f;
  if (!WinQueryPresParam(hwnd, PP_FONTNAMESIZE, 0, &found, sizeof value - 1, value, 0)) return f;
  LONG points = 0;
  const char* p = value;
  while (*p >= '0' && *p <= '9' && points < 1000) points = points * 10 + (*p++ - '0');
  if (points >= 4 && points <= 72) f.points = points;
  if (std::string_view(value).find("Bold") != std::string_view::npos) f.style = FONT_BOLD;
  return f;
}
inline ControlFont select_control_font(HPS hps, HWND hwnd) {
  ControlFont f = control_font(hwnd);
  GpiSelectFont(hps, f.points, f.style);
  return f;
}
// Height of one line of text in a font.
inline LONG line_height(const ControlFont& f) {
  FONTMETRICS m;
  if (!pm_font_metrics(f.points, f.style, &m)) return dialog_units().char_height;
  return m.lMaxBaselineExt + m.lExternalLeading;
}

// Text in a rectangle, several lines: at line ends and, with DT_WORDBREAK,
// between words. The alignment flags place each line and the block.
inline void draw_text_block(HPS hps, const ControlFont& f, const std::string& text, const RECTL& r,
                            LONG fore, LONG back, ULONG flags) {
  bool mnemonic = flags & DT_MNEMONIC;
  std::vector<std::string> lines =
      (flags & DT_WORDBREAK) ? pm_wrap_text(f.points, f.style, text, r.xRight - r.xLeft, mnemonic)
                             : pm_wrap_text(f.points, f.style, text, 1 << 28, mnemonic);
  LONG lh = line_height(f), total = lh * LONG(lines.size());
  LONG top = r.yTop;
  if (flags & DT_VCENTER) top = r.yBottom + (r.yTop - r.yBottom + total) / 2;
  else if (flags & DT_BOTTOM) top = r.yBottom + total;
  ULONG line_flags = (flags & ~(DT_WORDBREAK | DT_VCENTER | DT_BOTTOM)) | DT_TOP;
  for (const std::string& line : lines) {
    RECTL lr{r.xLeft, top - lh, r.xRight, top};
    WinDrawText(hps, LONG(line.size()), line.c_str(), &lr, fore, back, line_flags);
    top -= lh;
  }
}

// A filled triangle centred in `r`, pointing one way (arrow buttons).
enum class Arrow { Up, Down, Left, Right };
inline void draw_arrow(HPS hps, const RECTL& r, Arrow way, LONG colour) {
  LONG cx = (r.xLeft + r.xRight) / 2, cy = (r.yBottom + r.yTop) / 2;
  LONG h = std::max<LONG>(1, std::min(r.xRight - r.xLeft, r.yTop - r.yBottom) / 3);
  for (LONG i = 0; i < h; ++i) {
    RECTL line;
    if (way == Arrow::Up || way == Arrow::Down) {
      LONG y = way == Arrow::Up ? cy + h / 2 - i : cy - h / 2 + i;
      line = {cx - i, y, cx + i + 1, y + 1};
    } else {
      LONG x = way == Arrow::Left ? cx - h / 2 + i : cx + h / 2 - i;
      line = {x, cy - i, x + 1, cy + i + 1};
    }
    WinFillRect(hps, &line, colour);
  }
}

// A dotted rectangle just inside `r` (the focus mark).
inline void draw_focus_rect(HPS hps, const RECTL& r, LONG colour) {
  for (LONG x = r.xLeft; x < r.xRight; x += 2) {
    RECTL a{x, r.yBottom, x + 1, r.yBottom + 1}, b{x, r.yTop - 1, x + 1, r.yTop};
    WinFillRect(hps, &a, colour);
    WinFillRect(hps, &b, colour);
  }
  for (LONG y = r.yBottom; y < r.yTop; y += 2) {
    RECTL a{r.xLeft, y, r.xLeft + 1, y + 1}, b{r.xRight - 1, y, r.xRight, y + 1};
    WinFillRect(hps, &a, colour);
    WinFillRect(hps, &b, colour);
  }
}

// The breadth of a scroll bar: a vertical one's width, a horizontal one's height.
inline LONG scroll_bar_breadth() { return std::max<LONG>(14, dialog_units().char_height + 2); }

// Where a container shows a cell, in its own coordinates (the test
// harness clicks there); false when the cell is not shown.
bool container_cell_rect(HWND container, RECORDCORE* record, FIELDINFO* field, RECTL* rect);

inline bool matches_mnemonic(HWND hwnd, MPARAM mp1) {
  char32_t m = mnemonic_of(WinQueryWindowString(hwnd));
  ULONG ch = LONGFROMMP(mp1);
  return m && m == (ch < 0x80 ? char32_t(std::tolower(int(ch))) : char32_t(ch));
}

}  // namespace zvx::pm
