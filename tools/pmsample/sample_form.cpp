/*
 * Builds a form whose controls write what happens to them on standard output.
 * register_form_classes comes first; load_form then loads the frame from the resources, makes the
 * client the owner of its controls and fills the notebook and the container. From then on messages
 * drive the code: menu commands and the notices of the client's own controls reach sample_client,
 * those of the spin buttons on the notebook pages reach page_proc. The texts in the container rows
 * are heap blocks: add_rows makes them, container_notice grows them and free_rows releases them.
 */
#include "pmsample/sample_form.h"

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace zvx::pmsample {
namespace {

// A container row: the texts belong to the program (allocated here, grown
// when a cell edit asks for room, freed with the form).
struct Row {
  // Must stay the first member: the container hands out RECORDCORE pointers, and free_rows casts
  // them back to Row.
  RECORDCORE core;
  char* name;
  ULONG size;
  char* note;
};
// The bytes CM_ALLOCRECORD has to add behind a RECORDCORE to make room for a whole Row.
constexpr ULONG kRowExtra = sizeof(Row) - sizeof(RECORDCORE);

// Flushes after each line, so that a program reading through a pipe sees a report at once.
void report(const std::string& line) {
  std::fputs((line + "\n").c_str(), stdout);
  std::fflush(stdout);
}

std::string window_text(HWND hwnd) {
  // Holds 255 characters and the NUL; a longer text is cut. It starts out empty in case the query
  // writes nothing.
  char text[256] = "";
  WinQueryWindowText(hwnd, sizeof text, text);
  return text;
}

void report_spin(HWND spin, USHORT id) {
  LONG value = 0;
  // A buffer length of 0 asks for the value as a LONG instead of a text.
  WinSendMsg(spin, SPBM_QUERYVALUE, &value, MPFROM2SHORT(0, SPBQ_DONOTUPDATE));
  report("spin " + std::to_string(id) + " " + std::to_string(value));
}

// The notebook pages: each a small dialog with a spin button, which
// reports its changes.
MRESULT page_proc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  // mp1 carries the control's id in its low half and the notice code in its high half.
  if (msg == WM_CONTROL && SHORT2FROMMP(mp1) == SPBN_CHANGE) {
    report_spin(WinWindowFromID(hwnd, SHORT1FROMMP(mp1)), SHORT1FROMMP(mp1));
    return nullptr;
  }
  return WinDefDlgProc(hwnd, msg, mp1, mp2);
}

MRESULT container_notice(HWND client, USHORT code, MPARAM mp2) {
  // Other codes can bring other data in mp2, so the pointer is followed only after the code has
  // been checked.
  auto* edit = static_cast<CNREDITDATA*>(PVOIDFROMMP(mp2));
  if (code == CN_REALLOCPSZ && edit && edit->ppszText) {
    char* grown = static_cast<char*>(std::realloc(*edit->ppszText, edit->cbText));
    if (!grown) return MRFROMLONG(0);  // the old text stays
    *edit->ppszText = grown;
    // A true result lets the container copy the new text into the grown block.
    return MRFROMLONG(1);
  }
  if (code == CN_ENDEDIT && edit && edit->ppszText && *edit->ppszText) report(std::string("cell ") + *edit->ppszText);
  (void)client;
  return nullptr;
}

// Frees the rows' texts; the container frees the rows themselves.
void free_rows(HWND container) {
  auto* r = static_cast<RECORDCORE*>(
      WinSendMsg(container, CM_QUERYRECORD, nullptr, MPFROM2SHORT(CMA_FIRST, CMA_ITEMORDER)));
  // Only the texts of r are gone by now; the record itself still exists and serves to ask for the
  // next one.
  for (; r; r = static_cast<RECORDCORE*>(WinSendMsg(container, CM_QUERYRECORD, r, MPFROM2SHORT(CMA_NEXT, CMA_ITEMORDER)))) {
    Row* row = reinterpret_cast<Row*>(r);
    std::free(row->name);
    std::free(row->note);
    // Cleared so that a record the container still holds has no pointer to freed memory.
    row->name = row->note = nullptr;
  }
}

// The client: menu commands act on the entry field with the focus; the
// controls' notifications are reported.
MRESULT sample_client(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case WM_COMMAND: {
      USHORT command = SHORT1FROMMP(mp1);
      report("command " + std::to_string(command));
      HWND focus = WinQueryFocus(HWND_DESKTOP);
      switch (command) {
        case 201: WinSendMsg(focus, EM_CUT, nullptr, nullptr); return nullptr;
        case 202: WinSendMsg(focus, EM_COPY, nullptr, nullptr); return nullptr;
        case 203: WinSendMsg(focus, EM_PASTE, nullptr, nullptr); return nullptr;
        case 301: WinSetWindowText(WinWindowFromID(hwnd, 101), "PMSAMPLE: a sample form"); return nullptr;
        default: break;
      }
      break;
    }
    case WM_CONTROL: {
      // Notice codes are numbered per control class and may coincide between classes, so each test
      // below pairs a code with a control's id.
      USHORT id = SHORT1FROMMP(mp1), code = SHORT2FROMMP(mp1);
      HWND control = WinWindowFromID(hwnd, id);
      if (id == kContainerId) return container_notice(hwnd, code, mp2);
      if (id == kNotebookId && code == BKN_PAGESELECTED) {
        auto* n = static_cast<PAGESELECTNOTIFY*>(PVOIDFROMMP(mp2));
        char tab[64] = "";
        BOOKTEXT text{tab, sizeof tab};
        WinSendMsg(control, BKM_QUERYTABTEXT, MPFROMLONG(n->ulPageIdNew), &text);
        if (*tab) report(std::string("page ") + tab);  // the first page turns up before its tab has a text
        return nullptr;
      }
      if (code == SPBN_CHANGE && id == 104) report_spin(control, id);
      if (code == EN_CHANGE && (id == 102 || id == 103)) report("field " + std::to_string(id) + " " + window_text(control));
      return nullptr;
    }
    case WM_DESTROY:
      // The texts can be reached only through the container's records, so this has to happen while
      // the container still exists.
      free_rows(WinWindowFromID(hwnd, kContainerId));
      break;
    default: break;
  }
  return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

void add_pages(HWND client) {
  HWND book = WinWindowFromID(client, kNotebookId);
  WinSendMsg(book, BKM_SETDIMENSIONS, MPFROM2SHORT(kTabWidth, kTabHeight), MPFROMSHORT(BKA_MAJORTAB));
  const struct {
    const char* tab;
    const char* status;
    ULONG dialog;
  } pages[] = {{"Count", "Page 1 of 3", 110}, {"Colour", "Page 2 of 3", 120}, {"Size", "Page 3 of 3", 130}};
  for (const auto& p : pages) {
    ULONG id = LONGFROMMR(WinSendMsg(book, BKM_INSERTPAGE, nullptr,
                                     MPFROM2SHORT(BKA_MAJOR | BKA_STATUSTEXTON | BKA_AUTOPAGESIZE, BKA_LAST)));
    WinSendMsg(book, BKM_SETTABTEXT, MPFROMLONG(id), MPFROMP(p.tab));
    WinSendMsg(book, BKM_SETSTATUSLINETEXT, MPFROMLONG(id), MPFROMP(p.status));
    // The client owns the page, but the page owns its spin button, whose notices therefore go to
    // page_proc.
    HWND page = WinLoadDlg(book, client, page_proc, 0, p.dialog, nullptr);
    WinSendMsg(book, BKM_SETPAGEWINDOWHWND, MPFROMLONG(id), MPFROMHWND(page));
    // A page's spin button has the id after its dialog's: 111, 121 and 131, the numbers seen in
    // the "spin" reports.
    HWND spin = WinWindowFromID(page, USHORT(p.dialog + 1));
    if (p.dialog == 120) {
      static const char* const colours[] = {"red", "green", "blue"};
      WinSendMsg(spin, SPBM_SETARRAY, MPFROMP(colours), MPFROMSHORT(3));
    } else {
      // The upper limit comes first: dialog 110 counts from 1 to 99, dialog 130 from 1 to 9.
      WinSendMsg(spin, SPBM_SETLIMITS, MPFROMLONG(p.dialog == 110 ? 99 : 9), MPFROMLONG(1));
    }
  }
}

void add_rows(HWND client) {
  HWND cnr = WinWindowFromID(client, kContainerId);
  // Filled in piecemeal: the CMA_ flags sent with CM_SETCNRINFO name the fields that count in that
  // call.
  CNRINFO info;
  info.flWindowAttr = CV_DETAIL | CA_DETAILSVIEWTITLES;
  WinSendMsg(cnr, CM_SETCNRINFO, &info, MPFROMLONG(CMA_FLWINDOWATTR));
  // A linked list of three, one for each entry of columns; this 3, cFieldInfoInsert and the table
  // have to change together.
  auto* first = static_cast<FIELDINFO*>(WinSendMsg(cnr, CM_ALLOCDETAILFIELDINFO, MPFROMSHORT(3), nullptr));
  if (!first) return;
  const struct {
    const char* title;
    ULONG data;
    ULONG offset;
  } columns[] = {{"Name", CFA_STRING, offsetof(Row, name)},
                 {"Size", CFA_ULONG | CFA_RIGHT | CFA_FIREADONLY, offsetof(Row, size)},
                 {"Note", CFA_STRING, offsetof(Row, note)}};
  FIELDINFO* f = first;
  FIELDINFO* left_last = nullptr;
  for (const auto& c : columns) {
    f->flData = c.data | CFA_SEPARATOR | CFA_HORZSEPARATOR;
    // The titles are string literals, so they must not be edited: an edit would have
    // container_notice call realloc on one.
    f->flTitle = CFA_FITITLEREADONLY;
    f->pTitleData = const_cast<char*>(c.title);
    f->offStruct = c.offset;
    // Size becomes the last column left of the split bar, which leaves Note on the right.
    if (c.offset == offsetof(Row, size)) left_last = f;
    f = f->pNextFieldInfo;
  }
  FIELDINFOINSERT order;
  order.pFieldInfoOrder = reinterpret_cast<FIELDINFO*>(CMA_FIRST);
  order.fInvalidateFieldInfo = 1;
  order.cFieldInfoInsert = 3;
  WinSendMsg(cnr, CM_INSERTDETAILFIELDINFO, first, &order);
  info.pFieldInfoLast = left_last;
  info.xVertSplitbar = 260;
  WinSendMsg(cnr, CM_SETCNRINFO, &info, MPFROMLONG(CMA_PFIELDINFOLAST | CMA_XVERTSPLITBAR));
  const struct {
    const char* name;
    ULONG size;
    const char* note;
  } rows[] = {{"alpha.txt", 120, "the first"}, {"beta.txt", 4096, "the second"}, {"gamma.txt", 7, "the third"}};
  for (const auto& r : rows) {
    auto* row = static_cast<Row*>(WinSendMsg(cnr, CM_ALLOCRECORD, MPFROMLONG(kRowExtra), MPFROMSHORT(1)));
    if (!row) return;
    // Heap copies, not the literals themselves, as a cell edit passes them to realloc and
    // free_rows to free.
    row->name = strdup(r.name);
    row->size = r.size;
    row->note = strdup(r.note);
    RECORDINSERT where;
    where.pRecordOrder = reinterpret_cast<RECORDCORE*>(CMA_END);
    where.fInvalidateRecord = 1;
    where.cRecordsInsert = 1;
    WinSendMsg(cnr, CM_INSERTRECORD, row, &where);
  }
}

}  // namespace

// A dialog template can only create windows of known classes, so this has to succeed before
// load_form is called.
bool register_form_classes(HAB hab) { return WinRegisterClass(hab, "SampleClient", sample_client, CS_SIZEREDRAW, 0); }

HWND load_form(HAB hab) {
  HWND dlg = WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, WinDefDlgProc, 0, kFormId, nullptr);
  if (!dlg) return 0;
  WinLoadMenu(dlg, 0, kFormId);
  if (HACCEL accel = WinLoadAccelTable(hab, 0, kFormId)) WinSetAccelTable(hab, accel, dlg);
  HWND client = WinWindowFromID(dlg, FID_CLIENT);
  // The client hears its controls (a template makes the form their owner).
  for (USHORT id : {USHORT(102), USHORT(103), USHORT(104), kNotebookId, kContainerId}) WinSetOwner(WinWindowFromID(client, id), client);
  // Limits in the "wrong" order are taken as they are meant.
  WinSendDlgItemMsg(client, 104, SPBM_SETLIMITS, MPFROMLONG(10), MPFROMLONG(0));
  // The owners are set by now, so filling the notebook can already send notices to the client.
  add_pages(client);
  add_rows(client);
  return dlg;
}

}  // namespace zvx::pmsample
