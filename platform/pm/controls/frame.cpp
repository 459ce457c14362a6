// The frame window and its controls (title bar, system menu, minimise and
// maximise buttons), the drawing helpers of the built-in controls and the
// registration of the built-in classes.
#include "platform/pm/controls/controls.h"

#include <algorithm>
#include <cstring>

namespace zvx::pm {

// Runs the frame window and its title bar and minimise/maximise control, and holds drawing helpers
// shared with other controls. frame_proc keeps the frame's state in FrameData, has format_frame
// place the child windows and passes commands and menu reports to the FID_CLIENT child. Title bar
// and buttons do not resize the frame themselves: they post WM_SYSCOMMAND to it, and it saves the
// old position and changes state. Window data is reached under the core lock, which is released
// before messages go to other windows. register_builtin_classes ties the procedures to their class
// names.
LONG sys_rgb(LONG sysclr) {
  switch (sysclr) {
    case SYSCLR_BUTTONLIGHT: return 0xFFFFFF;
    case SYSCLR_BUTTONMIDDLE: return 0xCCCCCC;
    case SYSCLR_BUTTONDARK: return 0x808080;
    case SYSCLR_BUTTONDEFAULT: return 0x000000;
    case SYSCLR_SHADOW: return 0x808080;
    case SYSCLR_DIALOGBACKGROUND: return 0xCCCCCC;
    case SYSCLR_HILITEFOREGROUND: return 0xFFFFFF;
    case SYSCLR_HILITEBACKGROUND: return 0x000080;
    case SYSCLR_ACTIVETITLE: return 0x000080;
    case SYSCLR_INACTIVETITLE: return 0x808080;
    case SYSCLR_ACTIVETITLETEXT: return 0xFFFFFF;
    case SYSCLR_INACTIVETITLETEXT: return 0xCCCCCC;
    case SYSCLR_ACTIVETITLETEXTBGND: return 0x000080;
    case SYSCLR_INACTIVETITLETEXTBGND: return 0x808080;
    case SYSCLR_WINDOW: return 0xFFFFFF;
    case SYSCLR_WINDOWTEXT: case SYSCLR_OUTPUTTEXT: case SYSCLR_WINDOWSTATICTEXT: return 0x000000;
    case SYSCLR_WINDOWFRAME: return 0x000000;
    case SYSCLR_BACKGROUND: return 0x408080;
    case SYSCLR_ACTIVEBORDER: return 0xCCCCCC;
    case SYSCLR_INACTIVEBORDER: return 0xCCCCCC;
    // An index without an entry gets the grey of the dialog background.
    default: return 0xCCCCCC;
  }
}

DialogUnits dialog_units() {
  // Measured once, on the first call; the language makes other threads wait for that
  // initialisation. If the font gives no usable metrics, the defaults of DialogUnits stay for the
  // rest of the run.
  static DialogUnits units = [] {
    DialogUnits u;
    FONTMETRICS fm;
    if (pm_font_metrics(DEFAULT_FONT_POINTS, FONT_NORMAL, &fm) && fm.lAveCharWidth > 0) {
      u.char_width = fm.lAveCharWidth;
      u.char_height = fm.lMaxBaselineExt;
    }
    return u;
  }();
  return units;
}

// Gives the character after the first tilde, with ASCII letters in lower case, so that "~File"
// yields 'f'. Without a tilde, or with nothing behind it as in "Save~", the result is 0.
char32_t mnemonic_of(const std::string& text) {
  auto pos = text.find('~');
  if (pos == std::string::npos || pos + 1 >= text.size()) return 0;
  unsigned char ch = static_cast<unsigned char>(text[pos + 1]);
  return ch < 0x80 ? char32_t(std::tolower(ch)) : ch;
}

void draw_frame_rect(HPS hps, const RECTL& r, LONG rgb) {
  // An empty or inverted rectangle draws nothing; without this test the corner computed below
  // would lie on the wrong side of the start.
  if (r.xRight <= r.xLeft || r.yTop <= r.yBottom) return;
  GpiSetColor(hps, rgb);
  POINTL p{r.xLeft, r.yBottom};
  GpiMove(hps, &p);
  // A rectangle's right and top edges lie outside it, while the box includes its corner: 0 to 10
  // is outlined on pixels 0 to 9.
  POINTL q{r.xRight - 1, r.yTop - 1};
  GpiBox(hps, DRO_OUTLINE, &q, 0, 0);
}

// Light on the left and top with dark on the right and bottom looks raised; swapping the two looks
// sunken, as the entry field uses it. y grows upwards here, so yTop is the upper edge.
void draw_bevel(HPS hps, const RECTL& r, bool raised) {
  LONG light = sys_rgb(SYSCLR_BUTTONLIGHT), dark = sys_rgb(SYSCLR_BUTTONDARK);
  POINTL p;
  GpiSetColor(hps, raised ? light : dark);
  p = {r.xLeft, r.yBottom};
  GpiMove(hps, &p);
  p = {r.xLeft, r.yTop - 1};
  GpiLine(hps, &p);
  p = {r.xRight - 1, r.yTop - 1};
  GpiLine(hps, &p);
  GpiSetColor(hps, raised ? dark : light);
  // Starts one pixel below the top right corner, which the first colour has already drawn; the
  // last line likewise stops short of the lower left corner.
  p = {r.xRight - 1, r.yTop - 2};
  GpiMove(hps, &p);
  p = {r.xRight - 1, r.yBottom};
  GpiLine(hps, &p);
  p = {r.xLeft + 1, r.yBottom};
  GpiLine(hps, &p);
}

// Null until something installs a hook, so callers test it before the call.
bool (*help_hook)(HWND, ULONG, MPARAM, MPARAM) = nullptr;

// Returns false only when the frame has no client. True means the message was sent or is already
// on its way there.
bool forward_to_client(HWND frame, ULONG msg, MPARAM mp1, MPARAM mp2) {
  // Frames whose message is being forwarded on this thread. A client that hands a command back to
  // its frame would otherwise get it again without end; the second entry finds the frame listed
  // and stops.
  static thread_local std::vector<HWND> forwarding;
  HWND client = WinWindowFromID(frame, FID_CLIENT);
  if (!client) return false;
  if (std::find(forwarding.begin(), forwarding.end(), frame) != forwarding.end()) return true;
  forwarding.push_back(frame);
  WinSendMsg(client, msg, mp1, mp2);
  // Nested forwarding for other frames has removed its own entries by now, so the last entry is
  // this frame.
  forwarding.pop_back();
  return true;
}

namespace {

struct FrameData : ControlData {
  // The FCF_* creation flags; they also tell the minimise/maximise control which boxes to show.
  ULONG flags = 0;
  // Pixels taken from each side of the frame before anything is laid out.
  LONG border_cx = 0, border_cy = 0;
  // The last position that was neither minimised nor maximised, meaningful only while has_restore
  // is true.
  SWP restore{};
  bool has_restore = false;
  HWND icon = 0;
  ULONG accel = 0;
};

// The caller must hold the lock, and should use the pointer only while holding it. Gives null for
// an unknown window or one whose data is of another type.
FrameData* frame_data(Core& c, HWND hwnd) {
  Window* w = c.find(hwnd);
  return w ? dynamic_cast<FrameData*>(w->data.get()) : nullptr;
}

LONG title_height() { return dialog_units().char_height + 6; }

// Lays the frame controls out: the border, then the title bar row (system
// menu at the left, minimise/maximise at the right), the client in the rest.
void format_frame(HWND frame) {
  RECTL r;
  WinQueryWindowRect(frame, &r);
  LONG bx = 0, by = 0;
  {
    Core& c = core();
    std::lock_guard lk(c.lock);
    // The widths are copied out under a short lock, so that the positioning calls below run
    // without it.
    if (FrameData* d = frame_data(c, frame)) bx = d->border_cx, by = d->border_cy;
  }
  r.xLeft += bx, r.xRight -= bx, r.yBottom += by, r.yTop -= by;
  LONG th = title_height();
  HWND sys = WinWindowFromID(frame, FID_SYSMENU), title = WinWindowFromID(frame, FID_TITLEBAR),
       minmax = WinWindowFromID(frame, FID_MINMAX), client = WinWindowFromID(frame, FID_CLIENT);
  // One of the three controls is enough to take the title row from the client's height.
  bool row = sys || title || minmax;
  LONG left = r.xLeft, right = r.xRight;
  if (sys) {
    WinSetWindowPos(sys, 0, left, r.yTop - th, th, th, SWP_MOVE | SWP_SIZE);
    // The system menu is a square as high as the row; the title bar starts to its right.
    left += th;
  }
  if (minmax) {
    LONG n = 0;
    Core& c = core();
    {
      std::lock_guard lk(c.lock);
      FrameData* d = frame_data(c, frame);
      ULONG f = d ? d->flags : 0;
      // One box per flag, and at least one in the width below. With the minimise and maximise
      // flags and a row height of 22, the control is 44 pixels wide.
      n = ((f & FCF_MINBUTTON) ? 1 : 0) + ((f & FCF_MAXBUTTON) ? 1 : 0) +
          ((f & FCF_HIDEBUTTON) ? 1 : 0);
    }
    LONG width = std::max<LONG>(n, 1) * th;
    WinSetWindowPos(minmax, 0, right - width, r.yTop - th, width, th, SWP_MOVE | SWP_SIZE);
    right -= width;
  }
  // The title bar gets what the others left, which in a narrow frame may be less than nothing and
  // is then held at 0.
  if (title) WinSetWindowPos(title, 0, left, r.yTop - th, std::max<LONG>(right - left, 0), th, SWP_MOVE | SWP_SIZE);
  if (row) r.yTop -= th;
  HWND menu = WinWindowFromID(frame, FID_MENU);
  // Only an action bar takes a row of its own; a menu of another style is left where it is.
  if (menu && (WinQueryWindowULong(menu, QWL_STYLE) & MS_ACTIONBAR)) {
    LONG mh = menu_bar_height(menu);
    WinSetWindowPos(menu, 0, r.xLeft, r.yTop - mh, std::max<LONG>(r.xRight - r.xLeft, 0), mh,
                    SWP_MOVE | SWP_SIZE);
    r.yTop -= mh;
  }
  // Frame scroll bars along the right and the bottom of the client.
  HWND vscroll = WinWindowFromID(frame, FID_VERTSCROLL), hscroll = WinWindowFromID(frame, FID_HORZSCROLL);
  LONG sb = scroll_bar_breadth();
  // Both bars are taken off before either is placed, so they do not overlap in the corner. In an
  // area of 200 by 100 with breadth 16, the vertical bar covers x 184 to 200 and y 16 to 100, the
  // horizontal one x 0 to 184 and y 0 to 16.
  if (vscroll) r.xRight -= sb;
  if (hscroll) r.yBottom += sb;
  if (vscroll)
    WinSetWindowPos(vscroll, 0, r.xRight, r.yBottom, sb, std::max<LONG>(r.yTop - r.yBottom, 0), SWP_MOVE | SWP_SIZE);
  if (hscroll)
    WinSetWindowPos(hscroll, 0, r.xLeft, r.yBottom - sb, std::max<LONG>(r.xRight - r.xLeft, 0), sb, SWP_MOVE | SWP_SIZE);
  if (client)
    WinSetWindowPos(client, 0, r.xLeft, r.yBottom, std::max<LONG>(r.xRight - r.xLeft, 0),
                    std::max<LONG>(r.yTop - r.yBottom, 0), SWP_MOVE | SWP_SIZE);
}

// A control that already exists under its identifier is kept, so none is made twice. New ones have
// no size until format_frame places them.
void create_frame_controls(HWND frame, ULONG flags) {
  ULONG vis = WS_VISIBLE;
  if ((flags & FCF_SYSMENU) && !WinWindowFromID(frame, FID_SYSMENU))
    WinCreateWindow(frame, WC_MENU, "", vis, 0, 0, 0, 0, frame, HWND_TOP, FID_SYSMENU, nullptr, nullptr);
  if ((flags & FCF_TITLEBAR) && !WinWindowFromID(frame, FID_TITLEBAR))
    WinCreateWindow(frame, WC_TITLEBAR, "", vis, 0, 0, 0, 0, frame, HWND_TOP, FID_TITLEBAR, nullptr, nullptr);
  if ((flags & (FCF_MINMAX | FCF_HIDEBUTTON)) && !WinWindowFromID(frame, FID_MINMAX))
    WinCreateWindow(frame, WC_MENU, "", vis, 0, 0, 0, 0, frame, HWND_TOP, FID_MINMAX, nullptr, nullptr);
  if ((flags & FCF_VERTSCROLL) && !WinWindowFromID(frame, FID_VERTSCROLL))
    WinCreateWindow(frame, WC_SCROLLBAR, "", vis | SBS_VERT, 0, 0, 0, 0, frame, HWND_TOP, FID_VERTSCROLL, nullptr, nullptr);
  if ((flags & FCF_HORZSCROLL) && !WinWindowFromID(frame, FID_HORZSCROLL))
    WinCreateWindow(frame, WC_SCROLLBAR, "", vis | SBS_HORZ, 0, 0, 0, 0, frame, HWND_TOP, FID_HORZSCROLL, nullptr, nullptr);
}

}  // namespace

MRESULT frame_proc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  Core& c = core();
  switch (msg) {
    case WM_CREATE: {
      auto d = std::make_unique<FrameData>();
      auto* fcd = static_cast<const FRAMECDATA*>(mp1);
      auto* cs = static_cast<const CREATESTRUCT*>(mp2);
      d->flags = fcd ? fcd->flCreateFlags : 0;
      ULONG style = cs ? cs->flStyle : 0;
      LONG b = 0;
      // The widest border asked for wins, whether by creation flag or by style: 4 pixels for
      // sizing, 3 for a dialog, 1 for a plain one, otherwise none.
      if ((d->flags & FCF_SIZEBORDER) || (style & FS_SIZEBORDER)) b = 4;
      else if ((d->flags & FCF_DLGBORDER) || (style & FS_DLGBORDER)) b = 3;
      else if ((d->flags & FCF_BORDER) || (style & FS_BORDER)) b = 1;
      d->border_cx = d->border_cy = b;
      // Copied out first, because d is empty once it has moved into the window.
      ULONG flags = d->flags;
      {
        std::lock_guard lk(c.lock);
        if (Window* w = c.find(hwnd)) w->data = std::move(d);
      }
      // The data must be in place by now, since format_frame reads the border and flags from it,
      // and the controls must exist before they can be laid out.
      create_frame_controls(hwnd, flags);
      format_frame(hwnd);
      return nullptr;
    }
    case WM_SIZE:
    case WM_FORMATFRAME:
      format_frame(hwnd);
      return nullptr;
    case WM_UPDATEFRAME:
      // Frame controls were added, removed or reparented by the program: lay
      // out what is there now. The frame makes no controls of its own here.
      format_frame(hwnd);
      WinInvalidateRect(hwnd, nullptr, true);
      return MRFROMLONG(1);
    case WM_VSCROLL:
    case WM_HSCROLL: {
      // The frame's own scroll bars speak to the client.
      HWND client = WinWindowFromID(hwnd, FID_CLIENT);
      return client ? WinSendMsg(client, msg, mp1, mp2) : nullptr;
    }
    case WM_SETBORDERSIZE: {
      {
        std::lock_guard lk(c.lock);
        if (FrameData* d = frame_data(c, hwnd))
          d->border_cx = SHORT(SHORT1FROMMP(mp1)), d->border_cy = SHORT(SHORT1FROMMP(mp2));
      }
      format_frame(hwnd);
      WinInvalidateRect(hwnd, nullptr, true);
      return MRFROMLONG(1);
    }
    case WM_QUERYBORDERSIZE: {
      std::lock_guard lk(c.lock);
      auto* p = static_cast<POINTL*>(mp1);
      FrameData* d = frame_data(c, hwnd);
      // Without a point to fill or without frame data nothing is written and the answer is 0.
      if (p && d) *p = {d->border_cx, d->border_cy};
      return MRFROMLONG(p && d);
    }
    case WM_SETICON: {
      std::lock_guard lk(c.lock);
      if (FrameData* d = frame_data(c, hwnd)) d->icon = HWNDFROMMP(mp1);
      return MRFROMLONG(1);
    }
    case WM_QUERYICON: {
      std::lock_guard lk(c.lock);
      FrameData* d = frame_data(c, hwnd);
      return MRFROMLONG(d ? d->icon : 0);
    }
    case WM_SETACCELTABLE: {
      std::lock_guard lk(c.lock);
      if (FrameData* d = frame_data(c, hwnd)) d->accel = LONGFROMMP(mp1);
      return MRFROMLONG(1);
    }
    case WM_QUERYACCELTABLE: {
      std::lock_guard lk(c.lock);
      FrameData* d = frame_data(c, hwnd);
      return MRFROMLONG(d ? d->accel : 0);
    }
    case WM_COMMAND:
      // Goes through the guard against loops, unlike the menu reports below. The result is the
      // same with or without a client.
      forward_to_client(hwnd, msg, mp1, mp2);
      return nullptr;
    case WM_INITMENU:
    case WM_MENUSELECT:
    case WM_MENUEND:
      // What the menus report goes on to the client, which keeps their items.
      if (HWND client = WinWindowFromID(hwnd, FID_CLIENT)) return WinSendMsg(client, msg, mp1, mp2);
      return nullptr;
    case WM_SETWINDOWPARAMS: {
      // The default procedure goes first, so that the title bar, which draws the frame's text and
      // not its own, finds the new text when it repaints.
      MRESULT r = WinDefWindowProc(hwnd, msg, mp1, mp2);
      if (HWND title = WinWindowFromID(hwnd, FID_TITLEBAR)) WinInvalidateRect(title, nullptr, false);
      return r;
    }
    case WM_ACTIVATE:
      if (HWND title = WinWindowFromID(hwnd, FID_TITLEBAR))
        WinSendMsg(title, TBM_SETHILITE, mp1, nullptr);
      return nullptr;
    case WM_PAINT: {
      RECTL update;
      HPS hps = WinBeginPaint(hwnd, 0, &update);
      // Colours are given as RGB values from here on, as sys_rgb returns them, instead of table
      // indexes.
      GpiCreateLogColorTable(hps, 0, LCOLF_RGB, 0, 0, nullptr);
      LONG back = sys_rgb(SYSCLR_DIALOGBACKGROUND);
      ULONG found = 0;
      LONG pp = 0;
      // A background colour set on this very window replaces the dialog grey; QPF_NOINHERIT keeps
      // an owner's colour out.
      if (WinQueryPresParam(hwnd, PP_BACKGROUNDCOLOR, PP_BACKGROUNDCOLORINDEX, &found, 4, &pp,
                            QPF_ID2COLORINDEX | QPF_NOINHERIT))
        back = pp;
      WinFillRect(hps, &update, back);
      RECTL r;
      WinQueryWindowRect(hwnd, &r);
      LONG b;
      {
        std::lock_guard lk(c.lock);
        FrameData* d = frame_data(c, hwnd);
        b = d ? d->border_cx : 0;
      }
      if (b > 0) {
        draw_frame_rect(hps, r, sys_rgb(SYSCLR_WINDOWFRAME));
        // Borders wider than one pixel get a raised bevel inside the black outline; a plain border
        // has the outline alone.
        if (b > 1) draw_bevel(hps, {r.xLeft + 1, r.yBottom + 1, r.xRight - 1, r.yTop - 1}, true);
      }
      WinEndPaint(hps);
      return nullptr;
    }
    case WM_HELP:
      if (help_hook) help_hook(hwnd, msg, mp1, mp2);
      return nullptr;
    case WM_SYSCOMMAND: {
      USHORT cmd = SHORT1FROMMP(mp1);
      // Help commands reach the hook before the test for disabled items, so a disabled item does
      // not stop them. Without a hook they fall through and end in the default case.
      if ((cmd == SC_HELPKEYS || cmd == SC_HELPINDEX || cmd == SC_HELPEXTENDED) && help_hook) {
        help_hook(hwnd, msg, mp1, mp2);
        return nullptr;
      }
      HWND sys = WinWindowFromID(hwnd, FID_SYSMENU);
      HWND minmax = WinWindowFromID(hwnd, FID_MINMAX);
      // Asks the menu for the disabled bit of this command; a menu that does not exist disables
      // nothing.
      auto disabled = [&](HWND menu) {
        return menu && (LONGFROMMR(WinSendMsg(menu, MM_QUERYITEMATTR, MPFROM2SHORT(cmd, 1),
                                              MPFROMSHORT(MIA_DISABLED))) &
                        MIA_DISABLED);
      };
      // The system menu can block any command that gets here, the minimise/maximise control only
      // the three that it shows.
      if (disabled(sys) || ((cmd == SC_MINIMIZE || cmd == SC_MAXIMIZE || cmd == SC_RESTORE) &&
                            disabled(minmax)))
        return nullptr;
      switch (cmd) {
        case SC_CLOSE: {
          // The close goes to the client when there is one, else to the frame.
          HWND client = WinWindowFromID(hwnd, FID_CLIENT);
          // Posted, not sent, so this handler has returned before the close is dealt with.
          WinPostMsg(client ? client : hwnd, WM_CLOSE, nullptr, nullptr);
          return nullptr;
        }
        case SC_MINIMIZE:
        case SC_MAXIMIZE: {
          SWP swp;
          WinQueryWindowPos(hwnd, &swp);
          // Saved only when leaving the normal state. Maximising and then minimising thus keeps
          // the original position instead of overwriting it with the maximised one.
          if (!(swp.fl & (SWP_MINIMIZE | SWP_MAXIMIZE))) {
            std::lock_guard lk(c.lock);
            if (FrameData* d = frame_data(c, hwnd)) d->restore = swp, d->has_restore = true;
          }
          // The zeros are not used as a position or size, since the flags hold neither SWP_MOVE
          // nor SWP_SIZE.
          WinSetWindowPos(hwnd, 0, 0, 0, 0, 0, cmd == SC_MINIMIZE ? SWP_MINIMIZE : SWP_MAXIMIZE);
          // The box for this command now stands for restore, or the other way round, so the
          // control must be redrawn.
          if (minmax) WinInvalidateRect(minmax, nullptr, false);
          return nullptr;
        }
        case SC_RESTORE: {
          SWP r{};
          bool has;
          {
            std::lock_guard lk(c.lock);
            FrameData* d = frame_data(c, hwnd);
            has = d && d->has_restore;
            if (has) r = d->restore;
          }
          // Without a saved position r is all zeros, so the move and size flags are left out and
          // only the state changes.
          WinSetWindowPos(hwnd, 0, r.x, r.y, r.cx, r.cy,
                          SWP_RESTORE | (has ? SWP_MOVE | SWP_SIZE : 0));
          if (minmax) WinInvalidateRect(minmax, nullptr, false);
          return nullptr;
        }
        case SC_APPMENU:
          if (HWND menu = WinWindowFromID(hwnd, FID_MENU))
            WinSendMsg(menu, MM_STARTMENUMODE, MPFROM2SHORT(0, 0), nullptr);
          return nullptr;
        case SC_SYSMENU:
          if (sys) WinSendMsg(sys, MM_STARTMENUMODE, MPFROM2SHORT(1, 0), nullptr);
          return nullptr;
        case SC_NEXT:
          return nullptr;
        default:
          return nullptr;
      }
    }
    default:
      return WinDefWindowProc(hwnd, msg, mp1, mp2);
  }
}

