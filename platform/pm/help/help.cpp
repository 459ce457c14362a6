// The help manager (platform/pmhelp.h): help libraries, instances, the
// associations of frames, and the viewer window.
#include "platform/pmhelp.h"

#include "platform/pm/controls/controls.h"
#include "platform/pm/dialogs/template.h"
#include "platform/pm/help/library.h"
#include "platform/process.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace zvx::pm {

namespace {

// 16,777,216 bytes. The loader stops reading once past this size, and the parser then rejects the
// text.
constexpr std::size_t kMaxLibrary = 16u << 20;
// One above 65534, the highest number the parser accepts, so no library panel can collide with it.
constexpr USHORT kUsingHelpPanel = 0xFFFF;  // the viewer's own panel
constexpr const char* kInstanceClass = "#helpinstance";
constexpr const char* kViewerClass = "#helpviewer";

// Stripping '\r' makes files with CRLF line ends parse like those with plain newlines. A blank
// line gives an empty string.
std::string trim(std::string_view s) {
  std::size_t a = s.find_first_not_of(" \t\r"), b = s.find_last_not_of(" \t\r");
  return a == std::string_view::npos ? std::string() : std::string(s.substr(a, b - a + 1));
}

}  // namespace

// Checks the size and encoding of the whole text first, then reads it line by line. On failure out
// is emptied and the error carries the line number; on success the panels stand in file order.
bool parse_help_library(std::string_view text, HelpLibrary& out, std::string& error) {
  out = {};
  auto fail = [&](int line, const std::string& why) {
    error = "line " + std::to_string(line) + ": " + why;
    out = {};
    return false;
  };
  if (text.size() > kMaxLibrary) return fail(1, "the library is larger than 16 MiB");
  for (std::size_t i = 0; i < text.size();) {
    // The line number is the count of newlines before the bad byte, plus one.
    if (text[i] == '\0') return fail(int(std::count(text.begin(), text.begin() + std::ptrdiff_t(i), '\n')) + 1, "NUL byte in the file");
    os::Utf8Char c = os::decode_utf8(text, i);
    if (!c.length)
      return fail(int(std::count(text.begin(), text.begin() + std::ptrdiff_t(i), '\n')) + 1, "not UTF-8 text");
    i += c.length;
  }
  int line_no = 0;
  bool header = false;
  HelpPanel* panel = nullptr;
  std::string paragraph;
  // Stores the collected text in the current panel. It must run before panel moves on and once
  // after the last line, or the final paragraph of a panel would be lost.
  auto end_paragraph = [&] {
    if (panel && !paragraph.empty()) panel->paragraphs.push_back(paragraph);
    paragraph.clear();
  };
  std::size_t pos = 0;
  while (pos <= text.size()) {
    std::size_t nl = text.find('\n', pos);
    std::string_view raw = text.substr(pos, nl == std::string_view::npos ? text.size() - pos : nl - pos);
    pos = nl == std::string_view::npos ? text.size() + 1 : nl + 1;
    ++line_no;
    std::string line = trim(raw);
    if (!header) {
      if (line.empty() || line[0] == '#') continue;
      if (line != "ZVXHELP 1") return fail(line_no, "not a help library (\"ZVXHELP 1\" expected)");
      header = true;
      continue;
    }
    // A comment does not end a paragraph: "a", "# note", "b" gives the paragraph "a b".
    if (!line.empty() && line[0] == '#') continue;
    // A doubled @ stands for a literal one: "@@home" loses its first character and goes on as the
    // text "@home", past the directive branch.
    if (line.rfind("@@", 0) == 0) line.erase(0, 1);
    else if (!line.empty() && line[0] == '@') {
      std::istringstream words(line.substr(1));
      std::string directive;
      words >> directive;
      if (directive == "panel") {
        end_paragraph();
        std::string number;
        words >> number;
        char* end = nullptr;
        long id = std::strtol(number.c_str(), &end, 10);
        // *end rejects trailing characters as in "12x", and a number too large for long is clamped
        // by strtol and fails the range check. Zero is excluded because display gives it another
        // meaning.
        if (number.empty() || *end || id < 1 || id > 65534)
          return fail(line_no, "a panel number from 1 to 65534 expected");
        std::string title;
        std::getline(words, title);
        title = trim(title);
        if (title.empty()) return fail(line_no, "panel " + number + " has no title");
        // Unique numbers mean that a lookup by number has at most one match.
        for (const HelpPanel& p : out.panels)
          if (p.id == id) return fail(line_no, "panel " + number + " is defined twice");
        out.panels.push_back({USHORT(id), "", title, {}});
        // Adding a panel can move the vector's storage, so the pointer is taken afresh after every
        // push_back.
        panel = &out.panels.back();
        continue;
      }
      if (directive == "name") {
        if (!panel) return fail(line_no, "@name outside a panel");
        std::string name;
        words >> name;
        if (name.empty()) return fail(line_no, "@name without a name");
        // Only the first word counts, and a later @name in the same panel replaces the earlier
        // one.
        panel->name = name;
        continue;
      }
      return fail(line_no, "unknown directive @" + directive);
    }
    if (line.empty()) {
      end_paragraph();
      continue;
    }
    if (!panel) return fail(line_no, "text before the first @panel");
    if (!paragraph.empty()) paragraph += ' ';
    paragraph += line;
  }
  end_paragraph();
  // Reached without a header when the text holds nothing but blank lines and comments.
  if (!header) return fail(line_no, "not a help library (\"ZVXHELP 1\" expected)");
  return true;
}

