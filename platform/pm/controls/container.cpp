// The container in its details view: records in rows, field descriptions
// in columns (text, numbers, dates, times), column titles, a split bar that
// divides the columns into a left and a right pane, each with its own
// horizontal scroll bar, one vertical scroll bar, selection, the cursor,
// and direct editing of a text cell.
//
// Ownership. The container allocates the memory of records and field
// descriptions (CM_ALLOCRECORD, CM_ALLOCDETAILFIELDINFO) and frees it when
// the program asks (CM_FREERECORD, CM_FREEDETAILFIELDINFO, or the free flag
// of a remove) and when the container is destroyed. Texts a record or a
// field points at belong to the program: the container never frees them.
// When an edit changes a text, the container asks the owner to provide a
// buffer of the new size (CN_REALLOCPSZ) and copies the text into it.
//
// Pointers the program hands in are checked against what this container
// allocated or holds: an unknown or already inserted record, or a field of
// another container, makes the call fail without changing anything.
#include "platform/pm/controls/controls.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <unordered_map>

namespace zvx::pm {

namespace {

// Windows of this container are told apart by these ids: WinWindowFromID finds the scroll bars
// with them, WM_VSCROLL and WM_HSCROLL pick the pane by them, and WM_CONTROL recognises the editor
// by its own. They must stay different from each other.
constexpr USHORT kVertScrollId = 0x7FF0;
constexpr USHORT kLeftScrollId = 0x7FF1;
constexpr USHORT kRightScrollId = 0x7FF2;
constexpr USHORT kEditId = 0x7FF3;
// The bar lies between the panes: the left one ends at `split`, the right one begins kSplitWidth
// further on.
constexpr LONG kSplitWidth = 4;
// Space kept free on both sides of a cell's text. measure() adds it twice and paint() takes it off
// twice, so the two must agree: a text 50 wide gives a column of 58 and is drawn from x + 4 to x +
// 54.
constexpr LONG kCellPad = 4;

// Where a record stands among its siblings.
struct Node {
  // The record itself, which is also the key of this node's entry in CnrData::records.
  RECORDCORE* rec = nullptr;
  std::size_t size = 0;  // bytes allocated for the record
  bool measured = false; // its cells count in the automatic column widths
  bool inserted = false;
  // Null for a top-level record, whose list is then CnrData::top.
  Node* parent = nullptr;
  Node* prev = nullptr;
  Node* next = nullptr;
  Node* first = nullptr;  // children
  Node* last = nullptr;
};

// Record memory comes from calloc, so it must go back through free. No destructor of RECORDCORE
// runs.
struct FreeDeleter {
  void operator()(void* p) const { std::free(p); }
};

// State of one container window, attached at WM_CREATE and reached through cnr(). The code here
// reads and changes it with the core lock held, and drops the lock before it calls the window
// functions or notifies the owner.
struct CnrData : ControlData {
  // Owns each allocated record, inserted or not, together with its node. The links between nodes
  // are plain pointers into this map; that works because an unordered_map keeps its elements in
  // place when it grows, so a node's address holds until its entry is erased.
  std::unordered_map<RECORDCORE*, std::pair<std::unique_ptr<void, FreeDeleter>, Node>> records;
  // Plays the parent of the top-level records, so that list code needs no special case; its own
  // `rec` stays null.
  Node top;  // the list of top-level records: first and last
  // Counts children too, so it can be larger than the number of rows.
  ULONG inserted = 0;
  // Read it through row_list(), which brings it up to date first.
  std::vector<RECORDCORE*> rows;  // top-level records in order (rebuilt when stale)
  bool rows_stale = true;
  // Owns every allocated field description. `fields` holds only those inserted, and a field must
  // leave `fields` before it is erased here.
  std::unordered_map<FIELDINFO*, std::unique_ptr<FIELDINFO>> field_memory;
  std::vector<FIELDINFO*> fields;  // inserted, in order
  // Filled by measure(). It also gets the titles of columns with a fixed width, but geometry()
  // looks here only when cxWidth is zero.
  std::unordered_map<FIELDINFO*, LONG> auto_width;  // widest cell of automatic columns
  // end_edit() puts the edited record here, and the next measure() looks at its cells again, so a
  // longer text can widen the column.
  std::vector<RECORDCORE*> unmeasured;              // inserted since the widths were taken
  bool widths_stale = true;
  // The settings the program reads and writes. pFieldInfoLast and xVertSplitbar together decide
  // whether there are two panes; cRecords is filled in only when the program asks.
  CNRINFO info;
  // Index in `rows` of the first row shown. Removing rows or enlarging the window can leave it too
  // high, so update_scroll_bars() clamps it again.
  LONG top_row = 0;
  // Pixels each pane is scrolled to the left: [0] is the left or only pane, [1] the right one.
  LONG xoff[2] = {0, 0};
  // Follows CRA_CURSORED in set_emphasis(). unlink() clears it, so it does not outlive the
  // record's place in the container.
  RECORDCORE* cursor = nullptr;
  // Direct editing.
  HWND editor = 0;
  // Describes the running edit and has a meaning only while `editor` is set.
  CNREDITDATA edit;
  // Set while end_edit() is at work, so that an owner who closes the edit again from within
  // CN_REALLOCPSZ does not start a second ending.
  bool ending = false;
  // Dragging the split bar.
  bool splitting = false;
  // The line height of the font last used (measuring it costs glyph loads).
  ControlFont line_font{0, 0};
  // Zero until geometry() has measured it for the first time.
  LONG line_h = 0;

