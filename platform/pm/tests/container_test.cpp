// The container's details view driven by messages, keys and the mouse
// against a recording owner that answers CN_REALLOCPSZ the way a program
// owning its texts does.
#include "platform/pm/controls/controls.h"
#include "platform/pmharness.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace zvx {
namespace {

// The core must stay the first member: the container hands back RECORDCORE pointers that are cast
// to Row, and columns are found by their offset from the start of the record.
struct Row {
  RECORDCORE core;
  CDATE date;
  CTIME time;
  ULONG size;
  char* name;
  char* description;
  ULONG changed;
};
// CM_ALLOCRECORD takes the bytes wanted beyond the core, not the size of the whole record.
constexpr ULONG kExtra = sizeof(Row) - sizeof(RECORDCORE);

// Globals, because the window procedure is a plain function without access to the fixture; SetUp
// resets both.
std::vector<USHORT> g_heard;
bool g_refuse_realloc = false;

// Notes each notification from control 10 and answers the request for a text buffer. Messages
// other than that control's WM_CONTROL go on to the default dialog procedure.
MRESULT owner(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg == WM_CONTROL && SHORT1FROMMP(mp1) == 10) {
    USHORT code = SHORT2FROMMP(mp1);
    g_heard.push_back(code);
    if (code == CN_REALLOCPSZ) {
      auto* ed = static_cast<CNREDITDATA*>(mp2);
      // Zero refuses the buffer. The old text has not been freed at this point, so the row keeps a
      // valid pointer.
      if (g_refuse_realloc) return MRFROMLONG(0);
      // The new buffer has the cbText bytes asked for and starts zeroed, so it is a valid empty
      // string until it is filled. free matches the strdup in add() and the calloc of an earlier
      // edit.
      char* fresh = static_cast<char*>(std::calloc(1, ed->cbText));
      std::free(*ed->ppszText);
      *ed->ppszText = fresh;
      // Marks that a buffer was granted for this row, which DirectEditing checks afterwards.
      reinterpret_cast<Row*>(ed->pRecord)->changed = 1;
      return MRFROMLONG(1);
    }
    return nullptr;
  }
  return WinDefDlgProc(hwnd, msg, mp1, mp2);
}

const char* kForm = R"(DIALOG 1 "Files" 0 0 240 120 WS_VISIBLE {
  CONTAINER 10 "" 4 4 232 112 CCS_SINGLESEL
})";