// A name with a slash is used as a path, without a search. Otherwise the directories in HELP come
// first, then the executable's directory, then the share directory beside it; the first readable
// file wins, and an empty result means none was found.
std::string find_help_library(const std::string& name) {
  auto readable = [](const std::string& path) { return std::ifstream(path).good(); };
  if (name.empty()) return {};
  if (name.find('/') != std::string::npos) return readable(name) ? name : std::string();
  std::vector<std::string> dirs;
  if (const char* help = std::getenv("HELP")) {
    std::string all = help;
    std::size_t start = 0;
    while (start <= all.size()) {
      // Both separators are accepted and empty parts are dropped, so "a:;b" gives a and b.
      std::size_t sep = all.find_first_of(":;", start);
      std::string dir = all.substr(start, sep == std::string::npos ? std::string::npos : sep - start);
      if (!dir.empty()) dirs.push_back(dir);
      if (sep == std::string::npos) break;
      start = sep + 1;
    }
  }
  const std::string& exe = os::executable_directory();
  if (!exe.empty()) {
    dirs.push_back(exe);
    dirs.push_back(exe + "/../share/zvx");
  }
  // In each directory the name is tried as given before its lower-case form, so a request for
  // GUIDE.HLP can also find guide.hlp. The cast keeps tolower defined for bytes above 127.
  std::string lower = name;
  for (char& ch : lower) ch = char(std::tolower(static_cast<unsigned char>(ch)));
  for (const std::string& dir : dirs)
    for (const std::string& n : {name, lower})
      if (readable(dir + "/" + n)) return dir + "/" + n;
  return {};
}

