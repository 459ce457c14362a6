// Startpanel's window: the form of dialog 3000, which shows the settings
// record it is given and copies the controls back into it when unloaded.
#pragma once
#include "startpanel/boot_settings.h"
#include "win/controls.h"
#include "winframe/form_program.h"

namespace zvx {

class Frame1_WINDOW : public ProgramForm {
 public:
  const char* somGetClassName() const override { return "Frame1_WINDOW"; }
  // Loads dialog 3000 of the program, binds the controls and shows the
  // record in them; false when the dialog cannot be loaded.
  BOOL Load(GuiWindow* parent, GuiWindow* owner) override;
  // Copies the controls into the record, then destroys the dialog.
  void Unload() override;
  // Record to controls.
  virtual void CreateEvent();
  // Controls to record.
  virtual void DestroyEvent();
  // With the confirm flag of the form program frame.
  Frame1_WINDOW(startpanel::BootMgrConfigInfo& settings, int confirm = 0) : ProgramForm(confirm), settings_(settings) {}
  using ProgramForm::Load;

  MRESULT Control(USHORT id, USHORT notification, MPARAM data) override;

  // Set once the user changed a setting (controls 3001 to 3011).
  ULONG modified = 0;

 private:
  // The values the controls show now (the names excepted).
  startpanel::BootMenuView shown();

  GuiButton buttons_[11];  // 3001 3002 3003 3004 3006 3008 3009 3010 3012 3014 3016
  GuiSpinButton spins_[3]; // 3005 3007 3011
  GuiEntryField entries_[4];  // 3013 3015 3017 3018
  startpanel::BootMgrConfigInfo& settings_;
  // What the controls showed once the record was loaded into them: only a
  // value that differs from it is a change, so the notifications the
  // loading itself causes mark nothing.
  startpanel::BootMenuView loaded_;
  bool loaded_yet_ = false;
};

}  // namespace zvx