class ContainerTest : public ::testing::Test {
protected:
  void SetUp() override {
    g_heard.clear();
    g_refuse_realloc = false;
    dlg = harness::load(kForm, owner);
    ASSERT_NE(dlg, 0u);
    cnr = WinWindowFromID(dlg, 10);
    CNRINFO info;
    info.flWindowAttr = CV_DETAIL | CA_DETAILSVIEWTITLES;
    // The CMA_ flag in the second parameter names the member to apply, so the rest of info does
    // not matter yet.
    WinSendMsg(cnr, CM_SETCNRINFO, &info, MPFROMLONG(CMA_FLWINDOWATTR));
    // Columns: name | size | date | time || description (right pane).
    auto* f = static_cast<FIELDINFO*>(WinSendMsg(cnr, CM_ALLOCDETAILFIELDINFO, MPFROMSHORT(5), nullptr));
    ASSERT_NE(f, nullptr);
    // Name is read-only and Description is not, which gives the editing tests one text column of
    // each kind.
    struct Col { const char* title; ULONG data; ULONG offset; } cols[] = {
        {"Name", CFA_STRING | CFA_FIREADONLY, offsetof(Row, name)},
        {"Size", CFA_ULONG | CFA_RIGHT, offsetof(Row, size)},
        {"Date", CFA_DATE, offsetof(Row, date)},
        {"Time", CFA_TIME, offsetof(Row, time)},
        {"Description", CFA_STRING, offsetof(Row, description)},
    };
    FIELDINFO* first = f;
    // The allocation returned a linked list of five fields, and this walk follows it once per
    // entry of cols. The two counts must stay equal, or f becomes null or fields are left unset.
    // Afterwards fields[0] is Name and fields[4] is Description.
    for (const Col& c : cols) {
      f->flData = c.data | CFA_SEPARATOR | CFA_HORZSEPARATOR;
      f->flTitle = CFA_FITITLEREADONLY;
      f->pTitleData = const_cast<char*>(c.title);
      f->offStruct = c.offset;
      fields.push_back(f);
      f = f->pNextFieldInfo;
    }
    // Time, fields[3], closes the left pane, so Description is alone in the right one.
    info.pFieldInfoLast = fields[3];
    info.xVertSplitbar = 200;
    WinSendMsg(cnr, CM_SETCNRINFO, &info, MPFROMLONG(CMA_PFIELDINFOLAST | CMA_XVERTSPLITBAR));
    FIELDINFOINSERT fi;
    // The order member takes either a field to insert after or a CMA_ constant cast to a pointer.
    fi.pFieldInfoOrder = reinterpret_cast<FIELDINFO*>(CMA_FIRST);
    fi.fInvalidateFieldInfo = 1;
    fi.cFieldInfoInsert = 5;
    // The result is the number of fields now in the container, so 5 here and 6 when a later test
    // adds one more.
    ASSERT_EQ(LONGFROMMR(WinSendMsg(cnr, CM_INSERTDETAILFIELDINFO, first, &fi)), 5u);
  }
  void TearDown() override {
    // The texts belong to the test, and they are reached through records that the container
    // allocated, so they are freed before the window is destroyed.
    for (Row* r : rows) {
      std::free(r->name);
      std::free(r->description);
    }
    WinDestroyWindow(dlg);
  }
  // Allocates a record, fills it, then inserts it at the end. Null means that one of the two
  // messages failed; such a row is not put in rows, so TearDown does not see it.
  Row* add(const char* name, const char* description, ULONG size = 0) {
    auto* r = static_cast<Row*>(WinSendMsg(cnr, CM_ALLOCRECORD, MPFROMLONG(kExtra), MPFROMSHORT(1)));
    if (!r) return nullptr;
    r->name = strdup(name);
    r->description = strdup(description);
    r->size = size;
    r->date = {24, 12, 2026};
    r->time = {7, 5, 30, 0};
    RECORDINSERT ri;
    ri.pRecordOrder = reinterpret_cast<RECORDCORE*>(CMA_END);
    ri.fInvalidateRecord = 1;
    ri.cRecordsInsert = 1;
    if (!WinSendMsg(cnr, CM_INSERTRECORD, r, &ri)) return nullptr;
    rows.push_back(r);
    return r;
  }
  RECORDCORE* query(RECORDCORE* base, USHORT cmd) {
    return static_cast<RECORDCORE*>(WinSendMsg(cnr, CM_QUERYRECORD, base, MPFROM2SHORT(cmd, CMA_ITEMORDER)));
  }
  size_t heard(USHORT code) {
    size_t n = 0;
    for (USHORT c : g_heard) n += c == code;
    return n;
  }
  // As a member it exists before SetUp loads the dialog and until after TearDown has destroyed it.
  harness::Session session;
  HWND dlg = 0, cnr = 0;
  std::vector<FIELDINFO*> fields;
  std::vector<Row*> rows;
};