namespace {

// The state of one help instance, attached to its object window by WinCreateHelpInstance and
// changed by the messages in instance_proc.
struct Instance : ControlData {
  HelpLibrary library;
  std::string library_path;
  // Zero until a table is given at creation or by HM_LOAD_HELP_TABLE.
  ULONG table = 0;  // HELPTABLE identifier
  std::string title;
  bool show_ids = false;
  // The panel shown for number 0; HM_REPLACE_HELP_FOR_HELP puts a panel of the library here.
  USHORT using_panel = kUsingHelpPanel;
  // The handle stays here after the user closes the viewer, so each use checks it with WinIsWindow
  // first.
  HWND viewer = 0;
  // The frame preferred for HM_EXT_HELP; while it is 0 the active window is used.
  HWND active = 0;
};

// Holds its own copy of the panel on display, so the text stays valid when the instance loads
// another library.
struct Viewer : ControlData {
  std::string title;
  std::vector<std::string> paragraphs;
};

// Guards g_assoc only; the window data is under the core lock.
std::mutex g_assoc_lock;
std::map<HWND, HWND> g_assoc;  // frame -> instance

// The lock covers only the lookup, not later use of the pointer. Callers test for null before they
// use the result.
Instance* instance_of(HWND h) {
  Core& c = core();
  std::lock_guard lk(c.lock);
  return data_of<Instance>(h);
}

HelpPanel using_help() {
  return {kUsingHelpPanel, "", "Using help",
          {"This window shows help. Up and Down scroll by a line, Page Up and Page Down by a "
           "window, Home and End go to the start and the end. Escape closes the window.",
           "F1 in a program's window shows the help for the field that has the focus."}};
}

// Lines of the viewer's text at a width: the title, then each paragraph
// wrapped, with an empty line between paragraphs.
std::vector<std::string> viewer_lines(const Viewer& v, LONG width) {
  // The result holds only the paragraphs; WM_PAINT draws the title separately. Paragraphs that
  // wrap to 3 and 2 lines give 6 entries, the empty one between them included.
  std::vector<std::string> lines;
  for (const std::string& p : v.paragraphs) {
    if (!lines.empty()) lines.emplace_back();
    // The floor of 40 keeps the wrapping width positive in a very narrow window.
    for (std::string& l : pm_wrap_text(DEFAULT_FONT_POINTS, FONT_NORMAL, p, std::max<LONG>(width, 40), false))
      lines.push_back(std::move(l));
  }
  return lines;
}

constexpr LONG kMarginX = 8;

LONG viewer_line_height() { return line_height(ControlFont{}); }

// The window's ULONG at offset 0 holds the scroll position: 0 shows the title with the text below
// it, and n above 0 starts at text line n, without the title.
MRESULT viewer_proc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case WM_CREATE:
      attach_data<Viewer>(hwnd);
      return nullptr;
    case WM_PAINT: {
      RECTL r;
      HPS hps = begin_rgb_paint(hwnd, r);
      WinFillRect(hps, &r, sys_rgb(SYSCLR_WINDOW));
      // The data is copied under the lock so that wrapping and drawing run without holding it.
      Viewer v;
      {
        Core& c = core();
        std::lock_guard lk(c.lock);
        if (Viewer* d = data_of<Viewer>(hwnd)) v = *d;
      }
      LONG lh = viewer_line_height(), top = LONG(WinQueryWindowULong(hwnd, 0));
      GpiSelectFont(hps, DEFAULT_FONT_POINTS + 2, FONT_BOLD);
      // The origin is at the bottom left, so y starts near the top edge and decreases with each
      // line.
      LONG y = r.yTop - 4;
      RECTL tr{kMarginX, y - lh - 4, r.xRight - kMarginX, y};
      if (top == 0) WinDrawText(hps, -1, v.title.c_str(), &tr, sys_rgb(SYSCLR_WINDOWTEXT), 0, DT_LEFT | DT_VCENTER);
      y -= top == 0 ? lh + 8 : 0;
      GpiSelectFont(hps, DEFAULT_FONT_POINTS, FONT_NORMAL);
      std::vector<std::string> lines = viewer_lines(v, r.xRight - 2 * kMarginX);
      // Positions 0 and 1 both start at lines[0], with and without the title; position 3 starts at
      // lines[2]. Drawing stops when y reaches the bottom.
      for (std::size_t i = std::size_t(std::max<LONG>(top - 1, 0)); i < lines.size() && y > 0; ++i) {
        RECTL lr{kMarginX, y - lh, r.xRight - kMarginX, y};
        WinDrawText(hps, LONG(lines[i].size()), lines[i].c_str(), &lr, sys_rgb(SYSCLR_WINDOWTEXT), 0, DT_LEFT | DT_TOP);
        y -= lh;
      }
      WinEndPaint(hps);
      return nullptr;
    }
    case WM_CHAR: {
      USHORT flags = SHORT1FROMMP(mp1), vk = SHORT2FROMMP(mp2);
      // Key releases and keys without a virtual key code do nothing here.
      if ((flags & KC_KEYUP) || !(flags & KC_VIRTUALKEY)) return nullptr;
      RECTL r;
      WinQueryWindowRect(hwnd, &r);
      Viewer v;
      {
        Core& c = core();
        std::lock_guard lk(c.lock);
        if (Viewer* d = data_of<Viewer>(hwnd)) v = *d;
      }
      // Line 0 is the title; lines 1.. the text.
      LONG last = LONG(viewer_lines(v, r.xRight - 2 * kMarginX).size());
      // One line less than fits, so a page step keeps a line of context: a height of 320 with
      // lines of 16 gives 19. The minimum of 1 keeps paging moving in a tiny window.
      LONG page = std::max<LONG>(1, r.yTop / viewer_line_height() - 1);
      LONG top = LONG(WinQueryWindowULong(hwnd, 0)), was = top;
      switch (vk) {
        case VK_ESC:
          // The frame is destroyed, and this client window with it, so the handler returns at once
          // without touching its data.
          WinDestroyWindow(WinQueryWindow(hwnd, QW_PARENT));
          return MRFROMLONG(1);
        case VK_UP: top -= 1; break;
        case VK_DOWN: top += 1; break;
        case VK_PAGEUP: top -= page; break;
        case VK_PAGEDOWN: top += page; break;
        case VK_HOME: top = 0; break;
        case VK_END: top = last; break;
        default: return nullptr;
      }
      // Stops where the end of the text is in view. With 50 lines and a page of 19 the highest
      // position is 32, so End asks for 50 and gets 32; a short text stays at 0.
      top = std::clamp<LONG>(top, 0, std::max<LONG>(0, last - page + 1));
      if (top != was) {
        WinSetWindowULong(hwnd, 0, ULONG(top));
        WinInvalidateRect(hwnd, nullptr, false);
      }
      return MRFROMLONG(1);
    }
    case WM_CLOSE:
      // Closing the viewer closes only the viewer.
      WinDestroyWindow(WinQueryWindow(hwnd, QW_PARENT));
      return nullptr;
    default:
      return WinDefWindowProc(hwnd, msg, mp1, mp2);
  }
}

