// Static controls: text, group boxes and rectangles.
#include "platform/pm/controls/controls.h"

#include <algorithm>

namespace zvx::pm {

// --- Static ----------------------------------------------------------------------------

MRESULT static_proc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case WM_PAINT: {
      ULONG style = style_of(hwnd);
      RECTL r;
      HPS hps = begin_rgb_paint(hwnd, r);
      ControlFont font = select_control_font(hps, hwnd);
      LONG back = back_colour(hwnd, sys_rgb(SYSCLR_DIALOGBACKGROUND));
      LONG fore = (style & WS_DISABLED) ? sys_rgb(SYSCLR_BUTTONDARK) : text_colour(hwnd);
      std::string text = WinQueryWindowString(hwnd);
      // SS_AUTOSIZE is masked out because it is only a modifier: left in, it would keep the type
      // from matching its case.
      switch (style & 0x7F & ~SS_AUTOSIZE) {
        case SS_GROUPBOX: {
          // Only the frame and the label: the controls inside show through.
          LONG h = dialog_units().char_height;
          // The top edge runs through the middle of the label: with a height of 12 and yTop at 100
          // it lies at 94. The max keeps the box at least 2 pixels high in a very low window.
          RECTL box{r.xLeft, r.yBottom, r.xRight, std::max(r.yBottom + 2, r.yTop - h / 2)};
          draw_bevel(hps, box, false);
          // A raised bevel one pixel inside the sunken one makes the frame look like a groove.
          draw_bevel(hps, {box.xLeft + 1, box.yBottom + 1, box.xRight, box.yTop - 1}, true);
          if (!text.empty()) {
            RECTL label{r.xLeft + 6, r.yTop - h, r.xLeft + 6, r.yTop};
            RECTL extent = label;
            extent.xRight = r.xRight - 6;
            // Only measures: DT_QUERYEXTENT returns the text's rectangle in extent and draws
            // nothing.
            WinDrawText(hps, -1, text.c_str(), &extent, fore, back, DT_QUERYEXTENT | DT_LEFT | DT_TOP | DT_MNEMONIC);
            label.xRight = std::min(r.xRight - 4, extent.xRight + 4);
            label.xLeft -= 2;
            // Clears the frame behind the label. Given room, with xLeft 0 and a text 40 wide, the
            // strip runs from 4 to 50 and leaves 3 pixels on each side of the text.
            WinFillRect(hps, &label, back);
            WinDrawText(hps, -1, text.c_str(), &label, fore, back, DT_CENTER | DT_TOP | DT_MNEMONIC);
          }
          break;
        }
        case SS_FGNDRECT: WinFillRect(hps, &r, fore); break;
        case SS_BKGNDRECT: WinFillRect(hps, &r, back); break;
        case SS_HALFTONERECT: WinFillRect(hps, &r, sys_rgb(SYSCLR_BUTTONDARK)); break;
        case SS_FGNDFRAME: WinFillRect(hps, &r, back); draw_frame_rect(hps, r, fore); break;
        case SS_BKGNDFRAME:
        case SS_HALFTONEFRAME:
          WinFillRect(hps, &r, back);
          draw_frame_rect(hps, r, sys_rgb(SYSCLR_BUTTONDARK));
          break;
        default:
          WinFillRect(hps, &r, back);
          draw_text_block(hps, font, text, r, fore, back,
                          (style & (DT_CENTER | DT_RIGHT | DT_VCENTER | DT_BOTTOM | DT_MNEMONIC |
                                    DT_WORDBREAK | DT_HALFTONE)));
          break;
      }
      WinEndPaint(hps);
      return nullptr;
    }
    case WM_QUERYDLGCODE:
      return MRFROMLONG(DLGC_STATIC);
    case WM_MATCHMNEMONIC:
      // Without DT_MNEMONIC a tilde is plain text, so no key matches.
      return MRFROMLONG((style_of(hwnd) & DT_MNEMONIC) && matches_mnemonic(hwnd, mp1));
    case WM_BUTTON1DOWN:
      return MRFROMLONG(1);
    default:
      return WinDefWindowProc(hwnd, msg, mp1, mp2);
  }
}

}  // namespace zvx::pm