  ~CnrData() override = default;
  // Turns a record pointer from the program into its node, or null when this container did not
  // allocate it. The pointer is only looked up, not read, which is why callers do this before they
  // touch the record.
  Node* node(RECORDCORE* r) {
    auto it = records.find(r);
    return it == records.end() ? nullptr : &it->second.second;
  }
  // Rebuilds the rows if a change made them stale. The reference points into the container, so use
  // it only under the lock and not across a link or unlink.
  const std::vector<RECORDCORE*>& row_list() {
    if (rows_stale) {
      rows.clear();
      // Follows the top-level list only: children of a record get no row.
      for (Node* n = top.first; n; n = n->next) rows.push_back(n->rec);
      rows_stale = false;
    }
    return rows;
  }
  // Searches from the start, so the cost grows with the list. Gives -1 for null, for a child
  // record and for one that is not inserted.
  LONG row_of(RECORDCORE* r) {
    const auto& rs = row_list();
    for (std::size_t i = 0; i < rs.size(); ++i)
      if (rs[i] == r) return LONG(i);
    return -1;
  }
};

// Call it with the core lock held and test the result; the callers treat null as a window without
// container data.
CnrData* cnr(HWND hwnd) { return data_of<CnrData>(hwnd); }

// What the layout needs to know of the window; gathered before the core
// lock is taken, since the window calls take it themselves.
struct Env {
  HWND hwnd = 0;
  RECTL rect;
  ControlFont font;
  ULONG style = 0;
  bool focused = false;
  USHORT id = 0;
};
// Must run before the core lock is taken, so functions that need both call this first and lock
// afterwards.
Env env_of(HWND hwnd) {
  Env e;
  e.hwnd = hwnd;
  WinQueryWindowRect(hwnd, &e.rect);
  e.font = control_font(hwnd);
  e.style = style_of(hwnd);
  // True only for the container itself. While the editor has the focus this is false, and paint()
  // leaves out the cursor frame.
  e.focused = WinQueryFocus(HWND_DESKTOP) == hwnd;
  e.id = WinQueryWindowUShort(hwnd, QWS_ID);
  return e;
}

// --- Records in their lists --------------------------------------------------------------

Node& list_of(CnrData& d, Node* parent) { return parent ? *parent : d.top; }

// Puts `n` into the list of `parent` behind `after`, or at the front when `at_front` is set or
// `after` is null. Nothing is checked here: the caller makes sure that `n` is not inserted and
// that `after` belongs to the same parent. With A and B in the list, X after A gets prev A and
// next B, then B.prev and A.next turn to X.
void link_after(CnrData& d, Node* n, Node* parent, Node* after, bool at_front) {
  Node& list = list_of(d, parent);
  n->parent = parent;
  if (at_front) after = nullptr;
  n->prev = after;
  // Read the old successor now; the link in `after` is overwritten below.
  n->next = after ? after->next : list.first;
  if (n->next) n->next->prev = n;
  else list.last = n;
  if (after) after->next = n;
  else list.first = n;
  n->inserted = true;
  ++d.inserted;
  // Appending keeps the row list; any other place rebuilds it when needed.
  if (!parent && !d.rows_stale && !n->next) d.rows.push_back(n->rec);
  else if (!parent) d.rows_stale = true;
}

// Takes a record and its children out of the container; frees them when asked.
void unlink(CnrData& d, Node* n, bool free_them) {
  // Children go first, while the record still holds their list. `next` is saved because the inner
  // call clears the child's links and may free the node.
  for (Node* c = n->first; c;) {
    Node* next = c->next;
    unlink(d, c, free_them);
    c = next;
  }
  // The list is found through n->parent, so the links may be cleared only after the neighbours
  // have been joined.
  Node& list = list_of(d, n->parent);
  (n->prev ? n->prev->next : list.first) = n->next;
  (n->next ? n->next->prev : list.last) = n->prev;
  if (!n->parent) d.rows_stale = true;
  n->prev = n->next = n->parent = nullptr;
  n->first = n->last = nullptr;
  n->inserted = false;
  --d.inserted;
  // The removed record may have held the widest cell, and widths otherwise only grow, so they are
  // taken afresh.
  d.widths_stale = true;
  if (d.cursor == n->rec) d.cursor = nullptr;
  // `n` lives inside the erased map entry, so nothing may use it after this.
  if (free_them) d.records.erase(n->rec);
}

// --- Cells ---------------------------------------------------------------------------------

// A field's value in a record; a field that points past the record's end
// reads as zero.
template <class T>
T field_value(const Node& n, const FIELDINFO* f) {
  // The bytes are copied out instead of read through a cast pointer, since the program chooses the
  // offset and it need not suit the alignment of T.
  T v{};
  if (std::size_t(f->offStruct) + sizeof v <= n.size)
    std::memcpy(&v, reinterpret_cast<const char*>(n.rec) + f->offStruct, sizeof v);
  return v;
}

// The last two decimal digits with a leading zero: 5 gives "05", 123 gives "23".
std::string two(unsigned v) { return std::string(1, char('0' + v / 10 % 10)) + char('0' + v % 10); }

// The text shown for a cell. The type flags are tried in order (string, number, date, time) and
// the first one set decides; with none of them the cell is empty. The caller holds the core lock,
// and the result is a copy that outlives it.
std::string cell_text(CnrData& d, RECORDCORE* rec, const FIELDINFO* f) {
  Node* n = d.node(rec);
  if (!n) return "";
  const Node& r = *n;
  if (f->flData & CFA_STRING) {
    const char* s = field_value<const char*>(r, f);
    // A null text pointer is allowed and shows as an empty cell.
    return s ? s : "";
  }
  if (f->flData & CFA_ULONG) return std::to_string(field_value<ULONG>(r, f));
  if (f->flData & CFA_DATE) {
    // This `d` hides the container's. The year is not padded: year 2024, month 3, day 7 gives
    // "2024-03-07".
    CDATE d = field_value<CDATE>(r, f);
    return std::to_string(d.year) + "-" + two(d.month) + "-" + two(d.day);
  }
  if (f->flData & CFA_TIME) {
    CTIME t = field_value<CTIME>(r, f);
    return two(t.hours) + ":" + two(t.minutes) + ":" + two(t.seconds);
  }
  return "";
}

// A title flagged as a bitmap or icon shows no text; any other title data is read as a
// zero-terminated string.
std::string title_of(const FIELDINFO* f) {
  if ((f->flTitle & CFA_BITMAPORICON) || !f->pTitleData) return "";
  return static_cast<const char*>(f->pTitleData);
}

// Asks every level that can forbid editing: the field's type and flags, the record's attribute and
// the window's style. The last test needs the whole text pointer to lie inside the record, because
// open_edit() hands out its address.
bool editable(CnrData& d, const Env& e, RECORDCORE* r, const FIELDINFO* f) {
  Node* n = d.node(r);
  // The record is read only after the lookup has found it, so the order of these tests matters.
  return n && f && (f->flData & CFA_STRING) && !(f->flData & (CFA_FIREADONLY | CFA_INVISIBLE)) &&
         !(r->flRecordAttr & CRA_RECORDREADONLY) && !(e.style & CCS_READONLY) &&
         std::size_t(f->offStruct) + sizeof(char*) <= n->size;
}

// --- Geometry --------------------------------------------------------------------------------

struct Column {
  // Points at the container's field, so a Column must not be kept once the field may have been
  // freed.
  FIELDINFO* field;
  LONG x, width;  // x in window coordinates, after scrolling
};

// One layout of the window, worked out anew by geometry() for each use. The origin is at the
// bottom left, so rows_top is larger than rows_bottom and rows count downwards: with rows_top 200
// and row_h 20, the shown row 2 covers y 140 to 160.
struct Geometry {
  RECTL inner;       // inside the border
  LONG row_h = 0, title_h = 0;
  LONG rows_top = 0, rows_bottom = 0;  // y range of the rows
  LONG split = -1;                     // x of the split bar, -1 without one
  LONG pane_left[2] = {0, 0}, pane_right[2] = {0, 0};
  bool two_panes = false;
  std::vector<Column> columns[2];
  LONG content[2] = {0, 0};  // width of each pane's columns
  // Whole rows that fit, at least 1. Painting and measuring look at one more, the row cut off at
  // the bottom.
  LONG visible_rows = 0;
};

// Automatic column widths: the widest of the title and of every cell
// shown so far (measuring each record as it arrives would cost more than
// the insert itself in long lists).
void measure(CnrData& d, const ControlFont& font, LONG first_row, LONG rows) {
  // Widens only, so a shorter text narrows a column only after widths_stale has cleared the table.
  auto widen = [&](FIELDINFO* f, const std::string& s) {
    LONG w = pm_text_width(font.points, font.style, s) + 2 * kCellPad;
    LONG& cur = d.auto_width[f];
    cur = std::max(cur, w);
  };
  // Starting over clears every record's mark, otherwise records already measured would be skipped
  // and their cells missing from the new widths.
  if (d.widths_stale) {
    d.auto_width.clear();
    for (FIELDINFO* f : d.fields) widen(f, title_of(f));
    for (auto& [rec, entry] : d.records) entry.second.measured = false;
    d.widths_stale = false;
  }
  // Entries are looked up again because the record may have been freed since it was put here.
  for (RECORDCORE* r : d.unmeasured)
    if (Node* n = d.node(r)) n->measured = false;
  d.unmeasured.clear();
  const auto& all = d.row_list();
  // Looks only at the rows from first_row on, so an automatic column can grow while the user
  // scrolls to longer texts.
  for (LONG i = std::max<LONG>(first_row, 0); i < first_row + rows && std::size_t(i) < all.size(); ++i) {
    Node* n = d.node(all[std::size_t(i)]);
    if (!n || n->measured) continue;
    // Each record is measured once until its mark is cleared; without this every layout would
    // measure the visible rows again.
    n->measured = true;
    for (FIELDINFO* f : d.fields)
      if (!f->cxWidth && !(f->flData & CFA_INVISIBLE)) widen(f, cell_text(d, n->rec, f));
  }
}

// Works out where everything lies. It is more than a calculation: it refreshes the cached line
// height and the automatic widths in `d`, so the core lock must be held. It relies on `e` being
// taken from the same window.
Geometry geometry(const Env& e, CnrData& d) {
  Geometry g;
  const RECTL& r = e.rect;
  // One pixel on each side is left to the border that paint() draws.
  g.inner = {r.xLeft + 1, r.yBottom + 1, r.xRight - 1, r.yTop - 1};
  ControlFont font = e.font;
  // Measured again only when the font's size or style has changed, or the first time.
  if (d.line_font.points != font.points || d.line_font.style != font.style || !d.line_h)
    d.line_font = font, d.line_h = line_height(font);
  LONG lh = d.line_h;
  // A line height of 16 and a spacing of 3 make rows of 21. Negative spacing counts as zero, so
  // rows never get lower than the text needs.
  g.row_h = lh + 2 + std::max<LONG>(0, d.info.cyLineSpacing);
  bool titles = d.info.flWindowAttr & CA_DETAILSVIEWTITLES;
  g.title_h = titles ? lh + 6 : 0;
  LONG sb = scroll_bar_breadth();
  g.rows_top = g.inner.yTop - g.title_h;
  // The horizontal scroll bars take the bottom strip, with or without anything to scroll.
  g.rows_bottom = g.inner.yBottom + sb;
  // From 300 down to 16 with rows of 20, 284 / 20 gives 14 whole rows. The lower limit of 1 keeps
  // paging and clamping working in a very low window.
  g.visible_rows = std::max<LONG>(1, (g.rows_top - g.rows_bottom) / std::max<LONG>(1, g.row_h));
  // Must come before the columns are placed, as they read auto_width. The extra row is the one
  // only partly visible.
  measure(d, font, d.top_row, g.visible_rows + 1);
  LONG right = g.inner.xRight - sb;
  // pFieldInfoLast is taken from the program unchecked, so it is compared with the inserted fields
  // and not followed.
  bool has_last = false;
  for (FIELDINFO* f : d.fields) has_last |= f == d.info.pFieldInfoLast;
  // There are two panes only when the left pane's last field is inserted, the bar's position is
  // not negative and some field remains for the right pane. `back()` is reached only with has_last
  // set, so the list is not empty there.
  g.two_panes = has_last && d.info.xVertSplitbar >= 0 && d.info.pFieldInfoLast != d.fields.back();
  if (g.two_panes) {
    // The bar's position counts from the inner left edge: with that edge at 1 and xVertSplitbar
    // 120, the bar covers 121 to 125 and the right pane starts at 125.
    g.split = std::clamp<LONG>(g.inner.xLeft + d.info.xVertSplitbar, g.inner.xLeft, right - kSplitWidth);
    g.pane_left[0] = g.inner.xLeft, g.pane_right[0] = g.split;
    g.pane_left[1] = g.split + kSplitWidth, g.pane_right[1] = right;
  } else {
    // The second pane keeps its zero range, so its width and its scroll range come out as zero.
    g.pane_left[0] = g.inner.xLeft, g.pane_right[0] = right;
  }
  if (d.fields.empty()) g.two_panes = false;
  int pane = 0;
  // Scrolling moves the starting point left: with the pane at 1 and an offset of 30, the first
  // column starts at -29 and the painting clips it.
  LONG x[2] = {g.pane_left[0] - d.xoff[0], g.pane_left[1] - d.xoff[1]};
  for (FIELDINFO* f : d.fields) {
    if (!(f->flData & CFA_INVISIBLE)) {
      // A cxWidth of zero asks for the automatic width.
      LONG w = f->cxWidth ? LONG(f->cxWidth) : d.auto_width[f];
      g.columns[pane].push_back({f, x[pane], w});
      x[pane] += w;
      g.content[pane] += w;
    }
    // Tested outside the visibility check, so the panes still divide here when the last field of
    // the left pane is invisible.
    if (g.two_panes && f == d.info.pFieldInfoLast) pane = 1;
  }
  return g;
}

// Points on the split bar count as the right pane, where no column covers them unless it is
// scrolled. The button messages test for the bar before they use hit().
int pane_at(const Geometry& g, LONG x) { return g.two_panes && x >= g.split ? 1 : 0; }

// --- Scrolling ----------------------------------------------------------------------------------

// Scroll bar positions are 16-bit: long lists are scrolled in steps of
// several rows.
LONG scroll_scale(LONG rows) { return rows / 32000 + 1; }

// Brings the scroll positions into range and then shows them in the three scroll bars. The numbers
// are copied out under the lock and sent after it is released. Call it whenever rows, columns,
// widths or the window size may have changed.
void update_scroll_bars(HWND hwnd) {
  LONG rows, visible, top, content[2], width[2], off[2];
  bool two;
  {
    [[maybe_unused]] Env e = env_of(hwnd);
    Core& c = core();
    std::lock_guard lk(c.lock);
    CnrData* d = cnr(hwnd);
    if (!d) return;
    Geometry g = geometry(e, *d);
    rows = LONG(d->row_list().size());
    visible = g.visible_rows;
    // With 30 rows of which 10 fit, the highest top row is 20; a top row of 25 left over from a
    // longer list becomes 20.
    d->top_row = std::clamp<LONG>(d->top_row, 0, std::max<LONG>(0, rows - visible));
    top = d->top_row;
    two = g.two_panes;
    for (int p = 0; p < 2; ++p) {
      content[p] = g.content[p];
      width[p] = std::max<LONG>(0, g.pane_right[p] - g.pane_left[p]);
      // The same for each pane: a pane wider than its columns goes back to offset 0.
      d->xoff[p] = std::clamp<LONG>(d->xoff[p], 0, std::max<LONG>(0, content[p] - width[p]));
      off[p] = d->xoff[p];
    }
  }
  // 100000 rows give a scale of 100000 / 32000 + 1 = 4, so one step of the bar stands for four
  // rows. WM_VSCROLL must use the same scale to turn a position back.
  LONG scale = scroll_scale(rows);
  LONG last = std::max<LONG>(0, rows - visible);
  HWND v = WinWindowFromID(hwnd, kVertScrollId);
  // The range is rounded up so that the last rows can be reached: with last = 99981 and scale 4 it
  // is 24996, which means row 99984, and scroll_by() clamps that to 99981.
  WinSendMsg(v, SBM_SETSCROLLBAR, MPFROMSHORT(USHORT(top / scale)), MPFROM2SHORT(0, USHORT((last + scale - 1) / scale)));
  // Sizes are capped at 0x7FFF to fit the 16-bit parameters.
  WinSendMsg(v, SBM_SETTHUMBSIZE, MPFROM2SHORT(USHORT(std::min<LONG>(visible, 0x7FFF)), USHORT(std::min<LONG>(rows, 0x7FFF))), nullptr);
  USHORT ids[2] = {kLeftScrollId, kRightScrollId};
  for (int p = 0; p < 2; ++p) {
    HWND h = WinWindowFromID(hwnd, ids[p]);
    LONG hl = std::max<LONG>(0, content[p] - width[p]);
    WinSendMsg(h, SBM_SETSCROLLBAR, MPFROMSHORT(USHORT(std::min<LONG>(off[p], 0x7FFF))), MPFROM2SHORT(0, USHORT(std::min<LONG>(hl, 0x7FFF))));
    WinSendMsg(h, SBM_SETTHUMBSIZE, MPFROM2SHORT(USHORT(std::min<LONG>(width[p], 0x7FFF)), USHORT(std::min<LONG>(content[p], 0x7FFF))), nullptr);
  }
  // With one pane the right bar has nothing to control and is hidden.
  WinShowWindow(WinWindowFromID(hwnd, kRightScrollId), two);
}

// Places the scroll bars and then updates them. Needed after a change of size and after anything
// that moves the split bar or changes the layout settings.
void layout_children(HWND hwnd) {
  Geometry g;
  {
    [[maybe_unused]] Env e = env_of(hwnd);
    Core& c = core();
    std::lock_guard lk(c.lock);
    CnrData* d = cnr(hwnd);
    if (!d) return;
    g = geometry(e, *d);
  }
  LONG sb = scroll_bar_breadth();
  // The vertical bar stands above the horizontal strip, so the corner at the bottom right belongs
  // to neither.
  WinSetWindowPos(WinWindowFromID(hwnd, kVertScrollId), 0, g.inner.xRight - sb, g.inner.yBottom + sb, sb,
                  std::max<LONG>(0, g.inner.yTop - g.inner.yBottom - sb), SWP_MOVE | SWP_SIZE);
  // Each horizontal bar is as wide as its pane, so dragging the split bar resizes both.
  WinSetWindowPos(WinWindowFromID(hwnd, kLeftScrollId), 0, g.pane_left[0], g.inner.yBottom,
                  std::max<LONG>(0, g.pane_right[0] - g.pane_left[0]), sb, SWP_MOVE | SWP_SIZE);
  WinSetWindowPos(WinWindowFromID(hwnd, kRightScrollId), 0, g.pane_left[1], g.inner.yBottom,
                  std::max<LONG>(0, g.pane_right[1] - g.pane_left[1]), sb, SWP_MOVE | SWP_SIZE);
  update_scroll_bars(hwnd);
}

// The scroll bars come first, because updating them clamps the positions that painting reads.
void refresh(HWND hwnd) {
  update_scroll_bars(hwnd);
  WinInvalidateRect(hwnd, nullptr, false);
}

// Scrolls by rows (vertical) or pixels (horizontal, in a pane); tells the
// owner how far it went.
void scroll_by(HWND hwnd, bool vert, int pane, LONG amount) {
  // Signed: negative for up or left.
  LONG moved = 0;
  {
    [[maybe_unused]] Env e = env_of(hwnd);
    Core& c = core();
    std::lock_guard lk(c.lock);
    CnrData* d = cnr(hwnd);
    if (!d) return;
    Geometry g = geometry(e, *d);
    if (vert) {
      LONG rows = LONG(d->row_list().size());
      LONG to = std::clamp<LONG>(d->top_row + amount, 0, std::max<LONG>(0, rows - g.visible_rows));
      // The distance really gone, which can be less than asked for at either end, is what the
      // owner is told.
      moved = to - d->top_row;
      d->top_row = to;
    } else {
      LONG width = g.pane_right[pane] - g.pane_left[pane];
      LONG to = std::clamp<LONG>(d->xoff[pane] + amount, 0, std::max<LONG>(0, g.content[pane] - width));
      moved = to - d->xoff[pane];
      d->xoff[pane] = to;
    }
  }
  // At the end of the range nothing is repainted and no CN_SCROLL is sent.
  if (!moved) return;
  refresh(hwnd);
  NOTIFYSCROLL ns{hwnd, moved, vert ? CMA_VERTICAL : CMA_HORIZONTAL};
  notify(hwnd, CN_SCROLL, &ns);
}

// Keeps the row of `r` in view.
void reveal(HWND hwnd, RECORDCORE* r) {
  // The smallest scroll that brings the row in. With rows 10 to 14 shown, row 17 needs 17 - 14 = 3
  // and row 7 needs -3; a row already in view needs none.
  LONG delta = 0;
  {
    [[maybe_unused]] Env e = env_of(hwnd);
    Core& c = core();
    std::lock_guard lk(c.lock);
    CnrData* d = cnr(hwnd);
    if (!d) return;
    LONG row = d->row_of(r);
    // A child or a removed record has no row, so there is nothing to show.
    if (row < 0) return;
    Geometry g = geometry(e, *d);
    if (row < d->top_row) delta = row - d->top_row;
    else if (row >= d->top_row + g.visible_rows) delta = row - (d->top_row + g.visible_rows - 1);
  }
  // Called after the lock is released, because scrolling sends messages and notifies the owner.
  if (delta) scroll_by(hwnd, true, 0, delta);
}

// --- Emphasis ------------------------------------------------------------------------------------

bool single_selection(ULONG style) { return !(style & (CCS_EXTENDSEL | CCS_MULTIPLESEL)); }

// Sets or clears an emphasis; single selection and the cursor move away
// from other records. Tells the owner of each record that changed.
bool set_emphasis(HWND hwnd, RECORDCORE* r, bool on, ULONG attr) {
  // Changes are gathered under the lock and reported after it, since the owner may call back into
  // the container from CN_EMPHASIS.
  std::vector<std::pair<RECORDCORE*, ULONG>> changed;
  {
    [[maybe_unused]] Env e = env_of(hwnd);
    Core& c = core();
    std::lock_guard lk(c.lock);
    CnrData* d = cnr(hwnd);
    if (!d) return false;
    Node* n = d->node(r);
    if (!n || !n->inserted) return false;
    // Other attributes, such as read-only, cannot be changed this way, whatever bits the program
    // passes.
    attr &= CRA_SELECTED | CRA_CURSORED | CRA_TARGET | CRA_INUSE | CRA_FILTERED;
    if (on) {
      // Attributes that only one record may have at a time. The cursor is always one of them, the
      // selection only in a single-selection container, and both only when they are being set now.
      ULONG exclusive = CRA_CURSORED | (single_selection(e.style) ? CRA_SELECTED : 0);
      exclusive &= attr;
      if (exclusive)
        for (auto& [rec, entry] : d->records)
          if (rec != r && entry.second.inserted && (rec->flRecordAttr & exclusive)) {
            // Note which bits go before they are cleared, or the owner would be told of an empty
            // change.
            changed.push_back({rec, rec->flRecordAttr & exclusive});
            rec->flRecordAttr &= ~exclusive;
          }
    }
    ULONG before = r->flRecordAttr;
    r->flRecordAttr = on ? before | attr : before & ~attr;
    // The exclusive or leaves just the bits that changed: a selected record given selection and
    // cursor reports only the cursor.
    if (r->flRecordAttr != before) changed.push_back({r, before ^ r->flRecordAttr});
    // Clearing the attribute on some other record leaves the cursor where it is.
    if (attr & CRA_CURSORED) d->cursor = on ? r : (d->cursor == r ? nullptr : d->cursor);
  }
  for (auto [rec, mask] : changed) {
    NOTIFYRECORDEMPHASIS ne{hwnd, rec, mask};
    notify(hwnd, CN_EMPHASIS, &ne);
  }
  if (!changed.empty()) WinInvalidateRect(hwnd, nullptr, false);
  // True means that the record was found in the container, even if it already had the emphasis.
  return true;
}

// Moves the cursor (and, with single selection, the selection) to `r`.
void move_cursor(HWND hwnd, RECORDCORE* r) {
  if (!r) return;
  // With extended or multiple selection only the cursor moves, and Space changes the selection.
  set_emphasis(hwnd, r, true, CRA_CURSORED | (single_selection(style_of(hwnd)) ? CRA_SELECTED : 0));
  reveal(hwnd, r);
}

// --- Direct editing ------------------------------------------------------------------------------

// The rectangle of a cell in window coordinates; false when it is not shown.
bool cell_rect(const Env& e, CnrData& d, RECORDCORE* r, FIELDINFO* f, RECTL& out) {
  // Cuts the cell at the sides of its pane, so an editor placed there does not cover the split bar
  // or the other pane.
  Geometry g = geometry(e, d);
  LONG row = d.row_of(r);
  if (row < 0) return false;
  // Counted from the first shown row. It may lie above or below the visible rows and is not
  // checked, so whoever needs the cell on screen calls reveal() first.
  LONG k = row - d.top_row;
  for (int p = 0; p < 2; ++p)
    for (const Column& col : g.columns[p])
      if (col.field == f) {
        out = {std::max(col.x, g.pane_left[p]), g.rows_top - (k + 1) * g.row_h,
               std::min(col.x + col.width, g.pane_right[p]), g.rows_top - k * g.row_h};
        return true;
      }
  return false;
}

// Declared ahead because open_edit() ends a running edit first.
void end_edit(HWND hwnd, bool save);

// Opens an entry field over a cell: the old edit ends, the row is brought into view, the cell is
// checked and described under the lock, the owner hears CN_BEGINEDIT, and then the editor is
// created and given the focus. Returns false when the cell cannot be edited or the window is not
// created.
bool open_edit(HWND hwnd, RECORDCORE* r, FIELDINFO* f) {
  // The container keeps the state of one edit only, so a running one is saved and closed before
  // `edit` is overwritten.
  end_edit(hwnd, true);
  // Must precede cell_rect(), since scrolling moves the cell.
  reveal(hwnd, r);
  RECTL cell;
  CNREDITDATA ed;
  std::string text;
  {
    [[maybe_unused]] Env e = env_of(hwnd);
    Core& c = core();
    std::lock_guard lk(c.lock);
    CnrData* d = cnr(hwnd);
    if (!d) return false;
    Node* n = d->node(r);
    bool known = false;
    for (FIELDINFO* x : d->fields) known |= x == f;
    // The field is compared with the inserted ones before editable() reads it. Child records are
    // refused because they have no row to put an editor on.
    if (!n || !n->inserted || n->parent || !known || !editable(*d, e, r, f)) return false;
    if (!cell_rect(e, *d, r, f, cell)) return false;
    ed.hwndCnr = hwnd;
    ed.pRecord = r;
    ed.pFieldInfo = f;
    // The address of the text pointer inside the record, not of the text. The owner can put a new
    // buffer there during CN_REALLOCPSZ, and end_edit() then finds it through this address.
    ed.ppszText = reinterpret_cast<char**>(reinterpret_cast<char*>(r) + f->offStruct);
    ed.cbText = 0;
    ed.id = e.id;
    text = cell_text(*d, r, f);
    // Counts the terminating zero: "abc" gives 4.
    ed.cbText = ULONG(text.size() + 1);
    d->edit = ed;
  }
  notify(hwnd, CN_BEGINEDIT, &ed);
  ENTRYFDATA efd;
  efd.cchEditLimit = 0xFFFE;
  // Made exactly as large as the visible part of the cell, but at least 8 wide so that a nearly
  // hidden column still gets a field.
  HWND editor = WinCreateWindow(hwnd, WC_ENTRYFIELD, text.c_str(), WS_VISIBLE | ES_AUTOSCROLL, cell.xLeft,
                                cell.yBottom, std::max<LONG>(8, cell.xRight - cell.xLeft),
                                cell.yTop - cell.yBottom, hwnd, HWND_TOP, kEditId, &efd, nullptr);
  if (!editor) return false;
  // Selects the whole text, so that typing replaces it.
  WinSendMsg(editor, EM_SETSEL, MPFROM2SHORT(0, USHORT(std::min<std::size_t>(text.size(), 0xFFFF))), nullptr);
  {
    [[maybe_unused]] Env e = env_of(hwnd);
    Core& c = core();
    std::lock_guard lk(c.lock);
    // Until the handle is stored, end_edit() finds no edit and returns at once. It has to be there
    // before the focus moves, so that losing the focus ends this edit.
    if (CnrData* d = cnr(hwnd)) d->editor = editor;
  }
  WinSetFocus(HWND_DESKTOP, editor);
  return true;
}

// Ends an edit: with `save`, a changed text goes into the owner's buffer
// (CN_REALLOCPSZ first; a refusal keeps the old text), then CN_ENDEDIT.
void end_edit(HWND hwnd, bool save) {
  HWND editor = 0;
  CNREDITDATA ed;
  {
    [[maybe_unused]] Env e = env_of(hwnd);
    Core& c = core();
    std::lock_guard lk(c.lock);
    CnrData* d = cnr(hwnd);
    if (!d || !d->editor || d->ending) return;
    // The editor's handle stays set meanwhile, so keys arriving now still count as typed while
    // editing.
    d->ending = true;
    editor = d->editor;
    ed = d->edit;
  }
  // Read before the editor is destroyed at the end.
  std::string text = WinQueryWindowString(editor);
  // Remembered for later: the focus goes back to the container only if the editor had it. When the
  // user moved to another window, it must stay there.
  bool focus_inside = WinQueryFocus(HWND_DESKTOP) == editor;
  if (save) {
    std::string old;
    {
      [[maybe_unused]] Env e = env_of(hwnd);
      Core& c = core();
      std::lock_guard lk(c.lock);
      CnrData* d = cnr(hwnd);
      // The text is fetched again from the record, not remembered from the start, so a change the
      // program made during the edit is taken into account.
      if (d && d->node(ed.pRecord)) old = cell_text(*d, ed.pRecord, ed.pFieldInfo);
      else save = false;  // the record went away meanwhile
    }
    // An unchanged text asks nothing of the owner and leaves the buffer alone.
    if (save && text != old) {
      ed.cbText = ULONG(text.size() + 1);
      // The size went out in cbText, and the pointer is read only after the owner agreed, as the
      // call may have replaced it. A zero answer or a null pointer leaves the record as it was.
      if (LONGFROMMR(notify(hwnd, CN_REALLOCPSZ, &ed)) && *ed.ppszText)
        std::memcpy(*ed.ppszText, text.c_str(), text.size() + 1);
    }
  }
  {
    [[maybe_unused]] Env e = env_of(hwnd);
    Core& c = core();
    std::lock_guard lk(c.lock);
    if (CnrData* d = cnr(hwnd)) {
      // Cleared before the focus moves and the editor goes, since both can bring EN_KILLFOCUS and
      // with it another end_edit(), which then finds nothing to end.
      d->editor = 0;
      d->ending = false;
      // measure() looks the record up again, so an entry for a freed record does no harm.
      d->unmeasured.push_back(ed.pRecord);
    }
  }
  if (focus_inside) WinSetFocus(HWND_DESKTOP, hwnd);
  WinDestroyWindow(editor);
  ed.cbText = ULONG(text.size() + 1);
  // Sent for discarded edits too, with the size of what was typed in cbText; `save` decides only
  // about the text.
  notify(hwnd, CN_ENDEDIT, &ed);
  refresh(hwnd);
}

// --- Painting --------------------------------------------------------------------------------------

void paint(HWND hwnd) {
  // What is to be drawn is copied here under the lock, texts included, so the drawing calls can
  // run after it is released.
  struct Cell {
    RECTL r;
    std::string text;
    ULONG align;
    bool selected;
  };
  struct Pane {
    std::vector<Cell> cells, titles;
    std::vector<RECTL> lines, bands;
    // An empty rectangle means that this pane shows no cursor.
    RECTL cursor{0, 0, 0, 0};
  } panes[2];
  Geometry g;
  {
    [[maybe_unused]] Env e = env_of(hwnd);
    Core& c = core();
    std::lock_guard lk(c.lock);
    CnrData* d = cnr(hwnd);
    if (!d) return;
    g = geometry(e, *d);
    const auto& rows = d->row_list();
    // Negative without the focus, without a cursor or with the cursor above the first shown row,
    // and then no row below matches it.
    LONG cursor_k = d->cursor && e.focused ? d->row_of(d->cursor) - d->top_row : -1;
    for (int p = 0; p < (g.two_panes ? 2 : 1); ++p) {
      Pane& pane = panes[p];
      // One row more than fits, for the row cut off at the bottom; the loop stops at the last
      // record or at the scroll bar.
      for (LONG k = 0; k <= g.visible_rows; ++k) {
        std::size_t i = std::size_t(d->top_row + k);
        LONG top = g.rows_top - k * g.row_h;
        if (i >= rows.size() || top <= g.rows_bottom) break;
        if (rows[i]->flRecordAttr & CRA_SELECTED)
          pane.bands.push_back({g.pane_left[p], top - g.row_h, g.pane_right[p], top});
        // Each pane gets its own frame, so with two panes the cursor row is framed on both sides
        // of the split bar.
        if (k == cursor_k) pane.cursor = {g.pane_left[p], top - g.row_h, g.pane_right[p], top};
      }
      for (const Column& col : g.columns[p]) {
        FIELDINFO* f = col.field;
        // Right wins over centre if both flags are set, and left is used when neither is.
        auto align = [](ULONG fl) { return fl & CFA_RIGHT ? DT_RIGHT : fl & CFA_CENTER ? DT_CENTER : DT_LEFT; };
        LONG l = col.x + kCellPad, r = col.x + col.width - kCellPad;
        if (g.title_h) {
          pane.titles.push_back({{l, g.rows_top, r, g.inner.yTop}, title_of(f), align(f->flTitle), false});
          if (f->flTitle & CFA_HORZSEPARATOR) pane.lines.push_back({col.x, g.rows_top, col.x + col.width, g.rows_top + 1});
        }
        // A line one pixel wide inside the column's right edge, running through the titles and all
        // the rows.
        if (f->flData & CFA_SEPARATOR)
          pane.lines.push_back({col.x + col.width - 1, g.rows_bottom, col.x + col.width, g.inner.yTop});
        for (LONG k = 0; k <= g.visible_rows; ++k) {
          std::size_t i = std::size_t(d->top_row + k);
          LONG top = g.rows_top - k * g.row_h;
          if (i >= rows.size() || top <= g.rows_bottom) break;
          RECORDCORE* rec = rows[i];
          pane.cells.push_back({{l, top - g.row_h, r, top}, cell_text(*d, rec, f), align(f->flData),
                                bool(rec->flRecordAttr & CRA_SELECTED)});
          // Along the bottom of the cell, only under rows that hold a record.
          if (f->flData & CFA_HORZSEPARATOR)
            pane.lines.push_back({col.x, top - g.row_h, col.x + col.width, top - g.row_h + 1});
        }
      }
    }
  }
  // Asked for after the lock is released, as these calls take it themselves.
  bool disabled = style_of(hwnd) & WS_DISABLED;
  LONG back = back_colour(hwnd, sys_rgb(SYSCLR_WINDOW));
  LONG fore = disabled ? sys_rgb(SYSCLR_BUTTONDARK) : text_colour(hwnd);
  LONG hi_back = sys_rgb(SYSCLR_HILITEBACKGROUND), hi_fore = sys_rgb(SYSCLR_HILITEFOREGROUND);
  RECTL r;
  HPS hps = begin_rgb_paint(hwnd, r);
  WinFillRect(hps, &r, back);
  draw_bevel(hps, r, false);
  // The band runs over both panes and above the vertical scroll bar; the split bar is drawn after
  // it and so stays visible in the titles.
  if (g.title_h) {
    RECTL band{g.inner.xLeft, g.rows_top, g.inner.xRight, g.inner.yTop};
    WinFillRect(hps, &band, sys_rgb(SYSCLR_BUTTONMIDDLE));
  }
  if (g.two_panes) {
    RECTL bar{g.split, g.inner.yBottom, g.split + kSplitWidth, g.inner.yTop};
    WinFillRect(hps, &bar, sys_rgb(SYSCLR_BUTTONMIDDLE));
    draw_bevel(hps, bar, true);
  }
  WinEndPaint(hps);
  // Each pane draws through its own space clipped to the pane, so a column
  // scrolled half out of it is cut at its edge.
  for (int p = 0; p < (g.two_panes ? 2 : 1); ++p) {
    // A fresh space for each pane, because the clip region only ever shrinks: the second pane
    // would be cut to nothing inside the clip of the first.
    HPS ps = WinGetPS(hwnd);
    // Makes the space take colours as RGB values, which the colours fetched above are.
    GpiCreateLogColorTable(ps, 0, LCOLF_RGB, 0, 0, nullptr);
    select_control_font(ps, hwnd);
    // Starts at rows_bottom, so the partly visible last row does not run into the scroll bars.
    GpiIntersectClip(ps, {g.pane_left[p], g.rows_bottom, g.pane_right[p], g.inner.yTop});
    Pane& pane = panes[p];
    for (const Cell& t : pane.titles) {
      RECTL tr = t.r;
      WinDrawText(ps, -1, t.text.c_str(), &tr, fore, 0, t.align | DT_VCENTER);
    }
    // The order counts from here: bands under the texts, lines over both, the cursor frame last.
    // Bands drawn later would cover the texts.
    for (const RECTL& b : pane.bands) WinFillRect(ps, &b, hi_back);
    for (const Cell& cell : pane.cells) {
      RECTL cr = cell.r;
      WinDrawText(ps, -1, cell.text.c_str(), &cr, cell.selected ? hi_fore : fore, 0, cell.align | DT_VCENTER);
    }
    for (const RECTL& l : pane.lines) WinFillRect(ps, &l, sys_rgb(SYSCLR_BUTTONDARK));
    if (pane.cursor.xRight > pane.cursor.xLeft) draw_focus_rect(ps, pane.cursor, fore);
    WinReleasePS(ps);
  }
}

// --- Mouse and keys ---------------------------------------------------------------------------------

// The record and field under a window point.
std::pair<RECORDCORE*, FIELDINFO*> hit(HWND hwnd, LONG x, LONG y) {
  // Gives the record even when no column lies under the point, with a null field then. Titles, the
  // bottom strip and the space below the last row give neither.
  [[maybe_unused]] Env e = env_of(hwnd);
  Core& c = core();
  std::lock_guard lk(c.lock);
  CnrData* d = cnr(hwnd);
  if (!d) return {};
  Geometry g = geometry(e, *d);
  if (y >= g.rows_top || y < g.rows_bottom) return {};
  // The top edge is exclusive, hence the - 1: with rows_top 200 and rows of 20, y 199 to 180 give
  // row 0 and y 179 gives row 1.
  std::size_t i = std::size_t(d->top_row + (g.rows_top - 1 - y) / g.row_h);
  const auto& rows = d->row_list();
  if (i >= rows.size()) return {};
  // Only the columns of the pane under the point are tried, since a scrolled column may reach
  // beyond its own pane.
  int p = pane_at(g, x);
  FIELDINFO* field = nullptr;
  for (const Column& col : g.columns[p])
    if (x >= col.x && x < col.x + col.width) field = col.field;
  return {rows[i], field};
}

// The record `step` rows from the cursor, held within the list; null only when there are no rows.
// A step of 0 gives the cursor's record, or the first one if there is no cursor.
RECORDCORE* neighbour(HWND hwnd, LONG step) {
  [[maybe_unused]] Env e = env_of(hwnd);
  Core& c = core();
  std::lock_guard lk(c.lock);
  CnrData* d = cnr(hwnd);
  if (!d) return nullptr;
  const auto& rows = d->row_list();
  if (rows.empty()) return nullptr;
  LONG at = d->cursor ? d->row_of(d->cursor) : -1;
  // Without a cursor, a step down starts before the first row.
  long long to = std::clamp<long long>((long long)at + step, 0, (long long)rows.size() - 1);
  return rows[std::size_t(to)];
}

// One row less than fits, so a row stays in view from page to page: 10 visible rows give a page of
// 9.
LONG page_rows(HWND hwnd) {
  [[maybe_unused]] Env e = env_of(hwnd);
  Core& c = core();
  std::lock_guard lk(c.lock);
  CnrData* d = cnr(hwnd);
  return d ? std::max<LONG>(1, geometry(e, *d).visible_rows - 1) : 1;
}

// Fields are tried in their inserted order, which may lead to a column that is scrolled out of
// view.
FIELDINFO* first_editable(HWND hwnd, RECORDCORE* r) {
  [[maybe_unused]] Env e = env_of(hwnd);
  Core& c = core();
  std::lock_guard lk(c.lock);
  CnrData* d = cnr(hwnd);
  if (!d) return nullptr;
  for (FIELDINFO* f : d->fields)
    if (editable(*d, e, r, f)) return f;
  return nullptr;
}

// `key` is 1 when a key opened the record and 0 for a double click.
void enter(HWND hwnd, RECORDCORE* r, ULONG key) {
  NOTIFYRECORDENTER ne{hwnd, key, r};
  notify(hwnd, CN_ENTER, &ne);
}

// Handles the container's own keys. A null result means the key was not used, and container_proc()
// then gives it to the default procedure.
MRESULT on_char(HWND hwnd, MPARAM mp1, MPARAM mp2) {
  USHORT flags = SHORT1FROMMP(mp1), vk = SHORT2FROMMP(mp2);
  if ((flags & KC_KEYUP) || !(flags & KC_VIRTUALKEY)) return nullptr;
  // Without a cursor this is the first row, so Space, Enter and F2 then act on that one.
  RECORDCORE* cursor = neighbour(hwnd, 0);
  switch (vk) {
    case VK_UP: move_cursor(hwnd, neighbour(hwnd, -1)); return MRFROMLONG(1);
    case VK_DOWN: move_cursor(hwnd, neighbour(hwnd, 1)); return MRFROMLONG(1);
    case VK_PAGEUP: move_cursor(hwnd, neighbour(hwnd, -page_rows(hwnd))); return MRFROMLONG(1);
    case VK_PAGEDOWN: move_cursor(hwnd, neighbour(hwnd, page_rows(hwnd))); return MRFROMLONG(1);
    // Home and End are steps larger than any list is expected to be; neighbour() clamps them to
    // the first or last row.
    case VK_HOME: move_cursor(hwnd, neighbour(hwnd, -0x7FFFFFF)); return MRFROMLONG(1);
    case VK_END: move_cursor(hwnd, neighbour(hwnd, 0x7FFFFFF)); return MRFROMLONG(1);
    // The arrow keys scroll the left or only pane; the right one moves by its scroll bar.
    case VK_LEFT: scroll_by(hwnd, false, 0, -16); return MRFROMLONG(1);
    case VK_RIGHT: scroll_by(hwnd, false, 0, 16); return MRFROMLONG(1);
    case VK_SPACE:
      // Only the selection is toggled and the cursor stays. In a single-selection container,
      // selecting here takes the selection from other records.
      if (cursor) set_emphasis(hwnd, cursor, !(cursor->flRecordAttr & CRA_SELECTED), CRA_SELECTED);
      return MRFROMLONG(1);
    case VK_ENTER:
    case VK_NEWLINE:
      if (cursor) enter(hwnd, cursor, 1);
      return MRFROMLONG(1);
    case VK_F2:
      if (cursor)
        if (FIELDINFO* f = first_editable(hwnd, cursor)) open_edit(hwnd, cursor, f);
      return MRFROMLONG(1);
    default:
      return nullptr;
  }
}

// --- Messages ----------------------------------------------------------------------------------------

template <class F>
MRESULT locked(HWND hwnd, F f) {
  // Runs `f` on the container's data in the required order: window facts first, then the lock. `f`
  // must not call window functions or notify, which is why callers copy what they need and act
  // afterwards. Gives null when there is no data.
  [[maybe_unused]] Env e = env_of(hwnd);
  Core& c = core();
  std::lock_guard lk(c.lock);
  CnrData* d = cnr(hwnd);
  return d ? f(*d, e) : nullptr;
}

// Makes `count` records with `extra` bytes for the program behind each, chained through
// preccNextRecord, and returns the first. They belong to the container from now on but are not
// inserted yet.
MRESULT alloc_records(HWND hwnd, ULONG extra, USHORT count) {
  if (!count || extra > 0x10000000) return nullptr;
  bool mini = style_of(hwnd) & CCS_MINIRECORDCORE;
  std::size_t core_size = mini ? sizeof(MINIRECORDCORE) : sizeof(RECORDCORE);
  return locked(hwnd, [&](CnrData& d, [[maybe_unused]] const Env& e) -> MRESULT {
    RECORDCORE* first = nullptr;
    RECORDCORE* prev = nullptr;
    for (USHORT i = 0; i < count; ++i) {
      // Room for a whole RECORDCORE always, so that reading its fields is
      // safe whichever kind the program asked for.
      std::size_t size = std::max(core_size + extra, sizeof(RECORDCORE));
      // Zeroed, so the program's extra bytes start out as null pointers and zero numbers.
      void* mem = std::calloc(1, size);
      if (!mem) return nullptr;
      auto* r = new (mem) RECORDCORE;
      // Tells the size of the kind asked for, which can be less than what was allocated.
      r->cb = ULONG(core_size);
      Node n;
      n.rec = r;
      n.size = size;
      // The map takes ownership here; from now on node() knows the pointer.
      d.records[r] = {std::unique_ptr<void, FreeDeleter>(mem), n};
      if (prev) prev->preccNextRecord = r;
      else first = r;
      prev = r;
    }
    return MRFROMP(first);
  });
}

// Inserts a chain of records. Everything is checked before the first one is linked, so a bad
// chain, parent or position changes nothing. Returns the number of records now in the container,
// children included, or null on failure.
MRESULT insert_records(HWND hwnd, RECORDCORE* first, const RECORDINSERT* ri) {
  if (!first || !ri || !ri->cRecordsInsert) return nullptr;
  bool invalidate = ri->fInvalidateRecord;
  MRESULT result = locked(hwnd, [&](CnrData& d, [[maybe_unused]] const Env& e) -> MRESULT {
    std::vector<Node*> nodes;
    RECORDCORE* r = first;
    for (ULONG i = 0; i < ri->cRecordsInsert; ++i) {
      Node* n = r ? d.node(r) : nullptr;
      if (!n || n->inserted) return nullptr;
      // A chain that leads back to an earlier record would link it twice. The `inserted` mark
      // cannot show this yet, as it is set only when linking begins.
      for (Node* seen : nodes)
        if (seen == n) return nullptr;
      nodes.push_back(n);
      // Read only after the record was found to be one of this container's.
      r = r->preccNextRecord;
    }
    Node* parent = nullptr;
    if (ri->pRecordParent) {
      parent = d.node(ri->pRecordParent);
      if (!parent || !parent->inserted) return nullptr;
    }
    // The field holds either a position code or a record to insert behind, so the number is tested
    // before it is taken for a record. Null counts as the end.
    auto order = reinterpret_cast<std::uintptr_t>(ri->pRecordOrder);
    Node* after = nullptr;
    bool front = order == CMA_FIRST;
    if (order == CMA_END || order == 0) {
      after = list_of(d, parent).last;
    } else if (!front) {
      after = d.node(ri->pRecordOrder);
      // The record to insert behind must be a child of the same parent, otherwise two lists would
      // be tied together.
      if (!after || !after->inserted || after->parent != parent) return nullptr;
    }
    // Each record goes behind the one before it, which keeps the chain's order. A, B, C put in
    // front of X: A goes to the front, B behind A, C behind B, giving A B C X.
    for (Node* n : nodes) {
      link_after(d, n, parent, after, front);
      front = false;
      after = n;
    }
    return MRFROMLONG(d.inserted);
  });
  if (result && invalidate) refresh(hwnd);
  return result;
}

// Takes records out, with their children, and returns how many are left, or -1 when the list is
// missing or names a record that is not inserted. All entries are checked before the first is
// removed.
MRESULT remove_records(HWND hwnd, RECORDCORE** list, USHORT count, USHORT flags) {
  bool editing_gone = false;
  MRESULT result = locked(hwnd, [&](CnrData& d, [[maybe_unused]] const Env& e) -> MRESULT {
    std::vector<Node*> nodes;
    if (count == 0) {
      // A count of zero means all; the top-level records are enough, since unlink() takes the
      // children along.
      for (Node* n = d.top.first; n; n = n->next) nodes.push_back(n);
    } else {
      if (!list) return MRFROMLONG(ULONG(-1));
      for (USHORT i = 0; i < count; ++i) {
        Node* n = d.node(list[i]);
        if (!n || !n->inserted) return MRFROMLONG(ULONG(-1));
        nodes.push_back(n);
      }
    }
    for (Node* n : nodes) {
      if (!n->inserted) continue;  // already gone with its parent
      if (d.editor) {
        // Asks whether the edited record or one above it is being removed. This must come before
        // unlink(), which clears the parent links.
        for (Node* p = d.node(d.edit.pRecord); p; p = p->parent) editing_gone |= p == n;
      }
      unlink(d, n, flags & CMA_FREE);
    }
    return MRFROMLONG(d.inserted);
  });
  // Ended without saving, as the text has no record to go to. It waits until the lock is released
  // because it destroys a window and notifies.
  if (editing_gone) end_edit(hwnd, false);
  if (flags & CMA_INVALIDATE) refresh(hwnd);
  return result;
}

// First and last ignore `base` and mean the top-level list; the other commands start from `base`,
// which must be inserted. An unknown command gives null, like the end of a list.
MRESULT query_record(HWND hwnd, RECORDCORE* base, USHORT cmd) {
  return locked(hwnd, [&](CnrData& d, [[maybe_unused]] const Env& e) -> MRESULT {
    if (cmd == CMA_FIRST) return MRFROMP(d.top.first ? d.top.first->rec : nullptr);
    if (cmd == CMA_LAST) return MRFROMP(d.top.last ? d.top.last->rec : nullptr);
    Node* n = d.node(base);
    if (!n || !n->inserted) return nullptr;
    Node* to = cmd == CMA_NEXT ? n->next : cmd == CMA_PREV ? n->prev : cmd == CMA_PARENT ? n->parent
             : cmd == CMA_FIRSTCHILD ? n->first : cmd == CMA_LASTCHILD ? n->last : nullptr;
    return MRFROMP(to ? to->rec : nullptr);
  });
}

// Finds the next row that has at least one of the bits in `attr`. The program starts with
// CMA_FIRST and passes each result back in to get the next one; child records are not searched.
MRESULT query_emphasis(HWND hwnd, RECORDCORE* after, ULONG attr) {
  return locked(hwnd, [&](CnrData& d, [[maybe_unused]] const Env& e) -> MRESULT {
    const auto& rows = d.row_list();
    std::size_t i = 0;
    if (reinterpret_cast<std::uintptr_t>(after) != CMA_FIRST) {
      LONG at = d.row_of(after);
      if (at < 0) return nullptr;
      i = std::size_t(at) + 1;
    }
    for (; i < rows.size(); ++i)
      if (rows[i]->flRecordAttr & attr) return MRFROMP(rows[i]);
    return nullptr;
  });
}

// Like alloc_records(), for field descriptions: chained through pNextFieldInfo, owned by the
// container and not inserted yet.
MRESULT alloc_fields(HWND hwnd, USHORT count) {
  if (!count) return nullptr;
  return locked(hwnd, [&](CnrData& d, [[maybe_unused]] const Env& e) -> MRESULT {
    FIELDINFO* first = nullptr;
    FIELDINFO* prev = nullptr;
    for (USHORT i = 0; i < count; ++i) {
      auto f = std::make_unique<FIELDINFO>();
      FIELDINFO* p = f.get();
      d.field_memory[p] = std::move(f);
      if (prev) prev->pNextFieldInfo = p;
      else first = p;
      prev = p;
    }
    return MRFROMP(first);
  });
}

// Same plan as insert_records(): check the whole chain and the position, then insert. Returns the
// number of inserted fields.
MRESULT insert_fields(HWND hwnd, FIELDINFO* first, const FIELDINFOINSERT* fi) {
  if (!first || !fi || !fi->cFieldInfoInsert) return nullptr;
  MRESULT result = locked(hwnd, [&](CnrData& d, [[maybe_unused]] const Env& e) -> MRESULT {
    std::vector<FIELDINFO*> add;
    FIELDINFO* f = first;
    for (ULONG i = 0; i < fi->cFieldInfoInsert; ++i) {
      // Refuses a field that is foreign, already inserted or named twice in the chain.
      if (!f || !d.field_memory.count(f) || std::find(d.fields.begin(), d.fields.end(), f) != d.fields.end() ||
          std::find(add.begin(), add.end(), f) != add.end())
        return nullptr;
      add.push_back(f);
      f = f->pNextFieldInfo;
    }
    auto order = reinterpret_cast<std::uintptr_t>(fi->pFieldInfoOrder);
    auto at = d.fields.end();
    if (order == CMA_FIRST) at = d.fields.begin();
    else if (order != CMA_END && order != 0) {
      at = std::find(d.fields.begin(), d.fields.end(), fi->pFieldInfoOrder);
      if (at == d.fields.end()) return nullptr;
      // New fields go behind the named one: X and Y after A in A B C give A X Y B C.
      ++at;
    }
    d.fields.insert(at, add.begin(), add.end());
    // The new columns have no widths yet, and records already measured would not be looked at
    // again for them.
    d.widths_stale = true;
    d.info.cFields = ULONG(d.fields.size());
    return MRFROMLONG(ULONG(d.fields.size()));
  });
  if (result && fi->fInvalidateFieldInfo) refresh(hwnd);
  return result;
}

MRESULT remove_fields(HWND hwnd, FIELDINFO** list, USHORT count, USHORT flags) {
  // The running edit may belong to a field about to go, and ending it reads that field, so it is
  // saved first.
  end_edit(hwnd, true);
  MRESULT result = locked(hwnd, [&](CnrData& d, [[maybe_unused]] const Env& e) -> MRESULT {
    std::vector<FIELDINFO*> gone;
    // A copy, because the loop below takes fields out of `d.fields`.
    if (count == 0) gone = d.fields;
    else {
      if (!list) return MRFROMLONG(ULONG(-1));
      for (USHORT i = 0; i < count; ++i) {
        if (std::find(d.fields.begin(), d.fields.end(), list[i]) == d.fields.end()) return MRFROMLONG(ULONG(-1));
        gone.push_back(list[i]);
      }
    }
    for (FIELDINFO* f : gone) {
      d.fields.erase(std::remove(d.fields.begin(), d.fields.end(), f), d.fields.end());
      // Without its last field the left pane has no end, so the container goes back to a single
      // pane.
      if (d.info.pFieldInfoLast == f) d.info.pFieldInfoLast = nullptr;
      if (flags & CMA_FREE) d.field_memory.erase(f);
    }
    d.widths_stale = true;
    d.info.cFields = ULONG(d.fields.size());
    return MRFROMLONG(ULONG(d.fields.size()));
  });
  if (flags & CMA_INVALIDATE) refresh(hwnd);
  return result;
}

}  // namespace

// The cell's rectangle for callers outside this namespace, in window coordinates. False when
// `rect` is null, the record has no row or the field no visible column; a row scrolled out of view
// still gets a rectangle.
bool container_cell_rect(HWND hwnd, RECORDCORE* r, FIELDINFO* f, RECTL* rect) {
  [[maybe_unused]] Env e = env_of(hwnd);
  Core& c = core();
  std::lock_guard lk(c.lock);
  CnrData* d = cnr(hwnd);
  return d && rect && cell_rect(e, *d, r, f, *rect);
}

// Unpacks the message parameters and hands the work to the functions above. Cases that only touch
// the data go through locked(); repainting and notifying follow once it has returned.
MRESULT container_proc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case WM_CREATE: {
      attach_data<CnrData>(hwnd);
      locked(hwnd, [](CnrData& d, const Env&) {
        d.info.flWindowAttr = CV_DETAIL;
        return MRESULT(nullptr);
      });
      // Created with no size; WM_SIZE places them through layout_children(). The right one starts
      // hidden, as there is no split yet.
      WinCreateWindow(hwnd, WC_SCROLLBAR, "", WS_VISIBLE | SBS_VERT, 0, 0, 0, 0, hwnd, HWND_TOP, kVertScrollId, nullptr, nullptr);
      WinCreateWindow(hwnd, WC_SCROLLBAR, "", WS_VISIBLE | SBS_HORZ, 0, 0, 0, 0, hwnd, HWND_TOP, kLeftScrollId, nullptr, nullptr);
      WinCreateWindow(hwnd, WC_SCROLLBAR, "", SBS_HORZ, 0, 0, 0, 0, hwnd, HWND_TOP, kRightScrollId, nullptr, nullptr);
      return nullptr;
    }
    case WM_SIZE:
      layout_children(hwnd);
      return nullptr;
    case WM_PAINT:
      paint(hwnd);
      return nullptr;
    case CM_ALLOCRECORD:
      return alloc_records(hwnd, LONGFROMMP(mp1), SHORT1FROMMP(mp2));
    case CM_FREERECORD: {
      auto** list = static_cast<RECORDCORE**>(PVOIDFROMMP(mp1));
      USHORT count = SHORT1FROMMP(mp2);
      if (!list && count) return nullptr;
      // Checks every record before freeing the first, so one bad entry leaves all of them alone.
      // An inserted record must be removed first, or its neighbours would point at freed memory.
      return locked(hwnd, [&](CnrData& d, [[maybe_unused]] const Env& e) -> MRESULT {
        for (USHORT i = 0; i < count; ++i) {
          Node* n = d.node(list[i]);
          if (!n || n->inserted) return nullptr;  // unknown, or still in the container
        }
        for (USHORT i = 0; i < count; ++i) d.records.erase(list[i]);
        return MRFROMLONG(1);
      });
    }
    case CM_INSERTRECORD:
      return insert_records(hwnd, static_cast<RECORDCORE*>(PVOIDFROMMP(mp1)),
                            static_cast<const RECORDINSERT*>(PVOIDFROMMP(mp2)));
    case CM_REMOVERECORD:
      return remove_records(hwnd, static_cast<RECORDCORE**>(PVOIDFROMMP(mp1)), SHORT1FROMMP(mp2), SHORT2FROMMP(mp2));
    case CM_QUERYRECORD:
      return query_record(hwnd, static_cast<RECORDCORE*>(PVOIDFROMMP(mp1)), SHORT1FROMMP(mp2));
    case CM_QUERYRECORDEMPHASIS:
      return query_emphasis(hwnd, static_cast<RECORDCORE*>(PVOIDFROMMP(mp1)), SHORT1FROMMP(mp2));
    case CM_SETRECORDEMPHASIS:
      return MRFROMLONG(set_emphasis(hwnd, static_cast<RECORDCORE*>(PVOIDFROMMP(mp1)), SHORT1FROMMP(mp2),
                                     SHORT2FROMMP(mp2)));
    case CM_INVALIDATERECORD: {
      locked(hwnd, [](CnrData& d, const Env&) {
        // The program may have changed any text, so every width is taken again.
        d.widths_stale = true;
        return MRESULT(nullptr);
      });
      refresh(hwnd);
      return MRFROMLONG(1);
    }
    case CM_QUERYRECORDRECT: {
      auto* out = static_cast<RECTL*>(PVOIDFROMMP(mp1));
      auto* q = static_cast<const QUERYRECORDRECT*>(PVOIDFROMMP(mp2));
      if (!out || !q) return nullptr;
      return locked(hwnd, [&](CnrData& d, [[maybe_unused]] const Env& e) -> MRESULT {
        // The rectangle spans the whole pane, not one column, and is also given for rows out of
        // view, above or below the visible range.
        LONG row = d.row_of(q->pRecord);
        if (row < 0) return nullptr;
        Geometry g = geometry(e, d);
        // Asking for the right pane when there is only one gives the left.
        int p = q->fRightSplitWindow && g.two_panes ? 1 : 0;
        LONG k = row - d.top_row;
        *out = {g.pane_left[p], g.rows_top - (k + 1) * g.row_h, g.pane_right[p], g.rows_top - k * g.row_h};
        return MRFROMLONG(1);
      });
    }
    case CM_QUERYCNRINFO: {
      auto* out = static_cast<CNRINFO*>(PVOIDFROMMP(mp1));
      // Copies no more than the caller's size, so a shorter structure is filled only as far as it
      // goes; the answer is the number of bytes copied.
      ULONG size = std::min<ULONG>(SHORT1FROMMP(mp2), sizeof(CNRINFO));
      if (!out) return nullptr;
      return locked(hwnd, [&](CnrData& d, [[maybe_unused]] const Env& e) -> MRESULT {
        // Rows only: unlike the count that inserting returns, this leaves out child records.
        d.info.cRecords = ULONG(d.row_list().size());
        std::memcpy(out, &d.info, size);
        return MRFROMLONG(size);
      });
    }
    case CM_SETCNRINFO: {
      auto* in = static_cast<const CNRINFO*>(PVOIDFROMMP(mp1));
      ULONG flags = LONGFROMMP(mp2);
      if (!in) return nullptr;
      locked(hwnd, [&](CnrData& d, [[maybe_unused]] const Env& e) {
        // Only what the flags name is taken over. Pointers are stored as they are, so a title must
        // stay valid for as long as the program may ask for it.
        if (flags & CMA_FLWINDOWATTR) d.info.flWindowAttr = in->flWindowAttr;
        if (flags & CMA_PFIELDINFOLAST) d.info.pFieldInfoLast = in->pFieldInfoLast;
        if (flags & CMA_XVERTSPLITBAR) d.info.xVertSplitbar = in->xVertSplitbar;
        if (flags & CMA_LINESPACING) d.info.cyLineSpacing = in->cyLineSpacing;
        if (flags & CMA_CNRTITLE) d.info.pszCnrTitle = in->pszCnrTitle;
        if (flags & CMA_PSORTRECORD) d.info.pSortRecord = in->pSortRecord;
        if (flags & CMA_PFIELDINFOOBJECT) d.info.pFieldInfoObject = in->pFieldInfoObject;
        if (flags & CMA_PTLORIGIN) d.info.ptlOrigin = in->ptlOrigin;
        return MRESULT(nullptr);
      });
      // Titles, spacing and the split all change the layout, so the scroll bars are placed anew
      // and not just updated.
      layout_children(hwnd);
      WinInvalidateRect(hwnd, nullptr, true);
      return MRFROMLONG(1);
    }
    case CM_ALLOCDETAILFIELDINFO:
      return alloc_fields(hwnd, SHORT1FROMMP(mp1));
    case CM_FREEDETAILFIELDINFO: {
      auto** list = static_cast<FIELDINFO**>(PVOIDFROMMP(mp1));
      USHORT count = SHORT1FROMMP(mp2);
      if (!list && count) return nullptr;
      return locked(hwnd, [&](CnrData& d, [[maybe_unused]] const Env& e) -> MRESULT {
        // An inserted field is refused, since `fields` would keep a pointer to freed memory.
        for (USHORT i = 0; i < count; ++i)
          if (!d.field_memory.count(list[i]) || std::find(d.fields.begin(), d.fields.end(), list[i]) != d.fields.end())
            return nullptr;
        for (USHORT i = 0; i < count; ++i) d.field_memory.erase(list[i]);
        return MRFROMLONG(1);
      });
    }
    case CM_INSERTDETAILFIELDINFO:
      return insert_fields(hwnd, static_cast<FIELDINFO*>(PVOIDFROMMP(mp1)),
                           static_cast<const FIELDINFOINSERT*>(PVOIDFROMMP(mp2)));
    case CM_REMOVEDETAILFIELDINFO:
      return remove_fields(hwnd, static_cast<FIELDINFO**>(PVOIDFROMMP(mp1)), SHORT1FROMMP(mp2), SHORT2FROMMP(mp2));
    case CM_QUERYDETAILFIELDINFO: {
      auto* base = static_cast<FIELDINFO*>(PVOIDFROMMP(mp1));
      USHORT cmd = SHORT1FROMMP(mp2);
      return locked(hwnd, [&](CnrData& d, [[maybe_unused]] const Env& e) -> MRESULT {
        if (d.fields.empty()) return nullptr;
        if (cmd == CMA_FIRST) return MRFROMP(d.fields.front());
        if (cmd == CMA_LAST) return MRFROMP(d.fields.back());
        auto it = std::find(d.fields.begin(), d.fields.end(), base);
        if (it == d.fields.end()) return nullptr;
        if (cmd == CMA_NEXT) return MRFROMP(it + 1 == d.fields.end() ? nullptr : *(it + 1));
        if (cmd == CMA_PREV) return MRFROMP(it == d.fields.begin() ? nullptr : *(it - 1));
        return nullptr;
      });
    }
    case CM_INVALIDATEDETAILFIELDINFO:
      locked(hwnd, [](CnrData& d, const Env&) {
        d.widths_stale = true;
        return MRESULT(nullptr);
      });
      refresh(hwnd);
      return MRFROMLONG(1);
    case CM_SCROLLWINDOW: {
      ULONG dir = SHORT1FROMMP(mp1);
      LONG amount = LONG(LONGFROMMP(mp2));
      LONG row_h = 1;
      locked(hwnd, [&](CnrData& d, [[maybe_unused]] const Env& e) {
        row_h = std::max<LONG>(1, geometry(e, d).row_h);
        return MRESULT(nullptr);
      });
      // The vertical amount comes in pixels and is cut to whole rows: 50 with rows of 20 scrolls
      // 2, and less than one row scrolls nothing.
      if (dir == CMA_VERTICAL) scroll_by(hwnd, true, 0, amount / row_h);
      else if (dir == CMA_HORIZONTAL) scroll_by(hwnd, false, 0, amount);
      return MRFROMLONG(1);
    }
    case CM_OPENEDIT: {
      auto* ed = static_cast<const CNREDITDATA*>(PVOIDFROMMP(mp1));
      return MRFROMLONG(ed && open_edit(hwnd, ed->pRecord, ed->pFieldInfo));
    }
    case CM_CLOSEEDIT:
      end_edit(hwnd, true);
      return MRFROMLONG(1);
    case WM_VSCROLL:
    case WM_HSCROLL: {
      USHORT id = SHORT1FROMMP(mp1), cmd = SHORT2FROMMP(mp2);
      // Signed 16 bits, the reason why positions are scaled to stay within 32000.
      SHORT pos = SHORT(SHORT1FROMMP(mp2));
      bool vert = msg == WM_VSCROLL;
      int pane = id == kRightScrollId ? 1 : 0;
      // A line is one row or 16 pixels; a page is nearly a windowful of rows or 64 pixels.
      LONG line = vert ? 1 : 16, page = vert ? page_rows(hwnd) : 64;
      LONG current = 0, scale = 1;
      locked(hwnd, [&](CnrData& d, [[maybe_unused]] const Env& e) {
        scale = vert ? scroll_scale(LONG(d.row_list().size())) : 1;
        current = vert ? d.top_row : d.xoff[pane];
        return MRESULT(nullptr);
      });
      switch (cmd) {
        case SB_LINEUP: scroll_by(hwnd, vert, pane, -line); break;
        case SB_LINEDOWN: scroll_by(hwnd, vert, pane, line); break;
        case SB_PAGEUP: scroll_by(hwnd, vert, pane, -page); break;
        case SB_PAGEDOWN: scroll_by(hwnd, vert, pane, page); break;
        case SB_SLIDERTRACK:
        // The bar reports a place, but scroll_by() wants a distance: position 100 at scale 4 is
        // row 400, and with row 380 on top that is 20 rows down.
        case SB_SLIDERPOSITION: scroll_by(hwnd, vert, pane, LONG(pos) * scale - current); break;
        default: break;
      }
      return nullptr;
    }
    case WM_BUTTON1DOWN:
    case WM_BUTTON1DBLCLK: {
      // Cast to signed, because positions left of or below the window are negative.
      LONG x = SHORT(SHORT1FROMMP(mp1)), y = SHORT(SHORT2FROMMP(mp1));
      USHORT kc = SHORT2FROMMP(mp2);
      // Comes before the point is looked up, since ending an edit can change column widths and so
      // move what lies under the pointer.
      end_edit(hwnd, true);
      bool on_split = false;
      locked(hwnd, [&](CnrData& d, [[maybe_unused]] const Env& e) {
        Geometry g = geometry(e, d);
        on_split = g.two_panes && x >= g.split && x < g.split + kSplitWidth;
        d.splitting = on_split && msg == WM_BUTTON1DOWN;
        return MRESULT(nullptr);
      });
      if (on_split) {
        // With the capture, the moves and the button's release arrive here even when the pointer
        // leaves the window.
        WinSetCapture(HWND_DESKTOP, hwnd);
        return MRFROMLONG(1);
      }
      WinSetFocus(HWND_DESKTOP, hwnd);
      auto [rec, field] = hit(hwnd, x, y);
      if (!rec) return MRFROMLONG(1);
      move_cursor(hwnd, rec);
      // A double click edits an editable text cell and otherwise opens the
      // record (CN_ENTER, as Enter does).
      if (msg == WM_BUTTON1DBLCLK) {
        // Also taken for a double click right of the last column, where there is no field.
        if (!field || !open_edit(hwnd, rec, field)) enter(hwnd, rec, 0);
      } else if (kc & KC_ALT) {
        open_edit(hwnd, rec, field);
      }
      return MRFROMLONG(1);
    }
    case WM_MOUSEMOVE: {
      LONG x = SHORT(SHORT1FROMMP(mp1));
      bool moved = false;
      locked(hwnd, [&](CnrData& d, [[maybe_unused]] const Env& e) {
        if (d.splitting) {
          const RECTL& r = e.rect;
          // The position counts from the inner edge, one pixel in, hence x - 1. The upper limit
          // matches the one in geometry(): 300 wide with a scroll bar of 16 gives 300 - 16 - 4 - 2
          // = 278, and the bar then ends at 283, where the vertical scroll bar begins.
          d.info.xVertSplitbar = std::clamp<LONG>(x - 1, 0, std::max<LONG>(0, r.xRight - scroll_bar_breadth() - kSplitWidth - 2));
          moved = true;
        }
        return MRESULT(nullptr);
      });
      if (moved) layout_children(hwnd), WinInvalidateRect(hwnd, nullptr, false);
      return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
    case WM_BUTTON1UP:
      locked(hwnd, [](CnrData& d, const Env&) {
        d.splitting = false;
        return MRESULT(nullptr);
      });
      // Released only if the container holds it, so another window's capture is not taken away.
      if (WinQueryCapture(HWND_DESKTOP) == hwnd) WinSetCapture(HWND_DESKTOP, 0);
      return MRFROMLONG(1);
    case WM_CHAR: {
      // Enter and Escape typed in the editor reach the container, its owner.
      USHORT flags = SHORT1FROMMP(mp1), vk = SHORT2FROMMP(mp2);
      bool editing = LONGFROMMR(locked(hwnd, [](CnrData& d, const Env&) { return MRFROMLONG(d.editor != 0); }));
      if (editing && (flags & KC_VIRTUALKEY) && !(flags & KC_KEYUP) &&
          (vk == VK_ENTER || vk == VK_NEWLINE || vk == VK_ESC)) {
        // Escape drops what was typed, Enter saves it.
        end_edit(hwnd, vk != VK_ESC);
        return MRFROMLONG(1);
      }
      // Other keys are swallowed during an edit; otherwise an arrow the editor passes on would
      // move the cursor behind it.
      if (editing) return MRFROMLONG(1);
      if (MRESULT r = on_char(hwnd, mp1, mp2)) return r;
      return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
    case WM_CONTROL:
      // The editor lost the focus: the edit ends and keeps what was typed.
      if (SHORT1FROMMP(mp1) == kEditId && SHORT2FROMMP(mp1) == EN_KILLFOCUS) end_edit(hwnd, true);
      return nullptr;
    case WM_SETFOCUS:
      // Gaining or losing the focus shows or hides the cursor frame.
      WinInvalidateRect(hwnd, nullptr, false);
      notify(hwnd, LONGFROMMP(mp2) ? CN_SETFOCUS : CN_KILLFOCUS);
      return nullptr;
    case WM_ENABLE:
      WinInvalidateRect(hwnd, nullptr, false);
      return nullptr;
    case WM_DESTROY:
      // Drops the typed text, so the owner is not asked for a buffer while the window goes away;
      // CN_ENDEDIT is still sent.
      end_edit(hwnd, false);
      return nullptr;
    default:
      return WinDefWindowProc(hwnd, msg, mp1, mp2);
  }
}

}  // namespace zvx::pm
