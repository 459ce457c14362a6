// Captioner's window: the form of dialog 3000, a container in details view
// with one row per listed file and its description as the one editable
// column.
#pragma once
#include <vector>

#include "captioner/listing.h"
#include "platform/pmctl.h"
#include "platform/pmhelp.h"
#include "win/controls.h"
#include "winframe/form_program.h"

namespace zvx {

// A row of the container: the window system's record, then the columns'
// data, then the row's model (which the record owns).
struct DescriptionRecord {
  RECORDCORE core;
  CDATE write_date;
  CTIME write_time;
  CDATE access_date;
  CTIME access_time;
  CDATE creation_date;
  CTIME creation_time;
  ULONG size;
  // The dates and times as the user's country settings write them (the
  // model's texts), which the columns show.
  char* shown[6];
  char* path;         // the model's path
  char* description;  // a buffer of its own, which edits reallocate
  ULONG changed;
  captioner::FileRow* row;
};

// One file specification of the command line, with the masks in force
// where it stood.
struct Operand {
  std::string directory, pattern;
  AttributeMask amask, smask;
};

// Thrown by Load when memory ran out while listing, after the box that says
// so: the program ends with status 1.
struct ListingFailed {};

class Frame1_WINDOW : public ProgramForm {
 public:
  const char* somGetClassName() const override { return "Frame1_WINDOW"; }
  // Loads dialog 3000, binds the container, sets up its columns and lists
  // the operands; false when the dialog cannot be loaded, ListingFailed
  // when memory runs out while listing.
  BOOL Load(GuiWindow* parent, GuiWindow* owner) override;
  // Frees every row, then destroys the dialog.
  void Unload() override;
  virtual void CreateEvent();
  virtual void DestroyEvent();
  // Adds a row at the end; null when the container has no room for it.
  virtual DescriptionRecord* AddRecord(captioner::FileRow&& row);
  // Removes and frees every row with its texts.
  virtual void ClearAllRecords();
  // Lists one operand; what cannot be read is gathered for one report.
  virtual void AddFiles(const char* directory, const char* pattern);
  // With the confirm flag of the form program frame and the operands to
  // list when the form is loaded.
  explicit Frame1_WINDOW(int confirm = 0, std::vector<Operand> operands = {});
  ~Frame1_WINDOW() override;
  using ProgramForm::Load;

  MRESULT Control(USHORT id, USHORT notification, MPARAM data) override;
  MRESULT SizeEvent(USHORT cx, USHORT cy) override;
  MRESULT Command(ULONG command, USHORT source, USHORT pointer) override;
  MRESULT Event(ULONG msg, MPARAM mp1, MPARAM mp2) override;

  // Shows what could not be read while listing, in one message box, and
  // forgets it.
  void ReportProblems();
  // What could not be read while listing, not yet shown.
  std::vector<captioner::Problem>& problems() { return problems_; }

  AttributeMask amask = 0x31;  // /A
  AttributeMask smask = 0x21;  // /S
  GuiContainer container;

 private:
  void clear(DescriptionRecord* parent);
  void sort(captioner::SortKey key);
  // The help instance serving the frame (the form program frame's), or null.
  GuiHelpInstance* help_instance() const;
  // Starts editing the description of a row (a double-click, Enter or F2).
  void edit_description(DescriptionRecord* record);

  os::TimeConventions country_;
  FIELDINFO* description_field_ = nullptr;
  std::vector<Operand> operands_;
  std::vector<captioner::Problem> problems_;
};

}  // namespace zvx
