// The spin button: a number between two limits, or an index into a list of
// texts, shown in a field with an up and a down arrow. The owner hears of
// every real change of the value (SPBN_CHANGE), also of one the program
// made; arrows and the Up and Down keys move it one step and wrap around at
// the limits, a value that is set is kept within them.
#include "platform/pm/controls/controls.h"

#include <algorithm>
#include <charconv>
#include <cstring>

namespace zvx::pm {

namespace {

// Keeps the value of a spin field together with the text the user is typing over it, and shows
// whichever is current. After creation, messages change the value through update, which compares
// the state before and after and notifies the owner only when they differ. Typed text stays apart
// from the value until commit_typed checks it, which the arrows, Enter and loss of focus all
// cause. From then on the state is read and written under the core lock, which update releases
// before it notifies the owner.
struct SpinData : ControlData {
  LONG lower = 0, upper = 100, value = 0;
  std::vector<std::string> items;  // list mode when not empty
  bool list = false;
  ULONG text_limit = 0;  // 0: no limit
  HWND master = 0;
  HWND last_servant = 0;  // a master's arrows spin the servant used last
  std::string typed;      // what the user typed since the value was shown
  bool typing = false;
};

// The shown text of a state.
std::string text_of(const SpinData& d, ULONG style) {
  if (d.list) return d.value >= 0 && std::size_t(d.value) < d.items.size() ? d.items[std::size_t(d.value)] : "";
  std::string s = std::to_string(d.value);
  // The zeros go between the sign and the digits: with a limit of 5, -42 becomes -0042.
  if ((style & SPBS_PADWITHZEROS) && d.text_limit > s.size()) {
    bool negative = d.value < 0;
    std::string digits = negative ? s.substr(1) : s;
    s = (negative ? "-" : "") + std::string(d.text_limit - s.size(), '0') + digits;
  }
  return s;
}

LONG clamp_value(const SpinData& d, LONG v) {
  if (d.list) return d.items.empty() ? 0 : std::clamp<LONG>(v, 0, LONG(d.items.size()) - 1);
  // std::clamp needs lower <= upper; creation and the limit messages sort the two for this.
  return std::clamp(v, d.lower, d.upper);
}

// Applies a change to the state under the lock; tells the owner when the
// shown value really changed. Returns what `change` returned.
template <class Change>
bool update(HWND hwnd, Change change) {
  Core& c = core();
  bool changed = false, result = false;
  {
    std::lock_guard lk(c.lock);
    auto* d = data_of<SpinData>(hwnd);
    Window* w = c.find(hwnd);
    if (!d || !w) return false;
    std::string before = text_of(*d, w->style);
    LONG old_value = d->value;
    result = change(*d);
    std::string after = text_of(*d, w->style);
    // Both text and value are compared: two list items can read the same at different indexes, and
    // a new text limit can change the zeros while the value stays.
    changed = before != after || old_value != d->value;
    if (changed) {
      // The window text follows the shown value, and unfinished typing is dropped because it was
      // typed over the old one.
      w->text = after;
      d->typed.clear();
      d->typing = false;
    }
  }
  if (changed) {
    WinInvalidateRect(hwnd, nullptr, false);
    notify(hwnd, SPBN_CHANGE);
  }
  return result;
}

// One step up (n > 0) or down: past a limit the value wraps around.
void spin(HWND hwnd, LONG n) {
  update(hwnd, [n](SpinData& d) {
    LONG lo = d.list ? 0 : d.lower, hi = d.list ? LONG(d.items.size()) - 1 : d.upper;
    if (hi < lo) return false;
    // Computed in 64 bits because two LONG limits can lie further apart than a LONG can hold.
    long long span = (long long)hi - lo + 1;
    long long v = (long long)d.value - lo + n;
    // The second remainder turns a negative result positive. With limits 0 to 100 the span is 101:
    // 100 plus 1 gives 101 and wraps to 0, while 0 minus 1 gives -1 and then 100.
    v = ((v % span) + span) % span;
    d.value = LONG(v + lo);
    return true;
  });
}

// The value the typed text stands for: a number within the limits, or the
// list item it names; false when it is neither.
bool typed_value(const SpinData& d, LONG& v) {
  if (d.list) {
    for (std::size_t i = 0; i < d.items.size(); ++i)
      if (d.items[i] == d.typed) return v = LONG(i), true;
    return false;
  }
  long long n = 0;
  auto [end, ec] = std::from_chars(d.typed.data(), d.typed.data() + d.typed.size(), n);
  // The whole text must be a number, so an empty text or 12a fails. The limits are tested while n
  // is still 64 bits wide, so a huge number cannot shrink into range.
  if (ec != std::errc() || end != d.typed.data() + d.typed.size() || n < d.lower || n > d.upper)
    return false;
  v = LONG(n);
  return true;
}

// Takes what was typed as the value when it is valid; with `always`, an
// invalid text is replaced by the value it could not change.
void commit_typed(HWND hwnd, bool always) {
  Core& c = core();
  bool valid = false, show_again = false;
  LONG v = 0;
  {
    std::lock_guard lk(c.lock);
    auto* d = data_of<SpinData>(hwnd);
    if (!d || !d->typing) return;
    valid = typed_value(*d, v);
    show_again = !valid && always;
    if (show_again) {
      d->typing = false;
      d->typed.clear();
    }
  }
  // update takes the lock itself, so it runs only after the block above has let go. typing is
  // cleared here too because update clears it only on a change, and 5 typed over 5 is none.
  if (valid) update(hwnd, [v](SpinData& d) {
    d.value = v;
    d.typing = false;
    return true;
  });
  if (show_again) WinInvalidateRect(hwnd, nullptr, false);
}

// Three fifths of the height, but at least 10 pixels: a height of 20 gives 12, one of 15 gives 9
// and so 10.
LONG arrow_width(const RECTL& r) { return std::max<LONG>(10, (r.yTop - r.yBottom) * 3 / 5); }

void paint(HWND hwnd) {
  ULONG style = style_of(hwnd);
  std::string text;
  {
    Core& c = core();
    std::lock_guard lk(c.lock);
    auto* d = data_of<SpinData>(hwnd);
    Window* w = c.find(hwnd);
    if (d && w) text = d->typing ? d->typed : text_of(*d, style);
  }
  bool focused = WinQueryFocus(HWND_DESKTOP) == hwnd;
  bool disabled = style & WS_DISABLED;
  RECTL r;
  HPS hps = begin_rgb_paint(hwnd, r);
  select_control_font(hps, hwnd);
  LONG back = back_colour(hwnd, sys_rgb(SYSCLR_WINDOW));
  LONG fore = disabled ? sys_rgb(SYSCLR_BUTTONDARK) : text_colour(hwnd);
  LONG face = sys_rgb(SYSCLR_BUTTONMIDDLE);
  // Only a master has arrows; with a width of 0 the field takes the whole window.
  LONG aw = (style & SPBS_MASTER) ? arrow_width(r) : 0;
  RECTL field{r.xLeft, r.yBottom, r.xRight - aw, r.yTop};
  if (!(style & SPBS_NOBORDER)) {
    draw_bevel(hps, field, false);
    field = {field.xLeft + 1, field.yBottom + 1, field.xRight - 1, field.yTop - 1};
  }
  WinFillRect(hps, &field, back);
  RECTL inner{field.xLeft + 2, field.yBottom, field.xRight - 2, field.yTop};
  ULONG just = style & SPBS_JUSTCENTER;
  ULONG align = just == SPBS_JUSTCENTER ? DT_CENTER : just == SPBS_JUSTRIGHT ? DT_RIGHT : DT_LEFT;
  WinDrawText(hps, -1, text.c_str(), &inner, fore, back, align | DT_VCENTER);
  if (focused)  // a dotted focus rectangle inside the field
    draw_focus_rect(hps, {field.xLeft + 1, field.yBottom + 1, field.xRight - 1, field.yTop - 1}, fore);
  if (aw) {
    // y grows upward, so the up arrow takes the half from mid to yTop.
    LONG mid = (r.yBottom + r.yTop) / 2;
    RECTL up{r.xRight - aw, mid, r.xRight, r.yTop}, down{r.xRight - aw, r.yBottom, r.xRight, mid};
    for (const RECTL& b : {up, down}) {
      WinFillRect(hps, &b, face);
      draw_bevel(hps, b, true);
    }
    LONG ink = disabled ? sys_rgb(SYSCLR_BUTTONDARK) : sys_rgb(SYSCLR_WINDOWTEXT);
    draw_arrow(hps, up, Arrow::Up, ink);
    draw_arrow(hps, down, Arrow::Down, ink);
  }
  WinEndPaint(hps);
}

// The spin button whose value an arrow of `hwnd` moves: a master moves the
// servant that was used last, or itself.
HWND spin_target(HWND hwnd) {
  Core& c = core();
  std::lock_guard lk(c.lock);
  auto* d = data_of<SpinData>(hwnd);
  // The servant may have been destroyed since, so its handle is looked up before it is used.
  return d && d->last_servant && c.find(d->last_servant) ? d->last_servant : hwnd;
}

// Typed text is settled first so that the step starts from it: with limits 0 to 100 and 7 typed
// over 3, up gives 8. The owner hears of the arrow before the value moves and of the end of the
// spin after it.
void arrow(HWND hwnd, bool up) {
  HWND target = spin_target(hwnd);
  commit_typed(target, true);
  notify(target, up ? SPBN_UPARROW : SPBN_DOWNARROW);
  spin(target, up ? 1 : -1);
  notify(target, SPBN_ENDSPIN);
}

}  // namespace

MRESULT spin_proc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case WM_CREATE: {
      SpinData* d = attach_data<SpinData>(hwnd);
      auto* cd = static_cast<const SPBCDATA*>(mp1);
      if (d && cd) {
        d->text_limit = cd->ulTextLimit;
        d->lower = std::min(cd->lLowerLimit, cd->lUpperLimit);
        d->upper = std::max(cd->lLowerLimit, cd->lUpperLimit);
        d->value = d->lower;
        // The master is looked up among the siblings, so it must exist before its servant is
        // created; SPBM_SETMASTER can name it later.
        if (cd->idMasterSpb) d->master = WinWindowFromID(WinQueryWindow(hwnd, QW_PARENT), cd->idMasterSpb);
      }
      Core& c = core();
      std::lock_guard lk(c.lock);
      // Set directly, since going through update would notify the owner of a change.
      if (Window* w = c.find(hwnd); w && d) w->text = text_of(*d, w->style);
      return nullptr;
    }
    case WM_PAINT:
      paint(hwnd);
      return nullptr;
    case SPBM_SETLIMITS:
    case SPBM_OVERRIDESETLIMITS: {
      LONG a = LONG(LONGFROMMP(mp1)), b = LONG(LONGFROMMP(mp2));
      // SPBM_OVERRIDESETLIMITS leaves the value alone even outside the limits; the next spin wraps
      // it back in, so 150 with limits 0 to 100 goes up to 50.
      bool clamp = msg == SPBM_SETLIMITS;
      update(hwnd, [&](SpinData& d) {
        // Limits given the wrong way round are taken the right way round.
        d.upper = std::max(a, b);
        d.lower = std::min(a, b);
        d.list = false;
        d.items.clear();
        if (clamp) d.value = clamp_value(d, d.value);
        return true;
      });
      return MRFROMLONG(1);
    }
    case SPBM_QUERYLIMITS: {
      Core& c = core();
      std::lock_guard lk(c.lock);
      auto* d = data_of<SpinData>(hwnd);
      if (!d) return nullptr;
      LONG hi = d->list ? LONG(d->items.size()) - 1 : d->upper, lo = d->list ? 0 : d->lower;
      if (auto* p = static_cast<LONG*>(PVOIDFROMMP(mp1))) *p = hi;
      if (auto* p = static_cast<LONG*>(PVOIDFROMMP(mp2))) *p = lo;
      return MRFROMLONG(1);
    }
    case SPBM_SETTEXTLIMIT: {
      ULONG limit = SHORT1FROMMP(mp1);
      // Goes through update because padding depends on the limit: with SPBS_PADWITHZEROS, going
      // from 3 to 5 turns 007 into 00007 and counts as a change.
      update(hwnd, [limit](SpinData& d) {
        d.text_limit = limit;
        return true;
      });
      return MRFROMLONG(1);
    }
    case SPBM_SPINUP:
    case SPBM_SPINDOWN: {
      LONG n = LONG(LONGFROMMP(mp1));
      commit_typed(hwnd, true);
      spin(hwnd, msg == SPBM_SPINUP ? n : -n);
      return MRFROMLONG(1);
    }
    case SPBM_SETCURRENTVALUE: {
      LONG v = LONG(LONGFROMMP(mp1));
      update(hwnd, [v](SpinData& d) {
        d.value = clamp_value(d, v);
        return true;
      });
      return MRFROMLONG(1);
    }
    case SPBM_SETARRAY: {
      auto items = static_cast<const char* const*>(PVOIDFROMMP(mp1));
      ULONG count = SHORT1FROMMP(mp2);
      // A count without an array is refused; a count of 0 is allowed and returns to number mode.
      if (count && !items) return nullptr;
      update(hwnd, [&](SpinData& d) {
        d.items.clear();
        for (ULONG i = 0; i < count; ++i) d.items.emplace_back(items[i] ? items[i] : "");
        d.list = count > 0;
        // The old value is kept as far as it fits: 100 becomes 2 in a list of three items.
        d.value = clamp_value(d, d.value);
        return true;
      });
      return MRFROMLONG(1);
    }
    case SPBM_SETMASTER: {
      HWND master = HWNDFROMMP(mp1);
      Core& c = core();
      std::lock_guard lk(c.lock);
      if (auto* d = data_of<SpinData>(hwnd)) d->master = master;
      return MRFROMLONG(1);
    }
    case SPBM_QUERYVALUE: {
      USHORT size = SHORT1FROMMP(mp2), flags = SHORT2FROMMP(mp2);
      // Must come before the lock, which commit_typed takes itself. With flags other than
      // SPBQ_ALWAYSUPDATE, an invalid text stays in the field while the last valid value is
      // returned.
      if (flags != SPBQ_DONOTUPDATE) commit_typed(hwnd, flags == SPBQ_ALWAYSUPDATE);
      Core& c = core();
      std::lock_guard lk(c.lock);
      auto* d = data_of<SpinData>(hwnd);
      Window* w = c.find(hwnd);
      void* out = PVOIDFROMMP(mp1);
      if (!d || !w) return nullptr;
      if (!out) return MRFROMLONG(1);
      // A size of 0 asks for the number or index as a LONG; any other size is that of a text
      // buffer, terminator included, so 12345 in a buffer of 4 becomes 123.
      if (size == 0) {
        *static_cast<LONG*>(out) = d->value;
      } else {
        std::string t = text_of(*d, w->style);
        std::size_t n = std::min<std::size_t>(t.size(), size - 1u);
        std::memcpy(out, t.data(), n);
        static_cast<char*>(out)[n] = 0;
      }
      return MRFROMLONG(1);
    }
    case WM_CHAR: {
      USHORT flags = SHORT1FROMMP(mp1), vk = SHORT2FROMMP(mp2);
      if (flags & KC_KEYUP) return WinDefWindowProc(hwnd, msg, mp1, mp2);
      if ((flags & KC_VIRTUALKEY) && (vk == VK_UP || vk == VK_DOWN)) {
        arrow(hwnd, vk == VK_UP);
        return MRFROMLONG(1);
      }
      ULONG style = style_of(hwnd);
      if ((flags & KC_VIRTUALKEY) && vk == VK_BACKSPACE && !(style & SPBS_READONLY)) {
        Core& c = core();
        {
          std::lock_guard lk(c.lock);
          auto* d = data_of<SpinData>(hwnd);
          Window* w = c.find(hwnd);
          if (d && w) {
            // Backspace starts from the shown text, whereas a first typed character replaces it.
            if (!d->typing) d->typed = text_of(*d, w->style), d->typing = true;
            if (!d->typed.empty()) d->typed.pop_back();
          }
        }
        WinInvalidateRect(hwnd, nullptr, false);
        return MRFROMLONG(1);
      }
      if ((flags & KC_VIRTUALKEY) && (vk == VK_ENTER || vk == VK_NEWLINE)) {
        commit_typed(hwnd, true);
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
      }
      char32_t ch = CHARFROMMP(mp2);
      if ((flags & KC_CHAR) && ch >= 0x20 && !(flags & (KC_CTRL | KC_ALT)) && !(style & SPBS_READONLY)) {
        bool numeric = style & SPBS_NUMERICONLY;
        // Other characters are swallowed here. A minus is let through at any place, and
        // typed_value later rejects one that is misplaced.
        if (numeric && !(ch >= '0' && ch <= '9') && ch != '-') return MRFROMLONG(1);
        Core& c = core();
        {
          std::lock_guard lk(c.lock);
          auto* d = data_of<SpinData>(hwnd);
          if (d) {
            if (!d->typing) d->typed.clear(), d->typing = true;
            std::string add;
            os::append_utf8(add, ch);
            // The limit counts UTF-8 bytes, not characters, and a character that does not fit
            // whole is dropped.
            if (!d->text_limit || d->typed.size() + add.size() <= d->text_limit) d->typed += add;
          }
        }
        WinInvalidateRect(hwnd, nullptr, false);
        return MRFROMLONG(1);
      }
      return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
    case WM_BUTTON1DOWN: {
      WinSetFocus(HWND_DESKTOP, hwnd);
      RECTL r;
      WinQueryWindowRect(hwnd, &r);
      LONG x = SHORT(SHORT1FROMMP(mp1)), y = SHORT(SHORT2FROMMP(mp1));
      if ((style_of(hwnd) & SPBS_MASTER) && x >= r.xRight - arrow_width(r))
        arrow(hwnd, y >= (r.yBottom + r.yTop) / 2);
      return MRFROMLONG(1);
    }
    case WM_SETFOCUS: {
      bool gained = LONGFROMMP(mp2);
      // Committed before the lock below is taken, and with always set, so that invalid text does
      // not outlast the focus.
      if (!gained) commit_typed(hwnd, true);
      HWND master = 0;
      {
        Core& c = core();
        std::lock_guard lk(c.lock);
        if (auto* d = data_of<SpinData>(hwnd)) master = d->master;
        // The record is kept when the focus goes, because a click on a master's arrow moves the
        // focus to the master before the arrow acts.
        if (gained && master)
          if (auto* m = data_of<SpinData>(master)) m->last_servant = hwnd;
      }
      WinInvalidateRect(hwnd, nullptr, false);
      notify(hwnd, gained ? SPBN_SETFOCUS : SPBN_KILLFOCUS);
      return nullptr;
    }
    case WM_ENABLE:
      WinInvalidateRect(hwnd, nullptr, false);
      return nullptr;
    case WM_QUERYDLGCODE:
      return MRFROMLONG(DLGC_ENTRYFIELD);
    default:
      return WinDefWindowProc(hwnd, msg, mp1, mp2);
  }
}

}  // namespace zvx::pm
