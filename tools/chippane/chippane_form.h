// Chippane's window: a notebook with one page per processor, each page
// showing what that processor's CPUID instruction reports.
#pragma once
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "cpu/visit.h"
#include "win/controls.h"
#include "winframe/form_program.h"

namespace zvx::chippane {

inline constexpr ULONG dialog_id = 3000, page_dialog_id = 3001;
inline constexpr USHORT help_panel = 3002;
inline constexpr const char* placement_application = "OS2ZVX CPU Information:Position";

// One processor's page.
class Frame2_WINDOW : public GuiForm {
 public:
  Frame2_WINDOW& operator=(const Frame2_WINDOW&) { return *this; }
  Frame2_WINDOW() = default;
  const char* somGetClassName() const override { return "Frame2_WINDOW"; }

  using GuiForm::Load;
  virtual BOOL Load(GuiWindow* parent, GuiWindow* owner);
  void Unload() override;
  virtual void CreateEvent();
  virtual void DestroyEvent() {}
  // Probes the processor the calling thread is bound to and shows it.
  virtual void ExecuteCPUID(const ProcessorAccess& access = this_machine());

 private:
  GuiEntryField vendor_, name_, serial_;
  GuiSpinButton type_, family_, model_, stepping_;
  std::array<GuiButton, 25> checks_;
};

class Frame1_WINDOW : public ProgramForm {
 public:
  Frame1_WINDOW& operator=(const Frame1_WINDOW&) { return *this; }
  Frame1_WINDOW(int confirmClose, const char* instanceName, const ProcessorAccess& access = this_machine());
  ~Frame1_WINDOW() override;
  const char* somGetClassName() const override { return "Frame1_WINDOW"; }

  using GuiForm::Load;
  BOOL Load(GuiWindow* parent, GuiWindow* owner) override;
  void Unload() override;
  virtual void CreateEvent();
  virtual void DestroyEvent();

  MRESULT SizeEvent(USHORT cx, USHORT cy) override;
  // Fills the notebook, then runs the window; without a CPUID instruction
  // message 29 and 1, without running it.
  ULONG Process() override;

  // Adds one page per processor that the thread can be bound to, each
  // filled while bound; false when there is no CPUID instruction.
  bool AddPages(const ProcessorAccess& access = this_machine());
  GuiNotebook& notebook() { return notebook_; }

 private:
  GuiNotebook notebook_;
  std::string instance_name_;
  ProcessorAccess access_;  // a copy: callers may pass a temporary
  std::vector<std::unique_ptr<Frame2_WINDOW>> pages_;  // destroyed with the form
};

// The whole program: command line, window, exit status.
int run(int argc, char** argv);

}  // namespace zvx::chippane