// Shows a panel in the instance's viewer, creating the window when there is none. Every display
// path ends here; false means that the instance or the window is not available.
bool show_panel(HWND instance, const HelpPanel& panel) {
  Instance* in = instance_of(instance);
  if (!in) return false;
  std::string title = in->title.empty() ? panel.title : in->title + " - " + panel.title;
  // With numbers on, panel 12 "Printing" under the instance title "Editor" gives "12 Editor -
  // Printing". The built-in panel shows no number.
  if (in->show_ids && panel.id != kUsingHelpPanel) title = std::to_string(panel.id) + " " + title;
  if (!WinIsWindow(0, in->viewer)) {
    ULONG flags = FCF_TITLEBAR | FCF_SYSMENU | FCF_SIZEBORDER;
    HWND client = 0;
    in->viewer = WinCreateStdWindow(HWND_DESKTOP, 0, &flags, kViewerClass, title.c_str(), 0, 0, 0, &client);
    if (!in->viewer) return false;
    // Only a new viewer is placed, so one that the user has moved or sized keeps its place for the
    // next panel.
    WinSetWindowPos(in->viewer, HWND_TOP, 40, 40, 420, 320, SWP_MOVE | SWP_SIZE);
  } else {
    WinSetWindowText(in->viewer, title.c_str());
  }
  HWND client = WinWindowFromID(in->viewer, FID_CLIENT);
  {
    Core& c = core();
    std::lock_guard lk(c.lock);
    if (Viewer* v = data_of<Viewer>(client)) v->title = panel.title, v->paragraphs = panel.paragraphs;
  }
  // A new panel starts at its title, whatever position the previous one was scrolled to.
  WinSetWindowULong(client, 0, 0);
  WinInvalidateRect(client, nullptr, false);
  WinShowWindow(in->viewer, true);
  WinSetActiveWindow(HWND_DESKTOP, in->viewer);
  // The client needs the focus because viewer_proc handles the scrolling keys and Escape.
  WinSetFocus(HWND_DESKTOP, client);
  return true;
}

// A panel that lists the library's panels, by number or by title.
HelpPanel listing(const Instance& in, bool by_title) {
  std::vector<const HelpPanel*> panels;
  for (const HelpPanel& p : in.library.panels) panels.push_back(&p);
  if (by_title)
    std::stable_sort(panels.begin(), panels.end(), [](auto* a, auto* b) { return a->title < b->title; });
  HelpPanel out{0, "", by_title ? "Index" : "Contents", {}};
  for (const HelpPanel* p : panels) out.paragraphs.push_back(p->title);
  return out;
}