namespace {

// The title bar shows its frame's text, highlighted while the frame is active.
struct TitleData : ControlData {
  bool hilite = false;
};

MRESULT titlebar_proc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  Core& c = core();
  switch (msg) {
    case WM_CREATE: {
      std::lock_guard lk(c.lock);
      c.find(hwnd)->data = std::make_unique<TitleData>();
      return nullptr;
    }
    case TBM_SETHILITE: {
      {
        std::lock_guard lk(c.lock);
        // The cast gives null for data of another type, and the highlight is then left alone.
        if (auto* d = dynamic_cast<TitleData*>(c.find(hwnd)->data.get())) d->hilite = LONGFROMMP(mp1);
      }
      WinInvalidateRect(hwnd, nullptr, false);
      return MRFROMLONG(1);
    }
    case TBM_QUERYHILITE: {
      std::lock_guard lk(c.lock);
      auto* d = dynamic_cast<TitleData*>(c.find(hwnd)->data.get());
      return MRFROMLONG(d && d->hilite);
    }
    case WM_PAINT: {
      bool hilite;
      {
        std::lock_guard lk(c.lock);
        auto* d = dynamic_cast<TitleData*>(c.find(hwnd)->data.get());
        hilite = d && d->hilite;
      }
      // The text belongs to the parent, which is why the frame invalidates this window when its
      // own text changes.
      std::string title = WinQueryWindowString(WinQueryWindow(hwnd, QW_PARENT));
      HPS hps = WinBeginPaint(hwnd, 0, nullptr);
      GpiCreateLogColorTable(hps, 0, LCOLF_RGB, 0, 0, nullptr);
      RECTL r;
      WinQueryWindowRect(hwnd, &r);
      WinFillRect(hps, &r, sys_rgb(hilite ? SYSCLR_ACTIVETITLE : SYSCLR_INACTIVETITLE));
      WinDrawText(hps, -1, title.c_str(), &r,
                  sys_rgb(hilite ? SYSCLR_ACTIVETITLETEXT : SYSCLR_INACTIVETITLETEXT), 0,
                  DT_CENTER | DT_VCENTER);
      WinEndPaint(hps);
      return nullptr;
    }
    case WM_BUTTON1DBLCLK: {
      HWND frame = WinQueryWindow(hwnd, QW_PARENT);
      SWP swp;
      WinQueryWindowPos(frame, &swp);
      // A double click switches between maximised and restored, but only in a frame with a
      // minimise/maximise control. The frame still checks whether the command is disabled.
      if (WinWindowFromID(frame, FID_MINMAX))
        WinPostMsg(frame, WM_SYSCOMMAND,
                   MPFROMSHORT((swp.fl & SWP_MAXIMIZE) ? SC_RESTORE : SC_MAXIMIZE),
                   MPFROM2SHORT(CMDSRC_OTHER, 1));
      return MRFROMLONG(1);
    }
    default:
      return WinDefWindowProc(hwnd, msg, mp1, mp2);
  }
}

}  // namespace