TEST_F(ContainerTest, RecordsInsertedQueriedAndRemoved) {
  Row* a = add("a.txt", "first", 10);
  Row* b = add("b.txt", "second", 20);
  Row* c = add("c.txt", "", 30);
  ASSERT_TRUE(a && b && c);
  struct Case {
    const char* what;
    RECORDCORE* base;
    USHORT cmd;
    RECORDCORE* expect;
  } cases[] = {
      {"first", nullptr, USHORT(CMA_FIRST), &a->core},
      {"last", nullptr, USHORT(CMA_LAST), &c->core},
      {"next of first", &a->core, USHORT(CMA_NEXT), &b->core},
      {"previous of first", &a->core, USHORT(CMA_PREV), nullptr},
      {"child of a leaf", &b->core, USHORT(CMA_FIRSTCHILD), nullptr},
  };
  for (const Case& k : cases) EXPECT_EQ(query(k.base, k.cmd), k.expect) << k.what;
  // A record cannot be inserted twice, nor freed while it is inserted, nor
  // can a pointer the container never gave out be used.
  RECORDINSERT ri;
  ri.pRecordOrder = reinterpret_cast<RECORDCORE*>(CMA_END);
  ri.cRecordsInsert = 1;
  // The record is already in the container, so the result is null and the count stays at three, as
  // the later removal returning 2 shows.
  EXPECT_EQ(WinSendMsg(cnr, CM_INSERTRECORD, a, &ri), nullptr);
  RECORDCORE* list[] = {&a->core};
  EXPECT_EQ(WinSendMsg(cnr, CM_FREERECORD, list, MPFROMSHORT(1)), nullptr);
  RECORDCORE stranger;
  RECORDCORE* strangers[] = {&stranger};
  // The result is read as unsigned, so the cast to LONG is needed to compare it with -1.
  EXPECT_EQ(LONG(LONGFROMMR(WinSendMsg(cnr, CM_REMOVERECORD, strangers, MPFROM2SHORT(1, CMA_INVALIDATE)))), -1);
  // Removing without freeing keeps the record for another insert.
  EXPECT_EQ(LONGFROMMR(WinSendMsg(cnr, CM_REMOVERECORD, list, MPFROM2SHORT(1, CMA_INVALIDATE))), 2u);
  EXPECT_EQ(query(nullptr, CMA_FIRST), &b->core);
  ri.pRecordOrder = reinterpret_cast<RECORDCORE*>(CMA_FIRST);
  // Inserting returns the new total: two records were left, so a makes three.
  EXPECT_EQ(LONGFROMMR(WinSendMsg(cnr, CM_INSERTRECORD, a, &ri)), 3u);
  EXPECT_EQ(query(nullptr, CMA_FIRST), &a->core);
  CNRINFO info;
  WinSendMsg(cnr, CM_QUERYCNRINFO, &info, MPFROMSHORT(sizeof info));
  EXPECT_EQ(info.cRecords, 3u);
  EXPECT_EQ(info.cFields, 5u);
  EXPECT_EQ(info.pFieldInfoLast, fields[3]);
  EXPECT_EQ(info.xVertSplitbar, 200);
  // Fields in order; the last of the left pane is the time column.
  EXPECT_EQ(WinSendMsg(cnr, CM_QUERYDETAILFIELDINFO, nullptr, MPFROMSHORT(CMA_FIRST)), fields[0]);
  EXPECT_EQ(WinSendMsg(cnr, CM_QUERYDETAILFIELDINFO, fields[3], MPFROMSHORT(CMA_NEXT)), fields[4]);
  // Records are freed only after they are removed; the texts stay the program's.
  EXPECT_EQ(LONGFROMMR(WinSendMsg(cnr, CM_REMOVERECORD, list, MPFROM2SHORT(1, 0))), 2u);
  std::free(a->name), std::free(a->description);
  // The order matters: the texts are freed through the record, the row leaves the list, and then
  // the record itself is freed. Otherwise TearDown would use a freed record.
  rows.erase(rows.begin());
  EXPECT_NE(WinSendMsg(cnr, CM_FREERECORD, list, MPFROMSHORT(1)), nullptr);
  // Count 0 removes every record.
  for (Row* r : rows) std::free(r->name), std::free(r->description);
  // The next message frees the records themselves, so TearDown must not find them here.
  rows.clear();
  EXPECT_EQ(LONGFROMMR(WinSendMsg(cnr, CM_REMOVERECORD, nullptr, MPFROM2SHORT(0, CMA_FREE | CMA_INVALIDATE))), 0u);
  EXPECT_EQ(query(nullptr, CMA_FIRST), nullptr);
}

TEST_F(ContainerTest, SelectionCursorAndKeys) {
  Row* a = add("a", "x");
  Row* b = add("b", "y");
  Row* c = add("c", "z");
  WinSetFocus(HWND_DESKTOP, cnr);
  // Cleared after the inserts and the focus change, so that the count of CN_EMPHASIS below covers
  // the two messages alone.
  g_heard.clear();
  // Single selection: selecting b deselects a.
  WinSendMsg(cnr, CM_SETRECORDEMPHASIS, a, MPFROM2SHORT(1, CRA_SELECTED));
  WinSendMsg(cnr, CM_SETRECORDEMPHASIS, b, MPFROM2SHORT(1, CRA_SELECTED));
  EXPECT_FALSE(a->core.flRecordAttr & CRA_SELECTED);
  EXPECT_EQ(WinSendMsg(cnr, CM_QUERYRECORDEMPHASIS, MPFROMLONG(CMA_FIRST), MPFROMSHORT(CRA_SELECTED)), &b->core);
  EXPECT_EQ(heard(CN_EMPHASIS), 3u);  // a on, a off, b on
  // Keys move the cursor and the selection; Enter tells the owner.
  harness::key(cnr, VK_DOWN);
  harness::key(cnr, VK_DOWN);
  // Two presses end on b and not on c, so the first one landed on a: selecting b by message had
  // not moved the cursor there.
  EXPECT_EQ(WinSendMsg(cnr, CM_QUERYRECORDEMPHASIS, MPFROMLONG(CMA_FIRST), MPFROMSHORT(CRA_CURSORED)), &b->core);
  harness::key(cnr, VK_END);
  EXPECT_TRUE(c->core.flRecordAttr & CRA_SELECTED);
  harness::key(cnr, VK_ENTER);
  EXPECT_EQ(heard(CN_ENTER), 1u);
  // A click selects the row under the pointer.
  RECTL r;
  QUERYRECORDRECT q;
  q.pRecord = &a->core;
  ASSERT_TRUE(WinSendMsg(cnr, CM_QUERYRECORDRECT, &r, &q));
  // Five pixels in from the left edge and halfway up the row, so the click cannot fall on a
  // neighbouring row.
  harness::click(cnr, r.xLeft + 5, (r.yBottom + r.yTop) / 2);
  EXPECT_TRUE(a->core.flRecordAttr & CRA_SELECTED);
  EXPECT_FALSE(c->core.flRecordAttr & CRA_SELECTED);
  std::string tree = harness::window_tree(dlg);
  EXPECT_NE(tree.find("10 #37 \"\" value=3 focus"), std::string::npos) << tree;
}