// Number 0 asks for help on using help, which the program may have replaced; kUsingHelpPanel goes
// straight to the built-in text. Other numbers are looked up in the library, and false means no
// such panel or no viewer.
bool display(HWND instance, USHORT id) {
  Instance* in = instance_of(instance);
  if (!in) return false;
  if (id == 0 || id == kUsingHelpPanel) {
    if (id == 0 && in->using_panel != kUsingHelpPanel) return display(instance, in->using_panel);
    return show_panel(instance, using_help());
  }
  for (const HelpPanel& p : in->library.panels)
    if (p.id == id) return show_panel(instance, HelpPanel(p));
  return false;
}

// The extended-help panel and the subtable of a window in the help table.
const HelpEntry* table_entry(const Instance& in, USHORT window) {
  const HelpTableTemplate* t = find_help_template(in.table, false);
  if (!t) return nullptr;
  for (const HelpEntry& e : t->entries)
    if (e.id == window) return &e;
  return nullptr;
}

bool extended_help(HWND instance, HWND frame) {
  Instance* in = instance_of(instance);
  if (!in) return false;
  const HelpEntry* e = table_entry(*in, WinQueryWindowUShort(frame, QWS_ID));
  return e && display(instance, e->second);
}

// F1: the panel of the focus window from the frame's subtable, else the
// frame's extended help.
bool context_help(HWND instance, HWND frame) {
  Instance* in = instance_of(instance);
  if (!in) return false;
  const HelpEntry* e = table_entry(*in, WinQueryWindowUShort(frame, QWS_ID));
  if (!e) return false;
  HWND focus = WinQueryFocus(HWND_DESKTOP);
  // The subtable is searched only when the focus lies inside this frame and the entry names one.
  if (focus && WinIsChild(focus, frame) && e->first)
    if (const HelpTableTemplate* sub = find_help_template(e->first, true))
      for (HWND w = focus; w && w != frame; w = WinQueryWindow(w, QW_PARENT))
        for (const HelpEntry& s : sub->entries)
          if (s.id == WinQueryWindowUShort(w, QWS_ID) && display(instance, s.first)) return true;
  return display(instance, e->second);
}

// Installed as help_hook. WM_HELP goes by the focus; for other messages the low word of mp1
// selects the command. A frame with no instance on its owner or parent chain gets false.
bool frame_help(HWND frame, ULONG msg, MPARAM mp1, MPARAM) {
  HWND instance = WinQueryHelpInstance(frame);
  if (!instance) return false;
  if (msg == WM_HELP) return context_help(instance, frame);
  switch (SHORT1FROMMP(mp1)) {
    case SC_HELPEXTENDED: return extended_help(instance, frame);
    case SC_HELPINDEX: return LONGFROMMR(WinSendMsg(instance, HM_HELP_INDEX, nullptr, nullptr)) != 0;
    case SC_HELPKEYS: return LONGFROMMR(WinSendMsg(instance, HM_KEYS_HELP, nullptr, nullptr)) != 0;
    default: return false;
  }
}

