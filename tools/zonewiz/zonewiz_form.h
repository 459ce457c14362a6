// Zonewiz's window: one group of controls for standard time and one for
// daylight saving time; every change writes the TZ string they stand for
// into the read-only field at the bottom.
#pragma once
#include <array>

#include "win/controls.h"
#include "winframe/form_program.h"
#include "zonewiz/tz_settings.h"

namespace zvx::zonewiz {

inline constexpr ULONG dialog_id = 3000;
inline constexpr USHORT help_panel = 3001;

class Frame1_WINDOW : public ProgramForm {
 public:
  Frame1_WINDOW& operator=(const Frame1_WINDOW&) { return *this; }
  explicit Frame1_WINDOW(int confirmClose);
  ~Frame1_WINDOW() override;
  const char* somGetClassName() const override { return "Frame1_WINDOW"; }

  using GuiForm::Load;
  // Loads dialog 3000 and binds the controls; 0 when it cannot be loaded.
  virtual BOOL Load(GuiWindow* parent, GuiWindow* owner);
  void Unload() override;
  virtual void CreateEvent();
  virtual void DestroyEvent();
  // Shows the settings of a TZ string (never rejected: what cannot be read
  // keeps the presets).
  virtual void InitialiseFrom(const char* tz);
  // Writes the TZ string of the controls into the result field.
  virtual void RecalculateTZString();

  MRESULT Control(USHORT id, USHORT notification, MPARAM data) override;

  // The settings the controls show now.
  TzSettings settings();

 private:
  void show(const TzSettings& settings);

  GuiEntryField standard_name_, daylight_name_, result_;
  std::array<GuiSpinButton, 20> spins_;  // controls 3025 to 3044
};

}  // namespace zvx::zonewiz

namespace zvx::zonewiz {

// The whole program: command line, window, exit status.
int run(int argc, char** argv);

}  // namespace zvx::zonewiz