// The minimise/maximise control keeps the item attributes of its commands;
// a click on one of its boxes sends that command.
namespace {
struct MenuData : ControlData {
  // Attribute bits by command; a command without an entry counts as having none set.
  std::map<USHORT, USHORT> attrs;
};

// Lists the commands from left to right. Painting and clicking both use this list, so a box runs
// the command it shows.
std::vector<USHORT> minmax_commands(HWND frame, ULONG flags) {
  SWP swp;
  WinQueryWindowPos(frame, &swp);
  std::vector<USHORT> cmds;
  // The hide flag takes the place of the minimise box and always gives SC_MINIMIZE, even in a
  // minimised frame.
  if (flags & FCF_HIDEBUTTON) cmds.push_back(SC_MINIMIZE);
  else if (flags & FCF_MINBUTTON) cmds.push_back((swp.fl & SWP_MINIMIZE) ? SC_RESTORE : SC_MINIMIZE);
  // A maximised frame offers restore in this place.
  if (flags & FCF_MAXBUTTON) cmds.push_back((swp.fl & SWP_MAXIMIZE) ? SC_RESTORE : SC_MAXIMIZE);
  return cmds;
}

}  // namespace

MRESULT minmax_proc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  Core& c = core();
  // To be called with the lock held, as it looks the window up in the shared core.
  auto data = [&]() -> MenuData* {
    Window* w = c.find(hwnd);
    return w ? dynamic_cast<MenuData*>(w->data.get()) : nullptr;
  };
  switch (msg) {
    case WM_CREATE: {
      std::lock_guard lk(c.lock);
      c.find(hwnd)->data = std::make_unique<MenuData>();
      return nullptr;
    }
    case MM_SETITEMATTR: {
      {
        std::lock_guard lk(c.lock);
        MenuData* d = data();
        if (!d) return nullptr;
        USHORT mask = SHORT1FROMMP(mp2), value = SHORT2FROMMP(mp2);
        // Creates an entry of 0 the first time a command is set.
        USHORT& a = d->attrs[SHORT1FROMMP(mp1)];
        // Only the bits in the mask change: 5 with mask 4 and value 0 becomes 1.
        a = USHORT((a & ~mask) | (value & mask));
      }
      WinInvalidateRect(hwnd, nullptr, false);
      return MRFROMLONG(1);
    }
    case MM_QUERYITEMATTR: {
      std::lock_guard lk(c.lock);
      MenuData* d = data();
      if (!d) return nullptr;
      auto it = d->attrs.find(SHORT1FROMMP(mp1));
      // Gives the bits asked for by the mask, so a nonzero answer means at least one of them is
      // set.
      return MRFROMLONG(it == d->attrs.end() ? 0 : it->second & SHORT1FROMMP(mp2));
    }
    case WM_PAINT: {
      HWND frame = WinQueryWindow(hwnd, QW_PARENT);
      bool is_sys = WinQueryWindowUShort(hwnd, QWS_ID) == FID_SYSMENU;
      // The flags belong to the frame, so they are asked for by message; frame_class_proc answers.
      ULONG flags = LONGFROMMR(WinSendMsg(frame, WM_QUERYFRAMEINFO_FLAGS, nullptr, nullptr));
      HPS hps = WinBeginPaint(hwnd, 0, nullptr);
      GpiCreateLogColorTable(hps, 0, LCOLF_RGB, 0, 0, nullptr);
      RECTL r;
      WinQueryWindowRect(hwnd, &r);
      WinFillRect(hps, &r, sys_rgb(SYSCLR_BUTTONMIDDLE));
      if (is_sys) {
        draw_bevel(hps, r, true);
        // A bar two pixels high across the middle, three pixels in from either side.
        RECTL bar{r.xLeft + 3, (r.yBottom + r.yTop) / 2 - 1, r.xRight - 3, (r.yBottom + r.yTop) / 2 + 1};
        WinFillRect(hps, &bar, sys_rgb(SYSCLR_WINDOWTEXT));
      } else {
        std::vector<USHORT> cmds = minmax_commands(frame, flags);
        // The window's own rectangle starts at 0, so xRight is its width: 44 pixels and two
        // commands give boxes from 0 to 22 and 22 to 44. An empty list must not reach the
        // division.
        LONG w = cmds.empty() ? r.xRight : r.xRight / LONG(cmds.size());
        for (std::size_t i = 0; i < cmds.size(); ++i) {
          RECTL box{LONG(i) * w, r.yBottom, LONG(i + 1) * w, r.yTop};
          draw_bevel(hps, box, true);
          LONG cx = (box.xLeft + box.xRight) / 2, cy = (box.yBottom + box.yTop) / 2;
          // Minimise is a dot, maximise an outline just inside the box, and restore a six-pixel
          // square in the middle.
          RECTL mark = cmds[i] == SC_MINIMIZE ? RECTL{cx - 1, cy - 1, cx + 1, cy + 1}
                       : cmds[i] == SC_MAXIMIZE ? RECTL{box.xLeft + 3, box.yBottom + 3, box.xRight - 3, box.yTop - 3}
                                                : RECTL{cx - 3, cy - 3, cx + 3, cy + 3};
          draw_frame_rect(hps, mark, sys_rgb(SYSCLR_WINDOWTEXT));
        }
      }
      WinEndPaint(hps);
      return nullptr;
    }
    case WM_BUTTON1DBLCLK:
    case WM_BUTTON1CLICK:
      if (WinQueryWindowUShort(hwnd, QWS_ID) == FID_MINMAX) {
        HWND frame = WinQueryWindow(hwnd, QW_PARENT);
        ULONG flags = LONGFROMMR(WinSendMsg(frame, WM_QUERYFRAMEINFO_FLAGS, nullptr, nullptr));
        std::vector<USHORT> cmds = minmax_commands(frame, flags);
        RECTL r;
        WinQueryWindowRect(hwnd, &r);
        LONG x = SHORT(SHORT1FROMMP(mp1));
        if (!cmds.empty() && r.xRight > 0) {
          // Scales the position to a box number: x = 30 in a width of 44 with two boxes gives 60 /
          // 44 = 1, the right one. The minimum keeps a click at the far edge in the last box.
          std::size_t i = std::min<std::size_t>(cmds.size() - 1, std::size_t(x * LONG(cmds.size()) / r.xRight));
          WinPostMsg(frame, WM_SYSCOMMAND, MPFROMSHORT(cmds[i]), MPFROM2SHORT(CMDSRC_MENU, 1));
        }
        return MRFROMLONG(1);
      }
      return MRFROMLONG(1);
    default:
      return WinDefWindowProc(hwnd, msg, mp1, mp2);
  }
}