MRESULT instance_proc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case HM_DISPLAY_HELP: {
      // mp2 decides how mp1 is read: as a pointer to a panel name, or as a number in its low word.
      // If several panels share a name, the first in the file is taken.
      if (LONGFROMMP(mp2) == HM_PANELNAME) {
        const char* name = static_cast<const char*>(mp1);
        Instance* in = instance_of(hwnd);
        if (!in || !name) return MRFROMLONG(HMERR_PANEL_NOT_FOUND);
        for (const HelpPanel& p : in->library.panels)
          if (p.name == name) return MRFROMLONG(show_panel(hwnd, HelpPanel(p)) ? 0 : HMERR_PANEL_NOT_FOUND);
        return MRFROMLONG(HMERR_PANEL_NOT_FOUND);
      }
      return MRFROMLONG(display(hwnd, SHORT1FROMMP(mp1)) ? 0 : HMERR_PANEL_NOT_FOUND);
    }
    case HM_EXT_HELP: {
      Instance* in = instance_of(hwnd);
      HWND frame = in && in->active ? in->active : WinQueryActiveWindow(HWND_DESKTOP);
      return MRFROMLONG(extended_help(hwnd, frame) ? 0 : HMERR_PANEL_NOT_FOUND);
    }
    case HM_HELP_CONTENTS:
    case HM_HELP_INDEX: {
      Instance* in = instance_of(hwnd);
      if (!in) return nullptr;
      return MRFROMLONG(show_panel(hwnd, listing(*in, msg == HM_HELP_INDEX)) ? 0 : HMERR_PANEL_NOT_FOUND);
    }
    case HM_KEYS_HELP:
      return MRFROMLONG(display(hwnd, kUsingHelpPanel) ? 0 : HMERR_PANEL_NOT_FOUND);
    case HM_SET_ACTIVE_WINDOW:
      if (Instance* in = instance_of(hwnd)) in->active = HWNDFROMMP(mp1);
      return MRFROMLONG(1);
    case HM_LOAD_HELP_TABLE:
      // The table identifier comes in the high word of mp1.
      if (Instance* in = instance_of(hwnd)) in->table = SHORT2FROMMP(mp1);
      return MRFROMLONG(1);
    case HM_SET_HELP_WINDOW_TITLE:
      if (Instance* in = instance_of(hwnd)) in->title = mp1 ? static_cast<const char*>(mp1) : "";
      return MRFROMLONG(1);
    case HM_SET_SHOW_PANEL_ID:
      if (Instance* in = instance_of(hwnd)) in->show_ids = LONGFROMMP(mp1) != 0;
      return MRFROMLONG(1);
    case HM_REPLACE_HELP_FOR_HELP:
      if (Instance* in = instance_of(hwnd)) in->using_panel = SHORT1FROMMP(mp1);
      return MRFROMLONG(1);
    case HM_SET_HELP_LIBRARY_NAME: {
      // The new library replaces the old only when it loads.
      Instance* in = instance_of(hwnd);
      const char* name = static_cast<const char*>(mp1);
      if (!in || !name) return MRFROMLONG(HMERR_OPEN_LIB_FILE);
      // Loading goes into a local library, so a failure returns its code and leaves the current
      // panels and path untouched.
      HelpLibrary library;
      std::string path, error;
      ULONG rc = load_help_library(name, library, path, error);
      if (rc) return MRFROMLONG(rc);
      in->library = std::move(library);
      in->library_path = path;
      return MRFROMLONG(0);
    }
    case WM_DESTROY: {
      Instance* in = instance_of(hwnd);
      // The viewer is a separate top-level window, so it has to be destroyed here. That happens
      // before the association lock is taken, so its window procedures do not run under that lock.
      if (in && WinIsWindow(0, in->viewer)) WinDestroyWindow(in->viewer);
      std::lock_guard lk(g_assoc_lock);
      // Drops every frame tied to this instance, so that no association outlives it.
      for (auto it = g_assoc.begin(); it != g_assoc.end();)
        it = it->second == hwnd ? g_assoc.erase(it) : std::next(it);
      return nullptr;
    }
    default:
      return WinDefWindowProc(hwnd, msg, mp1, mp2);
  }
}

}  // namespace

// Returns 0, or HMERR_OPEN_LIB_FILE when the file is not found or cannot be read, or
// HMERR_READ_LIB_FILE when its text does not parse. A parse error has the path put before the line
// number.
ULONG load_help_library(const std::string& name, HelpLibrary& out, std::string& path,
                        std::string& error) {
  path = find_help_library(name);
  if (path.empty()) {
    error = "help library " + name + " not found";
    return HMERR_OPEN_LIB_FILE;
  }
  std::ifstream in(path, std::ios::binary);
  std::string text;
  char buffer[65536];
  // The last, short block makes read fail but leaves gcount above 0, so it is still appended. The
  // loop ends when a read delivers nothing.
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
    text.append(buffer, std::size_t(in.gcount()));
    if (text.size() > kMaxLibrary) break;
  }
  // The end of the file does not set bad, so only a real read error gets here.
  if (in.bad()) {
    error = "help library " + path + " cannot be read";
    return HMERR_OPEN_LIB_FILE;
  }
  if (!parse_help_library(text, out, error)) {
    error = "help library " + path + ", " + error;
    return HMERR_READ_LIB_FILE;
  }
  return 0;
}

}  // namespace zvx::pm

