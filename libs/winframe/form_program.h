// The start-up sequence of every window program of the suite, in one place:
// the help text on a help request, the application object, the command line
// (with the keyword "confirmclose"), the form of dialog 3000, the help
// instance on ZVX21.HLP, the window-list entry, the modal loop and the
// unload. The exit status is the value the form was dismissed with (0 when
// it was closed), or 1 when the command line is wrong or the form cannot be
// loaded.
#pragma once
#include "frame/frame.h"
#include "win/form.h"

#include <functional>
#include <memory>
#include <span>

namespace zvx {

// A window program's form: constructed with the confirm flag, it asks
// before closing when that flag is set.
class ProgramForm : public GuiForm {
public:
  explicit ProgramForm(int confirm);
  const char* somGetClassName() const override { return "ProgramForm"; }
  // Loads the form (GuiForm::Load with the application as module, the
  // program's dialog, `parent`, `owner`), binds the controls and runs the
  // create event; false when the dialog cannot be loaded.
  virtual BOOL Load(GuiWindow* parent, GuiWindow* owner) = 0;
  using GuiForm::Load;

private:
  CloseEventHandler close_handler_;
};

struct FormProgram {
  const char* name;   // in capitals: the error boxes are titled name + " Error"
  const char* title;  // the help window's and the window list's title
  const char* usage;  // the last insert of every command-line error
  USHORT help_panel;  // shown after a help request
  // The program's own; "confirmclose" is added (see confirm_close_switch).
  std::span<const Switch> switches = {};
  // Each operand; without a handler an operand is message 3.
  OperandHandler operand = nullptr;
  bool window_list = true;
  // The help library the program's help instance is made on.
  const char* help_library = "ZVX21.HLP";
  // On a help request, help text `help_text` of ZVXH.msg (none when 0) is
  // printed on standard output with the copyright line and the usage line,
  // before the window opens with its help panel.
  unsigned help_text = 0;
  const char* notice = "";
  // Whether the arguments after a help request are read; when not, the
  // window opens as if none had been given.
  bool arguments_after_help = true;
  // Whether the frame adds the switch "confirmclose" (a program whose
  // closing never asks leaves it out).
  bool confirm_close_switch = true;
};

// The options the command line set besides the program's own switches.
struct FormStart {
  bool confirm_close = false;
  bool help_requested = false;
};

using FormFactory = std::function<std::unique_ptr<ProgramForm>(GuiApplication& app, const FormStart& start)>;

// Runs the whole program; returns its exit status.
int run_form_program(int argc, char** argv, const FormProgram& program, const FormFactory& make_form);

// The title of the program's error boxes.
std::string form_error_title(const FormProgram& program);

}  // namespace zvx