TEST_F(ContainerTest, DirectEditing) {
  Row* a = add("a.txt", "old text");
  Row* b = add("b.txt", "keep");
  // The cases run in order on the same two rows. The last one expects "new description" because
  // the first one wrote it.
  struct Case {
    const char* what;
    Row* row;
    FIELDINFO* field;
    const char* typed;
    bool cancel, refuse;
    bool opens;
    const char* expect;
    std::vector<USHORT> notes;
  } cases[] = {
      {"edit and Enter", a, fields[4], "new description", false, false, true, "new description",
       {CN_BEGINEDIT, CN_REALLOCPSZ, CN_ENDEDIT}},
      {"Escape cancels", b, fields[4], "lost", true, false, true, "keep", {CN_BEGINEDIT, CN_ENDEDIT}},
      {"owner refuses the buffer", b, fields[4], "refused", false, true, true, "keep",
       {CN_BEGINEDIT, CN_REALLOCPSZ, CN_ENDEDIT}},
      {"a read-only column does not open", a, fields[0], "x", false, false, false, "new description", {}},
  };
  for (const Case& k : cases) {
    g_heard.clear();
    g_refuse_realloc = k.refuse;
    EXPECT_EQ(harness::edit_cell(cnr, &k.row->core, k.field, k.typed, k.cancel), k.opens) << k.what;
    EXPECT_STREQ(k.row->description, k.expect) << k.what;
    // Keeps the three editing codes in order and drops others, such as emphasis changes, that are
    // not under test here.
    std::vector<USHORT> edit_notes;
    for (USHORT c : g_heard)
      if (c == CN_BEGINEDIT || c == CN_REALLOCPSZ || c == CN_ENDEDIT) edit_notes.push_back(c);
    EXPECT_EQ(edit_notes, k.notes) << k.what;
  }
  // The owner granted one buffer for a. For b one edit was cancelled and the other refused, so its
  // mark stays 0.
  EXPECT_EQ(a->changed, 1u);
  EXPECT_EQ(b->changed, 0u);
  // An edit opened by message ends with CM_CLOSEEDIT, keeping the text;
  // an unchanged text asks for no buffer.
  g_heard.clear();
  CNREDITDATA ed;
  ed.pRecord = &b->core;
  ed.pFieldInfo = fields[4];
  EXPECT_TRUE(WinSendMsg(cnr, CM_OPENEDIT, &ed, nullptr));
  WinSendMsg(cnr, CM_CLOSEEDIT, nullptr, nullptr);
  EXPECT_EQ(heard(CN_REALLOCPSZ), 0u);
  EXPECT_EQ(heard(CN_ENDEDIT), 1u);
  // Removing the record being edited ends the edit without writing.
  EXPECT_TRUE(WinSendMsg(cnr, CM_OPENEDIT, &ed, nullptr));
  RECORDCORE* list[] = {&b->core};
  // Without CMA_FREE the record stays allocated, so b can still be read below and its texts freed
  // in TearDown.
  WinSendMsg(cnr, CM_REMOVERECORD, list, MPFROM2SHORT(1, CMA_INVALIDATE));
  // Counted since the last clear: one from CM_CLOSEEDIT and one from the removal.
  EXPECT_EQ(heard(CN_ENDEDIT), 2u);
  EXPECT_STREQ(b->description, "keep");
}