namespace zvx {
using namespace pm;

// The library is loaded before any window exists, so a failed load leaves nothing to undo: the
// code goes into init, the message to stderr, and 0 is returned.
HWND WinCreateHelpInstance(HAB hab, HELPINIT* init) {
  if (!init) {
    set_error(PMERR_INVALID_PARAMETER);
    return 0;
  }
  init->ulReturnCode = 0;
  HelpLibrary library;
  std::string path, error;
  // A null name becomes an empty one, which find_help_library reports as not found.
  if (ULONG rc = load_help_library(init->pszHelpLibraryName ? init->pszHelpLibraryName : "", library, path, error)) {
    init->ulReturnCode = rc;
    std::fprintf(stderr, "%s\n", error.c_str());
    return 0;
  }
  help_hook = frame_help;
  WinRegisterClass(hab, kInstanceClass, instance_proc, 0, 0);
  // The 4 extra bytes hold the viewer's scroll position. CS_SIZEREDRAW repaints the whole window
  // on a size change, which is needed because the line breaks depend on the width.
  WinRegisterClass(hab, kViewerClass, viewer_proc, CS_SIZEREDRAW, 4);
  // A child of the object window is never displayed; it only receives messages and owns the
  // instance's data.
  HWND h = WinCreateWindow(HWND_OBJECT, kInstanceClass, "", 0, 0, 0, 0, 0, 0, HWND_TOP, 0, nullptr, nullptr);
  if (!h) return 0;
  auto* in = attach_data<Instance>(h);
  in->library = std::move(library);
  in->library_path = path;
  // High 16 bits all set mark the low word as a table identifier: 0xFFFF0064 gives table 100.
  // Other values leave the instance without a table.
  in->table = (init->phtHelpTable & 0xFFFF0000u) == 0xFFFF0000u ? init->phtHelpTable & 0xFFFF : 0;
  in->title = init->pszHelpWindowTitle ? init->pszHelpWindowTitle : "";
  in->show_ids = init->fShowPanelId != 0;
  return h;
}

BOOL WinDestroyHelpInstance(HWND instance) {
  // Only a window that carries instance data is destroyed here; the viewer and the associations go
  // in its WM_DESTROY.
  if (!instance_of(instance)) {
    set_error(PMERR_INVALID_HWND);
    return false;
  }
  return WinDestroyWindow(instance);
}

// An instance of 0 removes the frame's association, and a new one replaces the old. The frame must
// exist in both cases.
BOOL WinAssociateHelpInstance(HWND instance, HWND frame) {
  if (!WinIsWindow(0, frame) || (instance && !instance_of(instance))) {
    set_error(PMERR_INVALID_HWND);
    return false;
  }
  std::lock_guard lk(g_assoc_lock);
  if (instance) g_assoc[frame] = instance;
  else g_assoc.erase(frame);
  return true;
}

// Looks for an association on the window, then moves to its owner, or to its parent when it has no
// owner, so a dialog can use the help of the frame that owns it. An entry whose instance is gone
// is passed over. The limit of 64 steps ends the walk even if the chain loops.
HWND WinQueryHelpInstance(HWND window) {
  for (int hops = 0; window && hops < 64; ++hops) {
    {
      std::lock_guard lk(g_assoc_lock);
      auto it = g_assoc.find(window);
      if (it != g_assoc.end() && WinIsWindow(0, it->second)) return it->second;
    }
    HWND owner = WinQueryWindow(window, QW_OWNER);
    window = owner ? owner : WinQueryWindow(window, QW_PARENT);
    if (window == HWND_DESKTOP || window == HWND_OBJECT) break;
  }
  return 0;
}

// Gives 0 before the first panel is shown and again after the viewer is closed.
HWND WinQueryHelpViewer(HWND instance) {
  Instance* in = instance_of(instance);
  return in && WinIsWindow(0, in->viewer) ? in->viewer : 0;
}

}  // namespace zvx
