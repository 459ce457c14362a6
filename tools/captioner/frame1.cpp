/*
 * Lists files as rows of a details view and writes a description back to its file when the edit of
 * its cell ends. Load creates the dialog, attaches the container, sets up the columns and turns
 * each operand's files into records; unreadable entries gather in problems_ for one report at the
 * end. Editing runs on container notifications: Control swaps the record's text buffer when the
 * container asks for room, then hands the new text to finish_edit. The container allocates the
 * records, but the texts and models in them belong to this code, so rows must be released while
 * the container window still exists.
 */
#include "captioner/frame1.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>

#include "win/application.h"
#include "win/msgbox.h"

namespace zvx {

namespace {

const char error_title[] = "CAPTIONER error";

// The text of a record without memory for its own: never freed.
char no_text[] = "";

// A copy the record owns, or no_text when there is no memory for it.
char* own_copy(const std::string& text) {
  // The size includes the terminating zero. The buffer comes from malloc because free_text and the
  // reallocation in Control work with malloc and free.
  char* copy = static_cast<char*>(std::malloc(text.size() + 1));
  if (!copy) return no_text;
  std::memcpy(copy, text.c_str(), text.size() + 1);
  return copy;
}

void free_text(char* text) {
  if (text != no_text) std::free(text);
}

// The offset counts bytes from the start of DescriptionRecord. For CFA_STRING the container finds
// a char pointer there, for CFA_ULONG the number itself.
struct Column {
  const char* title;
  std::size_t offset;
  ULONG kind;
  bool editable;
};

// The order here is the order on screen, and last_left_column indexes it. Inserting a column
// before "Creation Time" means raising that index too.
const Column columns[] = {
    {"Name", offsetof(DescriptionRecord, path), CFA_STRING, false},
    {"Size", offsetof(DescriptionRecord, size), CFA_ULONG, false},
    // Dates and times as the country settings write them.
    {"Last Write Date", offsetof(DescriptionRecord, shown) + 0 * sizeof(char*), CFA_STRING, false},
    {"Last Write Time", offsetof(DescriptionRecord, shown) + 1 * sizeof(char*), CFA_STRING, false},
    {"Last Access Date", offsetof(DescriptionRecord, shown) + 2 * sizeof(char*), CFA_STRING, false},
    {"Last Access Time", offsetof(DescriptionRecord, shown) + 3 * sizeof(char*), CFA_STRING, false},
    {"Creation Date", offsetof(DescriptionRecord, shown) + 4 * sizeof(char*), CFA_STRING, false},
    {"Creation Time", offsetof(DescriptionRecord, shown) + 5 * sizeof(char*), CFA_STRING, false},
    {"Description", offsetof(DescriptionRecord, description), CFA_STRING, true},
};
constexpr int last_left_column = 7;  // "Creation Time"
// Posted to the form after a row was entered (double-click or Enter): the
// editor opens once the container has finished with the mouse or key.
constexpr ULONG edit_cursored_row = WM_USER + 1;
constexpr LONG split_bar_position = 200;

CDATE container_date(const captioner::ContainerDate& d) {
  CDATE c;
  c.day = d.day, c.month = d.month, c.year = d.year;
  return c;
}
CTIME container_time(const captioner::ContainerTime& t) {
  CTIME c;
  c.hours = t.hours, c.minutes = t.minutes, c.seconds = t.seconds;
  return c;
}

}  // namespace

Frame1_WINDOW::Frame1_WINDOW(int confirm, std::vector<Operand> operands)
    : ProgramForm(confirm), operands_(std::move(operands)) {
  // Read once, before any row exists: AddRecord formats each row's dates and times with these
  // settings.
  os::user_time_conventions(country_);
}

// After Unload the rows are already gone. Without a container window, clear returns at once, so a
// form that was not loaded can be destroyed too.
Frame1_WINDOW::~Frame1_WINDOW() { ClearAllRecords(); }

BOOL Frame1_WINDOW::Load(GuiWindow* parent, GuiWindow* owner) {
  GuiApplication* app = GuiApplication::Current();
  if (!app || !GuiForm::Load(*app, 3000, parent, owner)) return 0;
  // The container must be attached before CreateEvent, which sends it messages, and before
  // AddFiles, which allocates records from it.
  container.Attach(*this, 3000, 1);
  container._set_owner(this);
  CreateEvent();
  // The shell's position and size; the form program frame then applies a
  // minimised or maximised start.
  SWP swp;
  if (WinQueryTaskSizePos(app->_get_AnchorHandle(), 0, &swp) && (swp.fl & (SWP_SIZE | SWP_MOVE)))
    WinSetWindowPos(frame()._get_handle(), 0, swp.x, swp.y, swp.cx, swp.cy, swp.fl & (SWP_SIZE | SWP_MOVE));
  try {
    // AddFiles takes its masks from the members, so each operand's own pair is copied there before
    // its files are listed.
    for (const Operand& o : operands_) {
      amask = o.amask;
      smask = o.smask;
      AddFiles(o.directory.c_str(), o.pattern.c_str());
    }
  } catch (const std::bad_alloc&) {
    // What was gathered so far is shown before the memory message; run turns the exception into
    // exit status 1.
    ReportProblems();
    msgbox_sys_message(os::ERROR_NOT_ENOUGH_MEMORY, error_title, "");
    throw ListingFailed{};
  }
  // This also shows the problems that run stored through problems() before loading, such as an
  // empty operand.
  ReportProblems();
  return 1;
}

// The order matters: clear needs the container's handle to reach the rows, and the handle goes
// with the dialog.
void Frame1_WINDOW::Unload() {
  DestroyEvent();
  GuiForm::Unload();
}

void Frame1_WINDOW::CreateEvent() {
  frame().SendMsg(WM_UPDATEFRAME, MPFROMLONG(FCF_MENU), nullptr);
  LONG x = 0, y = 0, cx = 0, cy = 0;
  GetClientRect(x, y, cx, cy);
  container.MoveTo(0, 0, cx, cy);

  CNRINFO info;
  info.flWindowAttr = CV_DETAIL | CA_DETAILSVIEWTITLES;
  // The message flag names the one member to read, so the rest of info may still be unset here.
  container.SendMsg(CM_SETCNRINFO, &info, MPFROMLONG(CMA_FLWINDOWATTR));

  auto* first = static_cast<FIELDINFO*>(container.AllocateField(std::size(columns)));
  // Without columns description_field_ stays null, and edit_description then does nothing.
  if (!first) {
    msgbox_sys_message(os::ERROR_NOT_ENOUGH_MEMORY, error_title, "");
    return;
  }
  FIELDINFO* field = first;
  for (int i = 0; i < int(std::size(columns)) && field; ++i, field = field->pNextFieldInfo) {
    const Column& c = columns[i];
    field->flData = c.kind | CFA_HORZSEPARATOR | CFA_SEPARATOR | (c.editable ? 0 : CFA_FIREADONLY);
    field->flTitle = CFA_FITITLEREADONLY;
    field->pTitleData = const_cast<char*>(c.title);
    field->offStruct = ULONG(c.offset);
    // Columns 0 to 7 lie left of the split bar, which leaves the description, column 8, alone on
    // the right. edit_description relies on that when it names the right-hand window.
    if (i == last_left_column) info.pFieldInfoLast = field;
    if (c.editable) description_field_ = field;
  }
  info.xVertSplitbar = split_bar_position;
  container.SendMsg(CM_SETCNRINFO, &info, MPFROMLONG(CMA_PFIELDINFOLAST | CMA_XVERTSPLITBAR));
  container.InsertField(first, reinterpret_cast<void*>(std::uintptr_t(CMA_FIRST)), 1, std::size(columns));
}

void Frame1_WINDOW::DestroyEvent() { ClearAllRecords(); }

// Takes over the model only once the record is allocated; on a null return the caller's model is
// untouched.
DescriptionRecord* Frame1_WINDOW::AddRecord(captioner::FileRow&& model) {
  // The container adds the extra bytes to its own RECORDCORE, so the size passed is what
  // DescriptionRecord has beyond it.
  auto* record = static_cast<DescriptionRecord*>(
      container.AllocateRecord(sizeof(DescriptionRecord) - sizeof(RECORDCORE), 1));
  if (!record) return nullptr;
  record->write_date = container_date(model.write_date);
  record->write_time = container_time(model.write_time);
  record->access_date = container_date(model.access_date);
  record->access_time = container_time(model.access_time);
  record->creation_date = container_date(model.creation_date);
  record->creation_time = container_time(model.creation_time);
  record->size = model.size;
  record->changed = 0;
  // The dates and size are read from the model before this move. From here on the model stays at
  // one heap address, so the record can point into its texts.
  record->row = new captioner::FileRow(std::move(model));
  // Formatting must come before the pointers are taken, since changing a string afterwards could
  // move its characters.
  captioner::format_row(*record->row, country_);
  for (int i = 0; i < 6; ++i) record->shown[i] = record->row->shown[i].data();
  record->path = record->row->path.data();
  record->description = own_copy(record->row->description);
  container.InsertRecord(record, reinterpret_cast<void*>(std::uintptr_t(CMA_END)), nullptr, 1, CMA_TOP, 1);
  return record;
}

void Frame1_WINDOW::AddFiles(const char* directory, const char* pattern) {
  captioner::ListSettings settings{amask, smask};
  captioner::list_files(directory, pattern, settings, problems_, [&](captioner::FileRow&& row) {
    AddRecord(std::move(row));
  });
}

// A single problem gets the system's message for its code, with the name; two or more share one
// box with the count and a summary. With none, no box appears.
void Frame1_WINDOW::ReportProblems() {
  if (problems_.size() == 1) {
    msgbox_sys_message(problems_[0].code, error_title, problems_[0].name.c_str());
  } else if (problems_.size() > 1) {
    const std::string count = std::to_string(problems_.size());
    msgbox_zvx_message(84, error_title, count.c_str(), captioner::problem_summary(problems_).c_str());
  }
  problems_.clear();
}

// Frees the rows below parent, or the top-level rows when parent is null, children before their
// own record.
void Frame1_WINDOW::clear(DescriptionRecord* parent) {
  if (!container._get_handle()) return;
  auto query = [&](void* from, USHORT command) {
    return static_cast<DescriptionRecord*>(container.QueryRecord(from, command, CMA_ITEMORDER));
  };
  DescriptionRecord* record = parent ? query(parent, CMA_FIRSTCHILD) : query(nullptr, CMA_FIRST);
  while (record) {
    // Fetched first, because the record is freed before the loop moves on.
    DescriptionRecord* next = query(record, CMA_NEXT);
    clear(record);
    void* one[] = {record};
    // Removal without a free flag leaves the memory valid. The container lets go of the record
    // before its texts are freed, so it cannot draw from freed memory.
    container.RemoveRecord(one, 1, 0, 0);
    free_text(record->description);
    delete record->row;
    record->description = nullptr;
    record->row = nullptr;
    container.FreeRecord(one, 1);
    record = next;
  }
}

void Frame1_WINDOW::ClearAllRecords() { clear(nullptr); }

MRESULT Frame1_WINDOW::Control(USHORT id, USHORT notification, MPARAM data) {
  if (id != 3000) return nullptr;
  if (notification == CN_ENTER) {
    PostMsg(edit_cursored_row, nullptr, nullptr);
    return nullptr;
  }
  if (notification != CN_REALLOCPSZ && notification != CN_ENDEDIT) return nullptr;
  auto* edit = static_cast<CNREDITDATA*>(PVOIDFROMMP(data));
  if (!edit || !edit->pRecord) return nullptr;
  auto* record = reinterpret_cast<DescriptionRecord*>(edit->pRecord);
  if (edit->ppszText != &record->description) return nullptr;  // only descriptions are edited
  if (notification == CN_REALLOCPSZ) {
    // cbText counts the terminating zero. With "Holiday" stored and cbText 9, keep is min(7, 8) =
    // 7; with cbText 3 it is min(7, 2) = 2. The old text is freed after the copy, so a failed
    // allocation leaves the record as it was.
    char* text = static_cast<char*>(std::malloc(edit->cbText ? edit->cbText : 1));
    if (!text) return nullptr;  // the edit is refused
    const std::size_t keep = edit->cbText ? std::min<std::size_t>(std::strlen(record->description), edit->cbText - 1) : 0;
    std::memcpy(text, record->description, keep);
    text[keep] = '\0';
    free_text(record->description);
    record->description = text;
    record->changed = 1;
    // A true answer tells the container to put the edited text into the new buffer, which ppszText
    // now reaches.
    return MRFROMLONG(1);
  }
  // The flag is set by CN_REALLOCPSZ, so ending an edit on a row whose text was not reallocated
  // writes nothing.
  if (notification == CN_ENDEDIT && record->changed && record->row) {
    captioner::FileRow& row = *record->row;
    row.changed = true;
    row.description = record->description;
    if (const os::APIRET rc = captioner::finish_edit(row)) msgbox_sys_message(rc, error_title, row.path.c_str());
  }
  return nullptr;
}

void Frame1_WINDOW::edit_description(DescriptionRecord* record) {
  if (!record || !description_field_) return;
  CNREDITDATA edit;
  edit.hwndCnr = container._get_handle();
  edit.pRecord = &record->core;
  edit.pFieldInfo = description_field_;
  edit.id = CID_RIGHTDVWND;
  container.SendMsg(CM_OPENEDIT, &edit, nullptr);
}

MRESULT Frame1_WINDOW::Event(ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg != edit_cursored_row) return ProgramForm::Event(msg, mp1, mp2);
  // The row is looked up when the posted message arrives, so the editor opens on whichever row has
  // the cursor then; edit_description ignores null.
  edit_description(static_cast<DescriptionRecord*>(container.QueryRecordEmphasis(
      reinterpret_cast<void*>(std::uintptr_t(CMA_FIRST)), CRA_CURSORED)));
  return nullptr;
}