namespace {

// Frame flags for the minimise/maximise control.
MRESULT frame_class_proc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  // Answered ahead of frame_proc, which gets the other messages. A frame without data reports 0,
  // which leaves the control without boxes.
  if (msg == WM_QUERYFRAMEINFO_FLAGS) {
    Core& c = core();
    std::lock_guard lk(c.lock);
    FrameData* d = frame_data(c, hwnd);
    return MRFROMLONG(d ? d->flags : 0);
  }
  return frame_proc(hwnd, msg, mp1, mp2);
}

MRESULT desktop_proc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

}  // namespace

// These procedures are not all defined here, so their signatures must stay in step with the
// definitions, as the linker matches them by parameter types.
MRESULT button_proc(HWND, ULONG, MPARAM, MPARAM);
MRESULT static_proc(HWND, ULONG, MPARAM, MPARAM);
MRESULT entry_proc(HWND, ULONG, MPARAM, MPARAM);
MRESULT spin_proc(HWND, ULONG, MPARAM, MPARAM);
MRESULT menu_proc(HWND, ULONG, MPARAM, MPARAM);
MRESULT scrollbar_proc(HWND, ULONG, MPARAM, MPARAM);
MRESULT container_proc(HWND, ULONG, MPARAM, MPARAM);
MRESULT notebook_proc(HWND, ULONG, MPARAM, MPARAM);

