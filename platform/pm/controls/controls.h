// Helpers shared by the built-in controls: notifying the owner, the
// per-window state of a control, colours from presentation parameters.
#pragma once
#include "platform/pm/core/core.h"

#include <cctype>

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

inline bool matches_mnemonic(HWND hwnd, MPARAM mp1) {
  char32_t m = mnemonic_of(WinQueryWindowString(hwnd));
  ULONG ch = LONGFROMMP(mp1);
  return m && m == (ch < 0x80 ? char32_t(std::tolower(int(ch))) : char32_t(ch));
}

}  // namespace zvx::pm