MRESULT Frame1_WINDOW::SizeEvent(USHORT cx, USHORT cy) {
  container.Resize(cx, cy);
  return nullptr;
}

// Collects the records, orders the pointers, then takes all rows out and appends them again. The
// records themselves survive, so texts and edits are kept.
void Frame1_WINDOW::sort(captioner::SortKey key) {
  std::vector<DescriptionRecord*> records;
  for (void* r = container.QueryRecord(nullptr, CMA_FIRST, CMA_ITEMORDER); r;
       r = container.QueryRecord(r, CMA_NEXT, CMA_ITEMORDER))
    records.push_back(static_cast<DescriptionRecord*>(r));
  if (records.size() < 2) return;
  // Rows that compare equal keep their present order.
  std::stable_sort(records.begin(), records.end(), [&](const DescriptionRecord* a, const DescriptionRecord* b) {
    return captioner::sorts_before(key, *a->row, *b->row);
  });
  std::vector<void*> all(records.begin(), records.end());
  container.RemoveRecord(all.data(), unsigned(all.size()), 0, 0);
  // The redraw flag is set for the last row alone: with four rows, the first three go in without
  // repainting.
  for (std::size_t i = 0; i < records.size(); ++i)
    container.InsertRecord(records[i], reinterpret_cast<void*>(std::uintptr_t(CMA_END)), nullptr,
                           i + 1 == records.size(), CMA_TOP, 1);
}

GuiHelpInstance* Frame1_WINDOW::help_instance() const {
  const HWND frame = const_cast<Frame1_WINDOW*>(this)->frame()._get_handle();
  // Null when the frame has no help instance or the handle belongs to another kind of object;
  // Command then skips the help commands.
  return dynamic_cast<GuiHelpInstance*>(GuiWindow::Find(WinQueryHelpInstance(frame)));
}

MRESULT Frame1_WINDOW::Command(ULONG command, USHORT, USHORT) {
  // Sort commands carry the SortKey value as their number. The range check and the cast hold only
  // while base_name is the lowest key, size the highest, and the numbers between are keys as well.
  if (command >= ULONG(captioner::SortKey::base_name) && command <= ULONG(captioner::SortKey::size)) {
    sort(static_cast<captioner::SortKey>(command));
  } else if (GuiHelpInstance* help = help_instance()) {
    if (command == 9001) help->Contents();
    if (command == 9002) help->DisplayHelp(USHORT(0));
    if (command == 9003) help->DisplayHelp(USHORT(1000));
  }
  return nullptr;
}

}  // namespace zvx