TEST_F(ContainerTest, DoubleClickEditsATextCellOrOpensTheRecord) {
  Row* a = add("a.txt", "old text");
  struct Case {
    const char* what;
    FIELDINFO* field;
    bool edits;
  } cases[] = {
      {"editable text cell", fields[4], true},
      {"read-only text cell", fields[0], false},
      {"number cell", fields[1], false},
  };
  for (const Case& k : cases) {
    g_heard.clear();
    RECTL cell;
    ASSERT_TRUE(pm::container_cell_rect(cnr, &a->core, k.field, &cell)) << k.what;
    harness::double_click(cnr, (cell.xLeft + cell.xRight) / 2, (cell.yBottom + cell.yTop) / 2);
    HWND focus = WinQueryFocus(HWND_DESKTOP);
    // An open edit field is a child of the container and has the focus. If no edit opened, the
    // focused window's parent is not the container.
    EXPECT_EQ(WinQueryWindow(focus, QW_PARENT) == cnr, k.edits) << k.what;
    EXPECT_EQ(heard(CN_BEGINEDIT), k.edits ? 1u : 0u) << k.what;
    // A double click does one thing or the other: it starts an edit or reports CN_ENTER, never
    // both.
    EXPECT_EQ(heard(CN_ENTER), k.edits ? 0u : 1u) << k.what;
    if (k.edits) {
      harness::type(focus, "typed");
      // Enter closes the edit field, so the next case starts without one open.
      harness::key(focus, VK_ENTER);
      EXPECT_STREQ(a->description, "typed") << k.what;
    }
  }
}

TEST_F(ContainerTest, ScrollingAndSplitBar) {
  for (int i = 0; i < 60; ++i) ASSERT_NE(add(("file" + std::to_string(i)).c_str(), "d", ULONG(i)), nullptr);
  g_heard.clear();
  WinSetFocus(HWND_DESKTOP, cnr);
  harness::key(cnr, VK_END);
  EXPECT_GE(heard(CN_SCROLL), 1u);
  // The last row is visible: its rectangle lies inside the rows.
  RECTL r, w;
  QUERYRECORDRECT q;
  q.pRecord = &rows.back()->core;
  ASSERT_TRUE(WinSendMsg(cnr, CM_QUERYRECORDRECT, &r, &q));
  WinQueryWindowRect(cnr, &w);
  // Window coordinates have y upward, so 0 is the bottom edge; a row below it would have a
  // negative yBottom.
  EXPECT_GE(r.yBottom, 0);
  EXPECT_LE(r.yTop, w.yTop);
  // The right pane starts after the split bar.
  q.fRightSplitWindow = 1;
  RECTL right;
  ASSERT_TRUE(WinSendMsg(cnr, CM_QUERYRECORDRECT, &right, &q));
  EXPECT_GT(right.xLeft, 200);
  // Scrolling by message moves back to the top.
  WinSendMsg(cnr, CM_SCROLLWINDOW, MPFROMSHORT(CMA_VERTICAL), MPFROMLONG(ULONG(-100000)));
  // A distance of -100000 is far more than 60 rows take up, so the view has to stop at the first
  // row.
  q.pRecord = &rows.front()->core;
  q.fRightSplitWindow = 0;
  ASSERT_TRUE(WinSendMsg(cnr, CM_QUERYRECORDRECT, &r, &q));
  // The first row is back in the upper half. An exact position would depend on the height of the
  // titles.
  EXPECT_GT(r.yTop, w.yTop / 2);
}

TEST_F(ContainerTest, BadFieldOffsetsReadAsEmpty) {
  // A column pointing past the record shows nothing and cannot be edited.
  auto* f = static_cast<FIELDINFO*>(WinSendMsg(cnr, CM_ALLOCDETAILFIELDINFO, MPFROMSHORT(1), nullptr));
  f->flData = CFA_STRING;
  // 1 << 20 is 1048576 bytes, far beyond the size of a Row, so following this offset would read
  // memory outside the record.
  f->offStruct = 1 << 20;
  FIELDINFOINSERT fi;
  fi.pFieldInfoOrder = reinterpret_cast<FIELDINFO*>(CMA_END);
  fi.fInvalidateFieldInfo = 1;
  fi.cFieldInfoInsert = 1;
  EXPECT_EQ(LONGFROMMR(WinSendMsg(cnr, CM_INSERTDETAILFIELDINFO, f, &fi)), 6u);
  Row* a = add("a", "b");
  // Lets pending painting run, so that drawing meets the bad column as well as CM_OPENEDIT below.
  harness::pump();
  CNREDITDATA ed;
  ed.pRecord = &a->core;
  ed.pFieldInfo = f;
  EXPECT_EQ(WinSendMsg(cnr, CM_OPENEDIT, &ed, nullptr), nullptr);
  // A field of another container is refused.
  FIELDINFO foreign;
  // The order and count in fi are the ones accepted above, so the refusal is due to the field,
  // which this container did not allocate.
  EXPECT_EQ(WinSendMsg(cnr, CM_INSERTDETAILFIELDINFO, &foreign, &fi), nullptr);
}

}  // namespace
}  // namespace zvx