void register_builtin_classes(Core& c) {
  auto add = [&](const char* name, PFNWP proc, ULONG style) {
    // Finds the class or creates it, so adding the same name again overwrites the earlier entry.
    // CS_PUBLIC is added for every class registered here.
    WindowClass& cls = c.classes[name];
    cls.name = name;
    cls.proc = proc;
    cls.style = style | CS_PUBLIC;
  };
  add("#desktop", desktop_proc, 0);
  // The wrapper is registered and not frame_proc itself, or the minimise/maximise control would
  // get no answer to its question about the flags.
  add(WC_FRAME, frame_class_proc, CS_FRAME | CS_SIZEREDRAW | CS_MOVENOTIFY);
  add(WC_TITLEBAR, titlebar_proc, CS_SIZEREDRAW);
  add(WC_MENU, menu_proc, CS_SIZEREDRAW);
  add(WC_BUTTON, button_proc, CS_SIZEREDRAW);
  add(WC_STATIC, static_proc, CS_SIZEREDRAW);
  add(WC_ENTRYFIELD, entry_proc, CS_SIZEREDRAW);
  add(WC_SPINBUTTON, spin_proc, CS_SIZEREDRAW);
  add(WC_SCROLLBAR, scrollbar_proc, CS_SIZEREDRAW);
  add(WC_CONTAINER, container_proc, CS_SIZEREDRAW);
  add(WC_NOTEBOOK, notebook_proc, CS_SIZEREDRAW);
}

}  // namespace zvx::pm
